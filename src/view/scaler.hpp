#pragma once
// Shows the screen at any size, sharply: each window pixel takes the
// palette colours of the screen pixels its square covers, weighted by the
// area each covers (a box filter over the nearest-neighbour enlargement).
// A window pixel inside one screen pixel is exactly that pixel's colour;
// one on an edge blends the two, at a corner the four, neighbours it
// straddles, so at a whole-number scale the picture is the plain
// enlargement. All in integers, so that every compiler, and WebAssembly,
// gives the same bytes.

#include <array>
#include <cstdint>
#include <vector>

#include "core/changed_area.hpp"
#include "core/screen.hpp"

namespace slingshot {

// A 32-bit pixel format with 8-bit red, green and blue at the given bit
// shifts and the remaining bits set to `rest` (for instance an opaque alpha).
struct PixelFormat32 {
    int red_shift, green_shift, blue_shift;
    std::uint32_t rest;
    std::uint32_t pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) const {
        return rest | (r << red_shift) | (g << green_shift) | (b << blue_shift);
    }
    friend bool operator==(const PixelFormat32&, const PixelFormat32&) = default;
};

// Rows of 32-bit pixels in memory: a window's surface or a page's image.
struct Surface32 {
    std::uint32_t* pixels;
    int pitch; // pixels from one row to the next
    int width, height;
    // The part of this surface inside r (which must lie inside it).
    Surface32 part(const PixelRect& r) const {
        return {pixels + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x, pitch, r.width, r.height};
    }
};

enum class ScaleRule {
    fit,   // the largest 4:3 picture that fits, at any scale
    whole, // the largest whole-number scale that fits; smaller windows as fit
};

// Where the picture sits in a window: centred, the rest black.
struct WindowLayout {
    int width = 0, height = 0; // the window's pixels
    PixelRect picture{};       // empty in a window too small to show one
};

WindowLayout layout_in(int width, int height, ScaleRule rule);

// The screen scaled to one picture size.
class Scaler {
public:
    Scaler(int picture_width, int picture_height);

    int width() const { return x_.size(); }
    int height() const { return y_.size(); }

    // The picture pixels that show any of the screen rectangle r: those it
    // covers, widened by the pixel each of its edges blends into.
    PixelRect picture_rect(const PixelRect& r) const;

    // Draws the picture pixels of r (inside the picture) into the picture
    // `to`, whose pixel (0, 0) is the picture's. The screen is read as a
    // window shows it (Screen::shown_row), cursor and all.
    void draw(const Screen& screen, const PixelRect& r, const PixelFormat32& format, const Surface32& to);

private:
    // Which screen pixels each picture pixel of one axis covers, and by
    // how much: in units where a screen pixel is `size()` long and a picture
    // pixel as long as the screen's side.
    struct Axis {
        Axis(int picture, int screen);
        int size() const { return static_cast<int>(first.size()); }
        std::vector<int> first;              // the first screen pixel covered
        std::vector<int> count;              // how many are covered
        std::vector<int> at;                 // where their weights start
        std::vector<std::uint16_t> weights; // summing to the screen's side
        int most = 1;                        // the largest count
    };
    // One screen row filtered across, a picture column each: the colour
    // number where the column covers one colour only (most of the picture),
    // otherwise `mixed` and the red, green and blue sums, each weighted to
    // a total of the screen's width.
    static constexpr std::uint8_t mixed = 0xFF;
    struct Across {
        int row = -1;
        std::vector<std::uint8_t> colour;
        std::vector<std::uint32_t> r, g, b;
    };
    const Across& across(const Screen& screen, int row, int from, int to);
    // Any scale, screen pixels many to a picture pixel included.
    void draw_any(const Screen& screen, const PixelRect& r, const PixelFormat32& format, const Surface32& to);
    // Scales of 1 and above, where a picture pixel covers one or two
    // screen pixels each way: from the tables below alone.
    void draw_near(const Screen& screen, const PixelRect& r, const Surface32& to);
    // The same, two text cells wide drawn a cell at a time.
    void draw_cells(const Screen& screen, const PixelRect& r, const Surface32& to);
    // At those scales, a rectangle a few picture pixels across (a point or
    // a line) not over the cursor's rows (see cursor_meets).
    void draw_narrow(const Screen& screen, const PixelRect& r, const Surface32& to);
    bool cursor_meets(const Screen& screen, const PixelRect& r) const;
    // n picture pixels from column x of the row across screen row a alone,
    // and its pixel in picture column d (of the columns' tables given, read
    // once by the caller).
    void draw_across(const std::uint8_t* a, int x, std::size_t n, std::uint32_t* out);
    std::uint32_t across_pixel(const std::uint8_t* a, const std::uint16_t* xf, const std::uint16_t* xs,
                               const std::uint16_t* xw, std::size_t d);

    // For each picture pixel of one axis, when it covers at most two screen
    // pixels: the first and the second (the same one when it covers one),
    // and the first one's weight (the second's is the screen's side less it).
    struct Near {
        std::vector<std::uint16_t> first, second, weight;
    };
    static Near near_of(const Axis& axis, int screen);

    Axis x_, y_;
    Near near_x_, near_y_;
    bool near_ = false; // both axes at most two screen pixels a picture pixel
    // The palette packed in the last format drawn with.
    PixelFormat32 lut_format_{-1, -1, -1, 0};
    std::array<std::uint32_t, 16> lut_{};
    // Blends made in that format, by their colours and weights.
    // colours: the top left, top right, bottom left and bottom right
    // pixels' colour numbers, four bits each from the lowest.
    std::uint32_t blend(unsigned colours, std::uint32_t wa, std::uint32_t w0);
    // The pixel of those four colours: one colour's from the table, others blended.
    std::uint32_t pixel_of(unsigned colours, std::uint32_t wa, std::uint32_t w0);
    std::uint32_t made_blend(std::size_t k, std::uint64_t key);
    struct Blend {
        std::uint64_t key = 0; // 0 for none
        std::uint32_t pixel = 0;
    };
    static constexpr int blend_bits = 12;
    std::array<Blend, std::size_t{1} << blend_bits> blends_{};
    // Picture rows of narrow rectangles that read few screen columns, made
    // in that format (see draw_near): by the keys of their two screen rows
    // and `where`, their first column, width and weight down (0 for none).
    // A row may go to either of a pair, and takes the place of the one
    // used longer ago: a frame's text cells share few places without
    // pushing out each other's rows.
    static constexpr int remembered_bits = 9;
    struct Remembered {
        std::uint64_t a = 0, b = 0, where = 0;
        std::array<std::uint32_t, 32> pixels{};
        bool older = false; // in a pair's first: whether it was used before the second
    };
    std::vector<Remembered> remembered_ = std::vector<Remembered>(std::size_t{1} << remembered_bits);
    // Rows with the cursor, as shown; the last is the one a kept row shows.
    std::array<std::uint8_t, screen_width> line_a_{}, line_b_{}, kept_line_{};
    std::array<std::uint16_t, screen_width> down_{}; // for a row between two: see draw_near
    std::vector<Across> rows_;     // a ring, by screen row
    std::vector<std::uint8_t> line_; // one screen row as shown
    std::vector<std::uint32_t> sum_r_, sum_g_, sum_b_;
};

} // namespace slingshot
