#pragma once
// Turns parts of the screen into 32-bit pixels, each screen pixel a square
// block of whole-number size: what a window or a page shows. The text
// cursor is drawn over the buffer as it is shown.

#include <array>
#include <cstdint>

#include "core/changed_area.hpp"
#include "core/screen.hpp"

namespace slingshot {

// The sixteen palette colours in a host's 32-bit pixel format.
using PixelLut = std::array<std::uint32_t, 16>;

// The palette with red, green and blue at the given bit shifts and the
// remaining bits set to `rest` (for instance an opaque alpha).
PixelLut palette_lut(int red_shift, int green_shift, int blue_shift, std::uint32_t rest);

// Rows of 32-bit pixels in memory: a window's surface or a page's image.
struct Surface32 {
    std::uint32_t* pixels;
    int pitch; // pixels from one row to the next
    int width, height;
};

// Draws the rectangle r of the screen into dst, screen pixel (0, 0) at
// (origin_x, origin_y), every pixel scale x scale; what falls outside dst
// is left out.
void draw_scaled(const Screen& screen, const PixelRect& r, const PixelLut& lut, const Surface32& dst, int scale,
                 int origin_x, int origin_y);

// Where a rectangle of the screen lands in a window showing it at that scale.
inline PixelRect scaled_rect(const PixelRect& r, int scale, int origin_x, int origin_y) {
    return {origin_x + r.x * scale, origin_y + r.y * scale, r.width * scale, r.height * scale};
}

} // namespace slingshot
