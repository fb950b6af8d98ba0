#pragma once
// The screen: 640 x 480 pixels of colour numbers 0-15, with an 80 x 30 grid
// of 8 x 16 text cells on the same pixels. Everything the program draws goes
// here; a window, a test or a PNG file only reads it.

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/changed_area.hpp"
#include "core/font.hpp"

namespace slingshot {

inline constexpr int screen_width = 640;
inline constexpr int screen_height = 480;
inline constexpr int text_columns = 80;
inline constexpr int text_rows = 30;

// Whether plot_point draws a point given at (x, y): whether its nearest
// pixel lies on the screen.
bool on_screen(float x, float y);

struct Rgb {
    std::uint8_t r, g, b;
};

// The colour numbers the program draws with, as the palette names them.
namespace color {
inline constexpr int black = 0;
inline constexpr int magenta = 5;
inline constexpr int brown = 6;
inline constexpr int light_grey = 7;
inline constexpr int light_red = 12;
inline constexpr int light_magenta = 13;
inline constexpr int yellow = 14;
inline constexpr int white = 15;
} // namespace color

// The standard sixteen-colour palette.
inline constexpr std::array<Rgb, 16> palette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// One colour number a pixel, row after row. Held in an allocation of its own
// so that a write past either end is caught by the address sanitizer rather
// than landing in the screen's other members.
using Pixels = std::vector<std::uint8_t>;

// Told of the text the screen is given, as it is given, by a host that
// passes the program's words on (the page's text for screen readers). A
// screen that has none pays a null check a call.
class TextListener {
public:
    virtual ~TextListener() = default;
    virtual void cleared() = 0;
    // The cursor was placed: what follows starts a line of its own.
    virtual void moved() = 0;
    virtual void written(std::string_view text) = 0;
    virtual void line_ended() = 0;
    // The character before the cursor was taken back.
    virtual void erased() = 0;
};

class Screen {
public:
    Screen();

    const Pixels& pixels() const { return pixels_; }
    std::uint8_t pixel(int x, int y) const { return pixels_[static_cast<std::size_t>(y * screen_width + x)]; }

    // What a window must draw again to show the screen as it is now: the
    // pixels changed since the last call, and the text cursor's old and new
    // places when it moved, changed colour, appeared or went. Showing starts
    // from the whole screen.
    ChangedArea take_changes();

    // Mode 12 (640 x 480, sixteen colours, 80 x 30 text) is the only one:
    // selecting it clears the screen and sets the text colour to light grey.
    void set_screen_mode(int mode);
    void clear_screen();
    void set_text_color(int color);
    int text_color() const { return text_color_; }

    // Rows and columns count from 1 and are kept on the grid.
    void locate(int row, int column);
    int cursor_row() const { return row_; }
    // The column the next character goes to; 80 while a line that filled
    // the last column waits to wrap.
    int cursor_column() const { return pending_wrap_ ? text_columns : column_; }
    int columns_left() const { return pending_wrap_ ? 0 : text_columns - column_ + 1; }

    // Writes UTF-8 text at the cursor, one cell a code point. A line that
    // reaches column 80 goes on in column 1 of the next row; below row 30
    // the whole screen scrolls up a row.
    void print_text(std::string_view text);
    void new_line();
    // Writes the text, then ends the line.
    void print_line(std::string_view text) {
        print_text(text);
        new_line();
    }
    // Moves the cursor one cell left on its row and blanks that cell.
    void erase_back();

    void set_text_listener(TextListener* listener) { listener_ = listener; }

    void plot_point(float x, float y, int color);
    void draw_circle(float x, float y, float radius, int color);

    // The text cursor is shown by the window over the buffer, not drawn in it.
    void show_cursor(bool visible) { cursor_visible_ = visible; }
    bool cursor_visible() const { return cursor_visible_; }

    // Where the cursor shows: an underline, the last two pixel rows of the
    // cell typing goes to, in the text colour.
    struct CursorBar {
        int x, y, width, height;
    };
    CursorBar cursor_bar() const {
        return {(cursor_column() - 1) * glyph_width, cursor_row() * glyph_height - 2, glyph_width, 2};
    }
    // What a window shows is composed here and nowhere else: the screen's
    // pixels with the visible cursor drawn over them in the text colour.
    // shown_row gives `width` colour numbers of row y from column x
    // (inside the screen) into out.
    void shown_row(int y, int x, int width, std::uint8_t* out) const;
    // The rectangle r (inside the screen) as shown, its rows `pitch` bytes
    // apart from out: what a host keeping a copy of the screen takes of a
    // change, in one call rather than one a row.
    void shown_rect(const PixelRect& r, std::uint8_t* out, int pitch) const;
    // The colour a window shows at (x, y).
    std::uint8_t shown_pixel(int x, int y) const;
    // The whole screen as a window shows it.
    Pixels shown_pixels() const;

private:
    void put_cell(char32_t code_point);
    void set_pixel(int x, int y, int color);
    void scroll_up();

    // Where the cursor was drawn when changes were last taken.
    struct ShownCursor {
        bool visible = false;
        CursorBar bar{};
        int color = 0;
        bool operator==(const ShownCursor& o) const {
            return visible == o.visible && (!visible || (bar.x == o.bar.x && bar.y == o.bar.y && color == o.color));
        }
    };
    ShownCursor cursor_now() const;

    Pixels pixels_ = Pixels(static_cast<std::size_t>(screen_width) * screen_height);
    ChangedArea changes_{{0, 0, screen_width, screen_height}};
    ShownCursor shown_cursor_{};
    int text_color_ = 7;
    int row_ = 1;
    int column_ = 1;
    bool pending_wrap_ = false;
    bool cursor_visible_ = false;
    TextListener* listener_ = nullptr;
};

} // namespace slingshot
