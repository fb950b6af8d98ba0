/*
 * Checks the screen's text grid, point plotting and circle drawing by reading back the pixels they
 * leave. Nearly every case starts from a new Screen, draws on it, and then compares the cursor
 * position, single pixels or the text recognised in a cell with values worked out by hand. Text
 * positions count from 1 in cells 8 pixels wide and 16 high, while pixel positions count from 0,
 * so cell (3, 5) has its top left pixel at x 32, y 32.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "core/font.hpp"
#include "core/screen.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::cell_char;
using testing::cell_color;
using testing::row_trimmed;

// Looks at the whole screen, not one cell, so a count of 0 also rules out strays elsewhere and a
// count of 1 proves that a single pixel was drawn.
int count_color(const Screen& s, int color) {
    int n = 0;
    for (auto p : s.pixels()) n += p == color;
    return n;
}

TEST(TextGrid, CharacterPaintsItsWholeCellOnBlack) {
    Screen s;
    // Fill cell (3, 5) with pixels of another colour, then write over it.
    for (int y = 32; y < 48; ++y)
        for (int x = 32; x < 40; ++x) s.plot_point(static_cast<float>(x), static_cast<float>(y), 9);
    s.locate(3, 5);
    s.set_text_color(14);
    s.print_text("A");
    EXPECT_EQ(cell_char(s, 3, 5), 'A');
    EXPECT_EQ(cell_color(s, 3, 5), 14);
    // All 128 pixels of the cell were colour 9, so none may be left: the character must paint its
    // background as well as its strokes.
    EXPECT_EQ(count_color(s, 9), 0);
    // A blank erases.
    s.locate(3, 5);
    s.print_text(" ");
    EXPECT_EQ(count_color(s, 14), 0);
}

TEST(TextGrid, CursorMovesAndLinesEnd) {
    Screen s;
    s.print_text("abc");
    EXPECT_EQ(s.cursor_row(), 1);
    EXPECT_EQ(s.cursor_column(), 4);
    s.new_line();
    EXPECT_EQ(s.cursor_row(), 2);
    EXPECT_EQ(s.cursor_column(), 1);
    s.locate(7, 75);
    s.print_text("xy");
    // Only the blanks after the text are trimmed; the 74 before column 75 stay in the expected
    // string.
    EXPECT_EQ(row_trimmed(s, 7), std::string(74, ' ') + "xy");
    EXPECT_EQ(s.cursor_column(), 77);

    struct Locate {
        int row, column, want_row, want_column;
    };
    // Row and column are clamped separately into 1..30 and 1..80: (-5, 40) becomes (1, 40),
    // keeping its column.
    for (const Locate& l : {Locate{0, 0, 1, 1}, Locate{31, 81, 30, 80}, Locate{-5, 40, 1, 40}, Locate{30, 80, 30, 80}}) {
        s.locate(l.row, l.column);
        EXPECT_EQ(s.cursor_row(), l.want_row);
        EXPECT_EQ(s.cursor_column(), l.want_column);
    }
}

TEST(TextGrid, FullRowWrapsOnlyWhenMoreFollows) {
    Screen s;
    s.locate(4, 1);
    s.print_text(std::string(80, 'x'));
    EXPECT_EQ(s.cursor_row(), 4);
    // The cursor reports column 80, the last valid one, although that cell is already written;
    // columns_left() at 0 is what shows the row to be full.
    EXPECT_EQ(s.cursor_column(), 80);
    EXPECT_EQ(s.columns_left(), 0);
    // A line end after a full row does not leave an empty row.
    s.new_line();
    EXPECT_EQ(s.cursor_row(), 5);
    s.locate(6, 79);
    s.print_text("abc");
    EXPECT_EQ(cell_char(s, 6, 79), 'a');
    EXPECT_EQ(cell_char(s, 6, 80), 'b');
    EXPECT_EQ(cell_char(s, 7, 1), 'c');
}

TEST(TextGrid, WritingPastTheLastRowScrollsInsteadOfLeavingTheBuffer) {
    Screen s;
    s.locate(1, 1);
    s.print_text("top");
    s.locate(30, 1);
    s.print_text("bottom");
    s.new_line();
    EXPECT_EQ(s.cursor_row(), 30);
    EXPECT_EQ(row_trimmed(s, 29), "bottom");
    EXPECT_EQ(row_trimmed(s, 1), "");
    // The row that scrolls in is black, whatever was drawn there before.
    for (int x = 0; x < screen_width; ++x) s.plot_point(static_cast<float>(x), 470.0f, 9);
    s.new_line();
    EXPECT_EQ(row_trimmed(s, 28), "bottom");
    for (int y = 29 * 16; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) ASSERT_EQ(s.pixel(x, y), 0) << x << ", " << y;
    // 200 characters are 80 + 80 + 40: each of the two wraps scrolls the screen, leaving a full
    // row 29 and 40 characters on row 30.
    s.print_text(std::string(200, 'z'));
    EXPECT_EQ(s.cursor_row(), 30);
    EXPECT_EQ(row_trimmed(s, 30), std::string(40, 'z'));
    EXPECT_EQ(row_trimmed(s, 29), std::string(80, 'z'));
}

TEST(TextGrid, UnknownAndMalformedCharactersShowTheReplacementGlyph) {
    Screen s;
    // A wide CJK glyph, an invalid byte and a truncated sequence: one
    // replacement cell each, nothing read past the text.
    s.print_text("\xe4\xb8\xad" "\xff" "\xc3");
    EXPECT_EQ(s.cursor_column(), 4);
    const std::uint8_t* replacement = glyph_for(0xFFFD);
    EXPECT_NE(replacement, glyph_for(U'A'));
    for (int col = 1; col <= 3; ++col) {
        for (int gy = 0; gy < 16; ++gy) {
            for (int gx = 0; gx < 8; ++gx) {
                // A glyph is 16 bytes, one for each pixel line, with the top bit leftmost.
                const bool on = replacement[gy] & (0x80 >> gx);
                EXPECT_EQ(s.pixel((col - 1) * 8 + gx, gy) != 0, on);
            }
        }
    }
    // Accented Latin letters are in the font.
    EXPECT_NE(glyph_for(U'\u00e9'), replacement);
}

TEST(PlotPoint, RoundsToTheNearestPixelAndSkipsWhatIsOffTheScreen) {
    struct Case {
        float x, y;
        bool drawn;
        int px, py;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Halves round up, so 10.5 gives 11 and -0.5 gives 0. The drawable x values therefore run from
    // -0.5 to just under 639.5, and -0.51 is already off the screen.
    const Case cases[] = {
        {10.4f, 20.6f, true, 10, 21}, {10.5f, 20.5f, true, 11, 21}, {-0.4f, 0.0f, true, 0, 0},
        {639.49f, 479.49f, true, 639, 479}, {-0.5f, 5.0f, true, 0, 5}, {639.5f, 5.0f, false, 0, 0},
        {5.0f, 479.5f, false, 0, 0}, {-0.51f, 5.0f, false, 0, 0}, {5.0f, -1.0f, false, 0, 0},
        {1e30f, 5.0f, false, 0, 0}, {-1e30f, 5.0f, false, 0, 0}, {inf, 5.0f, false, 0, 0},
        {5.0f, -inf, false, 0, 0}, {nan, 5.0f, false, 0, 0}, {5.0f, nan, false, 0, 0},
    };
    for (const Case& c : cases) {
        Screen s;
        // Empties the list of changes first, so that what is taken after plot_point comes from
        // that call alone.
        s.take_changes();
        s.plot_point(c.x, c.y, 12);
        EXPECT_EQ(count_color(s, 12), c.drawn ? 1 : 0) << c.x << ", " << c.y;
        const ChangedArea changed = s.take_changes();
        if (c.drawn) {
            EXPECT_EQ(s.pixel(c.px, c.py), 12) << c.x << ", " << c.y;
            ASSERT_EQ(changed.rects().size(), 1u);
            EXPECT_EQ(changed.rects()[0], (PixelRect{c.px, c.py, 1, 1}));
        } else {
            EXPECT_TRUE(changed.empty()) << c.x << ", " << c.y;
        }
    }
    Screen s;
    s.plot_point(1, 1, 31); // colours are taken modulo 16
    EXPECT_EQ(s.pixel(1, 1), 15);
}

TEST(DrawCircle, RadiusTwoOutlineIsSymmetric) {
    Screen s;
    s.draw_circle(370.0f, 425.0f, 2.0f, 6);
    std::set<std::pair<int, int>> drawn;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            if (s.pixel(x, y) == 6) drawn.insert({x - 370, y - 425});
    // Offsets from the centre: a 5 by 5 square's border without its corners, which at a distance
    // of about 2.83 are too far from radius 2.
    const std::set<std::pair<int, int>> want = {{0, 2},  {0, -2}, {2, 0},  {-2, 0},  {1, 2},  {-1, 2},
                                                {1, -2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    EXPECT_EQ(drawn, want);
    // Larger circles: every outline pixel lies within half a pixel of the
    // radius, the outline is closed (each pixel has two neighbours on it)
    // and the same in all eight octants.
    for (int r = 1; r <= 40; ++r) {
        Screen big;
        big.draw_circle(320.0f, 240.0f, static_cast<float>(r), 14);
        std::set<std::pair<int, int>> outline;
        for (int y = 0; y < screen_height; ++y)
            for (int x = 0; x < screen_width; ++x)
                if (big.pixel(x, y) == 14) outline.insert({x - 320, y - 240});
        ASSERT_FALSE(outline.empty()) << "radius " << r;
        for (auto [x, y] : outline) {
            EXPECT_NEAR(std::hypot(x, y), r, 0.5) << "radius " << r << " at " << x << ", " << y;
            // Swapping x with y and negating either one, checked for each pixel, together reach
            // all eight octants.
            EXPECT_TRUE(outline.count({y, x}) && outline.count({-x, y}) && outline.count({x, -y}))
                << "radius " << r << " at " << x << ", " << y;
            int neighbours = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) neighbours += (dx || dy) && outline.count({x + dx, y + dy});
            EXPECT_GE(neighbours, 2) << "radius " << r << " at " << x << ", " << y;
        }
    }
    // A circle partly off the screen draws what is on it and nothing else.
    Screen edge;
    edge.draw_circle(0.0f, 0.0f, 2.0f, 6);
    // Of the twelve pixels of radius 2, only (0, 2), (2, 0), (1, 2) and (2, 1) have no negative
    // coordinate.
    EXPECT_EQ(count_color(edge, 6), 4);
}

} // namespace
} // namespace slingshot
