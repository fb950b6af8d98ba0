#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "display/run_screen.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::cell_color;
using testing::row_text;
using testing::scenario_options;
using testing::screen_after_frame;

int rounded(float v) { return static_cast<int>(std::floor(static_cast<double>(v) + 0.5)); }
bool on_screen(PixelPoint p) {
    return rounded(p.x) >= 0 && rounded(p.x) < screen_width && rounded(p.y) >= 0 && rounded(p.y) < screen_height;
}

using testing::ModelTrace;

TEST(RunScreen, DefaultRunFirstPointsInTheMainViewAndTheEscapeFractionOnItsLine) {
    const ModelTrace t = testing::model_trace(RunOptions{});
    const Screen s = screen_after_frame(RunOptions{}, 1);
    const PixelPoint m2 = main_view_point(t.states[1].x2, t.states[1].y2);
    const PixelPoint m3 = main_view_point(t.states[1].x3, t.states[1].y3);
    EXPECT_NEAR(m3.x, 370, 1);
    EXPECT_NEAR(m3.y, 315, 1);
    EXPECT_NEAR(m2.x, 309, 1);
    EXPECT_NEAR(m2.y, 225, 1);
    EXPECT_EQ(s.pixel(rounded(m2.x), rounded(m2.y)), 15);
    EXPECT_EQ(s.pixel(rounded(m3.x), rounded(m3.y)), 14);
    // Frame 1's escape fraction is 1.000004: its point is the reference
    // line's, so column 1 shows the fraction's colour there and nowhere else
    // outside the label's row.
    EXPECT_EQ(rounded(graph_rows(t.frames[1], t.scenario).escape_fraction), 90);
    std::vector<int> fraction_rows;
    for (int y = 0; y < screen_height; ++y)
        if (s.pixel(1, y) == 12 && (y < 6 * 16 || y >= 7 * 16)) fraction_rows.push_back(y);
    EXPECT_EQ(fraction_rows, std::vector<int>{90});
    // The m1 marker.
    for (auto [dx, dy] : std::vector<std::pair<int, int>>{{0, 2}, {2, 0}, {-1, -2}, {-2, 1}})
        EXPECT_EQ(s.pixel(370 + dx, 425 + dy), 6);
    EXPECT_EQ(s.pixel(370, 425), 0);
}

TEST(RunScreen, DefaultRunTracksAndTheMagnifiedEncounter) {
    const ModelTrace t = testing::model_trace(RunOptions{});
    std::set<int> m2_seen, m3_seen;
    for (int f = 1; f <= frames_per_run; ++f) {
        const BodyState& b = t.states[static_cast<std::size_t>(f)];
        EXPECT_TRUE(on_screen(main_view_point(b.x2, b.y2))) << "m2 main view, frame " << f;
        EXPECT_TRUE(on_screen(main_view_point(b.x3, b.y3))) << "m3 main view, frame " << f;
        if (on_screen(magnified_point(b.x2, b.y2))) m2_seen.insert(f);
        if (on_screen(magnified_point(b.x3, b.y3))) m3_seen.insert(f);
    }
    ASSERT_FALSE(m2_seen.empty());
    ASSERT_FALSE(m3_seen.empty());
    EXPECT_EQ(*m2_seen.begin(), 96);
    EXPECT_EQ(*m2_seen.rbegin(), 412);
    EXPECT_EQ(m2_seen.size(), 412u - 96u + 1u);
    EXPECT_EQ(*m3_seen.begin(), 163);
    EXPECT_EQ(*m3_seen.rbegin(), 320);
    EXPECT_EQ(m3_seen.size(), 320u - 163u + 1u);

    // At the closest approach the two plot next to each other in the
    // magnified view, and the buffer shows them there.
    const BodyState& b = t.states[258];
    const PixelPoint z2 = magnified_point(b.x2, b.y2);
    const PixelPoint z3 = magnified_point(b.x3, b.y3);
    EXPECT_NEAR(z2.x, 328, 1);
    EXPECT_NEAR(z2.y, 192, 1);
    EXPECT_NEAR(z3.x, 318, 1);
    EXPECT_NEAR(z3.y, 197, 1);
    const Screen s = screen_after_frame(RunOptions{}, 258);
    EXPECT_EQ(s.pixel(rounded(z2.x), rounded(z2.y)), 15);
    EXPECT_EQ(s.pixel(rounded(z3.x), rounded(z3.y)), 14);
    // m3 passes the label "m3" (row 10, column 47) on its way up: its
    // track is in that column band of the screen by the end of the run.
    const Screen end = screen_after_frame(RunOptions{}, 625);
    int yellow_above_label = 0;
    for (int y = 0; y < 9 * 16; ++y)
        for (int x = 368; x < 400; ++x) yellow_above_label += end.pixel(x, y) == 14;
    EXPECT_GT(yellow_above_label, 20);
}

// Graph points off the screen, per scenario: the frames whose point lies
// above the top or below the bottom edge.
TEST(RunScreen, GraphPointsOffTheScreenAreSkippedWithoutWrapping) {
    for (const testing::KnownRun& c : testing::known_runs) {
        const RunOptions options = scenario_options(c.choice.speed_down, c.choice.large_scale, c.choice.heavy_m3);
        SCOPED_TRACE(testing::scenario_name(c.choice));
        const ModelTrace t = testing::model_trace(options);
        std::set<int> fraction_off, speed3_off, other_off;
        for (int f = 1; f <= frames_per_run; ++f) {
            const GraphRows g = graph_rows(t.frames[static_cast<std::size_t>(f)], t.scenario);
            const auto off = [](float y) { return rounded(y) < 0 || rounded(y) >= screen_height; };
            if (off(g.escape_fraction)) fraction_off.insert(f);
            if (off(g.speed3)) speed3_off.insert(f);
            if (off(g.speed2) || off(g.distance)) other_off.insert(f);
        }
        EXPECT_EQ(fraction_off, c.fraction_off);
        EXPECT_EQ(speed3_off, c.speed3_off);
        EXPECT_TRUE(other_off.empty());

        // Off the screen means not drawn at all: nothing of that colour is
        // clamped onto the edge row or wrapped into the next column.
        const Screen s = screen_after_frame(options, 625);
        for (int f : c.fraction_off) {
            EXPECT_NE(s.pixel(f, 0), 12) << "frame " << f;
            if (f < 639) {
                EXPECT_NE(s.pixel(f + 1, screen_height - 1), 12) << "frame " << f;
            }
        }
        for (int f : c.speed3_off) {
            EXPECT_NE(s.pixel(f, screen_height - 1), 14) << "frame " << f;
            EXPECT_NE(s.pixel(f + 1, 0), 14) << "frame " << f;
        }
    }
}

TEST(RunScreen, HeaderLabelsAndCounterAtTheirCells) {
    struct Text {
        int row, column;
        std::string text;
        int color;
    };
    struct Case {
        RunOptions options;
        std::string header;
    };
    const Case cases[] = {
        {RunOptions{}, "Sling shot Speed Up   Small Scale             Mass m3 = 0"},
        {scenario_options(true, true, true), "Sling shot Speed Down   Large Scale            Mass m3 = 20"},
    };
    for (const Case& c : cases) {
        const Screen s = screen_after_frame(c.options, 1);
        const std::vector<Text> texts = {
            {1, 1, c.header, 15},
            {1, 75, " 1", 15},
            {7, 1, "v3 as f of escape velocity", 12},
            {19, 1, "v2 of m2", 15},
            {17, 63, "distance m2,m3", 13},
            {24, 1, "v3 of m3", 14},
            {28, 46, "m1", 6},
            {14, 56, "m2", 15},
            {10, 47, "m3", 14},
        };
        for (const Text& t : texts) {
            const int last = t.column + static_cast<int>(t.text.size()) - 1;
            EXPECT_EQ(row_text(s, t.row, t.column, last), t.text) << "row " << t.row;
            EXPECT_EQ(cell_color(s, t.row, last), t.color) << t.text;
        }
    }
    // "Mass m3 =" starts in column 47 with the default answers.
    EXPECT_EQ(row_text(screen_after_frame(RunOptions{}, 1), 1, 47, 55), "Mass m3 =");
}

TEST(RunScreen, CounterIsOverwrittenInPlaceAndTheCursorEndsOnRowTwo) {
    struct Case {
        int frame;
        std::string counter;
    };
    for (const Case& c : {Case{1, " 1   "}, Case{9, " 9   "}, Case{10, " 10  "}, Case{99, " 99  "}, Case{100, " 100 "},
                          Case{625, " 625 "}}) {
        const Screen s = screen_after_frame(RunOptions{}, c.frame);
        EXPECT_EQ(row_text(s, 1, 75, 79), c.counter);
        EXPECT_EQ(s.cursor_row(), 2);
        EXPECT_EQ(s.cursor_column(), 1);
    }
}

TEST(RunScreen, NothingOfOneRunSurvivesIntoTheNext) {
    struct Case {
        RunOptions first, second;
    };
    const Case cases[] = {
        {scenario_options(true, true, true), RunOptions{}},
        {RunOptions{}, scenario_options(false, true, false)},
    };
    for (const Case& c : cases) {
        // A first run to its end, then the second one to frame 40: the same
        // screen as a fresh program's at frame 40 of that run.
        testing::HeadlessProgram p;
        testing::answer(p.host, scenario_options(c.first.speed_down, c.first.large_scale, c.first.heavy_m3));
        p.host.type(" ");
        p.host.type(" "); // at the end wait
        testing::answer(p.host, scenario_options(c.second.speed_down, c.second.large_scale, c.second.heavy_m3));
        p.host.type(" ");
        std::optional<Screen> seen;
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.cycle == 2 && p.progress.stage == Stage::run && p.progress.frame == 40) {
                seen = p.screen();
                host.close_window();
            }
        };
        EXPECT_EQ(p.run(), EndReason::window_closed);
        ASSERT_TRUE(seen.has_value());
        const Screen fresh = screen_after_frame(c.second, 40);
        std::string where;
        EXPECT_TRUE(testing::same_screen(*seen, fresh, ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                                         &where))
            << where;
    }
}

} // namespace
} // namespace slingshot
