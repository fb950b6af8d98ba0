// A window draws again only the rectangles the screen reports as changed,
// so every pixel that looks different must lie in one of them: the text
// cursor's old and new places included.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/changed_area.hpp"
#include "core/screen.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {


// The right and bottom edges are exclusive, so two rectangles that touch share no pixel.
bool inside(const ChangedArea& area, int x, int y) {
    for (const PixelRect& r : area.rects())
        if (x >= r.x && x < r.right() && y >= r.y && y < r.bottom()) return true;
    return false;
}

// The first pixel that looks different and lies in no rectangle, as text;
// empty when there is none.
std::string uncovered(const Pixels& before, const Pixels& after, const ChangedArea& area) {
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            // Pixels are stored row by row: with a width of 640, (5, 2) is at 2 * 640 + 5 = 1285.
            const std::size_t i = static_cast<std::size_t>(y * screen_width + x);
            if (before[i] != after[i] && !inside(area, x, y))
                return std::string("(").append(std::to_string(x)).append(", ").append(std::to_string(y)) +
                       ") changed from " + std::to_string(before[i]) + " to " + std::to_string(after[i]);
        }
    }
    return {};
}

// A screen with text, points and the cursor showing, as a window has just
// drawn it.
Screen busy_screen() {
    Screen s;
    s.set_text_color(7);
    // Ten lines, on rows 1, 4 and so on to 28, each starting one column past its row number. The
    // last starts at column 29 and its 37 characters end at column 65, so none wraps.
    for (int row = 1; row <= 30; row += 3) {
        s.locate(row, 1 + row);
        s.print_text("Select between speed up or speed down");
    }
    // x rises by 3 without wrapping while y rises by 7 and wraps at 480 twice, which gives three
    // slanting runs of points across the text.
    for (int i = 0; i < 200; ++i) s.plot_point(static_cast<float>(i * 3 % 640), static_cast<float>(i * 7 % 480), 14);
    s.set_text_color(15);
    // Cases that don't call locate themselves start here, in colour 15 with the cursor showing.
    s.locate(12, 30);
    s.show_cursor(true);
    // Empties the record of changes. Otherwise rectangles left from this setup could cover a pixel
    // that the tested operation failed to report.
    s.take_changes();
    return s;
}

TEST(ChangedArea, EveryOperationReportsEveryPixelItChanges) {
    struct Case {
        const char* what;
        std::function<void(Screen&)> change;
    };
    const Case cases[] = {
        {"a point", [](Screen& s) { s.plot_point(100.4f, 200.6f, 12); }},
        {"points all over the screen",
         [](Screen& s) {
             // Neighbouring points land far apart, (0, 0), (97, 61), (194, 122) and so on, so the
             // area has to take in many small, separate changes.
             for (int i = 0; i < 64; ++i)
                 s.plot_point(static_cast<float>(i * 97 % 640), static_cast<float>(i * 61 % 480), 13);
         }},
        {"a circle", [](Screen& s) { s.draw_circle(300.0f, 200.0f, 20.0f, 14); }},
        {"a circle partly off the screen", [](Screen& s) { s.draw_circle(1.0f, 478.0f, 5.0f, 6); }},
        {"text", [](Screen& s) { s.print_text("Hello"); }},
        {"text wrapping at the end of a row",
         [](Screen& s) {
             // With 80 columns, "abc" fills columns 78 to 80 and "def" continues on the next row,
             // so two separate stretches of the screen change.
             s.locate(6, 78);
             s.print_text("abcdef");
         }},
        {"a clear", [](Screen& s) { s.clear_screen(); }},
        {"a line end on the last row scrolls",
         [](Screen& s) {
             s.locate(30, 1);
             s.print_text("x");
             s.new_line();
         }},
        {"text past the last cell scrolls",
         [](Screen& s) {
             // "yz" fills the last two cells of the last row; the "!" then has no cell left and
             // forces the scroll.
             s.locate(30, 79);
             s.print_text("yz!");
         }},
        {"the single-step label over graphics",
         [](Screen& s) {
             s.locate(1, 50);
             s.set_text_color(5);
             s.print_text("Single Step Mode");
             s.new_line();
         }},
        {"a backspace",
         [](Screen& s) {
             s.print_text("ab");
             s.erase_back();
         }},
        {"a backspace only", [](Screen& s) { s.erase_back(); }},
        {"a backspace on a full row",
         [](Screen& s) {
             // The six digits fill columns 75 to 80, so the first backspace starts from a full row
             // and the second from a row with room again.
             s.locate(20, 75);
             s.print_text("123456");
             s.erase_back();
             s.erase_back();
         }},
        {"the cursor moves", [](Screen& s) { s.locate(3, 70); }},
        {"the cursor moves onto a waiting wrap",
         [](Screen& s) {
             // Exactly 80 characters fill the last row, leaving the wrap still to come; one more
             // would scroll, which is another case.
             s.locate(30, 1);
             s.print_text(std::string(80, 'w'));
         }},
        {"the cursor changes colour", [](Screen& s) { s.set_text_color(12); }},
        {"the cursor goes", [](Screen& s) { s.show_cursor(false); }},
        {"the cursor goes and comes back elsewhere",
         [](Screen& s) {
             // The cursor shows both before and after, so its old and new places must both be
             // reported although nothing is drawn in between.
             s.show_cursor(false);
             s.locate(25, 5);
             s.show_cursor(true);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a screen of its own, so its result doesn't depend on the cases before it.
        Screen s = busy_screen();
        const Pixels before = s.shown_pixels();
        c.change(s);
        const Pixels after = s.shown_pixels();
        // With two equal pictures the coverage check below would pass whatever was reported, so a
        // case must change at least one visible pixel.
        ASSERT_NE(before, after) << "the case changes nothing";
        const ChangedArea changed = s.take_changes();
        for (const PixelRect& r : changed.rects()) {
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= screen_width && r.bottom() <= screen_height &&
                        !r.empty());
        }
        EXPECT_LE(changed.rects().size(), ChangedArea::max_rects);
        EXPECT_EQ(uncovered(before, after, changed), "");
        // Nothing more has changed since.
        EXPECT_TRUE(s.take_changes().empty());
    }
    // A screen that has never been shown is to be drawn whole.
    Screen fresh;
    EXPECT_TRUE(fresh.take_changes().whole());
}

// Many scattered rectangles, more than the list holds: the rectangles
// reported always cover every one added, clipped to the screen.
TEST(ChangedArea, JoinedRectanglesStillCoverEverythingAdded) {
    // The fixed seed repeats the same rectangles on each run, so a failing round can be
    // reproduced.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        ChangedArea area({0, 0, screen_width, screen_height});
        std::vector<PixelRect> added;
        const int n = std::uniform_int_distribution<int>(1, 60)(rng);
        for (int i = 0; i < n; ++i) {
            // Positions run past the edges on each side, so some rectangles are cut and some lie
            // wholly outside: x = -20 with a width of 9 never reaches the screen. In every fourth
            // round the sides go up to 200, which makes large overlaps; in the others they stay
            // small and scattered.
            const PixelRect r{std::uniform_int_distribution<int>(-20, 650)(rng),
                              std::uniform_int_distribution<int>(-20, 490)(rng),
                              std::uniform_int_distribution<int>(1, round % 4 == 0 ? 200 : 9)(rng),
                              std::uniform_int_distribution<int>(1, round % 4 == 0 ? 200 : 17)(rng)};
            area.add(r);
            added.push_back(r);
        }
        ASSERT_LE(area.rects().size(), ChangedArea::max_rects);
        for (const PixelRect& r : added) {
            // Only the part on the screen has to be covered; a rectangle wholly outside leaves no
            // pixels to check.
            const PixelRect c = clipped(r, {0, 0, screen_width, screen_height});
            for (int y = c.y; y < c.bottom(); ++y)
                for (int x = c.x; x < c.right(); ++x)
                    ASSERT_TRUE(inside(area, x, y)) << "round " << round << ": (" << x << ", " << y << ")";
        }
    }
}

// Through the whole program: what a window that draws only the changed
// rectangles shows is, at every wait, exactly the screen with its cursor.
TEST(ChangedArea, AWindowDrawingOnlyTheChangesShowsTheScreenAtEveryWait) {
    testing::HeadlessProgram p;
    p.host.type_each({"a", "\b", "y", "\r", "\r", "\r", "n", "\r", " "});
    p.host.type_each({"S", "S", "x", "q", "n", "\r"});
    int checked = 0;
    std::string first_difference;
    bool paused = false;
    p.host.on_input = [&](HeadlessHost& host) {
        // The flag makes this type "S" once only, even if input is asked for again while the frame
        // is still 200.
        if (!paused && p.progress.stage == Stage::run && p.progress.frame == 200) {
            host.type_ahead("S");
            paused = true;
        }
    };
    p.host.on_show = [&](HeadlessHost& host) {
        ++checked;
        // Compares what the host has built up from the changes with the screen's full picture.
        // Only the first difference is kept, since a pixel missed once can stay wrong in later
        // shows.
        if (first_difference.empty() && host.shown() != p.screen().shown_pixels()) {
            first_difference = "at a wait in cycle " + std::to_string(p.progress.cycle) + ", frame " +
                               std::to_string(p.progress.frame);
        }
    };
    // Both hooks must be set before this call, as the comparisons happen while the program runs.
    EXPECT_EQ(p.run(), EndReason::script_ended);
    EXPECT_EQ(p.progress.cycle, 2);
    // Guards against an empty pass: a run that stopped early would have compared few pictures and
    // still found no difference.
    EXPECT_GT(checked, 625);
    EXPECT_EQ(first_difference, "");
}

} // namespace
} // namespace slingshot
