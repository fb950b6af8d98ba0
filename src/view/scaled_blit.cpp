/*
 * Paints a rectangle of palette-index pixels onto a 32-bit surface as scale x scale blocks, with
 * colours looked up in a table such as palette_lut makes. draw_scaled first narrows the rectangle
 * to screen pixels that reach the surface, then fills one output row for each screen row and
 * copies it down the rest of the block. A visible cursor replaces the colour under its bar in the
 * output only.
 */
#include "view/scaled_blit.hpp"

#include <algorithm>
#include <cstring>

namespace slingshot {

PixelLut palette_lut(int red_shift, int green_shift, int blue_shift, std::uint32_t rest) {
    PixelLut lut{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        // The parts are joined with or, so rest has to leave the colour bits clear. With shifts
        // 16, 8 and 0 and rest 0xFF000000, the colour 1, 2, 3 becomes 0xFF010203.
        lut[i] = rest | (std::uint32_t{palette[i].r} << red_shift) | (std::uint32_t{palette[i].g} << green_shift) |
                 (std::uint32_t{palette[i].b} << blue_shift);
    }
    return lut;
}

void draw_scaled(const Screen& screen, const PixelRect& rect, const PixelLut& lut, const Surface32& dst, int scale,
                 int origin_x, int origin_y) {
    if (scale < 1) return;
    // Only the screen pixels whose blocks fall at least partly inside dst.
    const auto first_in = [scale](int origin) { return origin >= 0 ? 0 : (-origin) / scale; };
    // Rounds up to keep a block cut by the far edge: at scale 2 and origin 0, a size of 7 gives (7
    // + 1) / 2 = 4 blocks.
    const auto end_in = [scale](int origin, int size) { return size <= origin ? 0 : (size - origin + scale - 1) / scale; };
    const PixelRect visible = {first_in(origin_x), first_in(origin_y),
                               end_in(origin_x, dst.width) - first_in(origin_x),
                               end_in(origin_y, dst.height) - first_in(origin_y)};
    const PixelRect r = clipped(clipped(rect, {0, 0, screen_width, screen_height}), visible);
    if (r.empty()) return;

    const int x0 = std::max(0, origin_x + r.x * scale);
    const int x1 = std::min(dst.width, origin_x + r.right() * scale);
    const bool cursor = screen.cursor_visible();
    const Screen::CursorBar bar = screen.cursor_bar();
    const std::uint32_t cursor_pixel = lut[static_cast<std::size_t>(screen.text_color() & 15)];
    const std::uint8_t* const pixels = screen.pixels().data();

    for (int y = r.y; y < r.bottom(); ++y) {
        // At scale 3 and origin -1, block 0 would start at row -1; it is trimmed to rows 0 and 1.
        const int out_y0 = std::max(0, origin_y + y * scale);
        const int out_y1 = std::min(dst.height, origin_y + (y + 1) * scale);
        std::uint32_t* const first_row = dst.pixels + static_cast<std::ptrdiff_t>(out_y0) * dst.pitch;
        const std::uint8_t* src = pixels + static_cast<std::ptrdiff_t>(y) * screen_width;
        const bool cursor_row = cursor && y >= bar.y && y < bar.y + bar.height;
        for (int x = r.x; x < r.right(); ++x) {
            const bool under_cursor = cursor_row && x >= bar.x && x < bar.x + bar.width;
            const std::uint32_t p = under_cursor ? cursor_pixel : lut[src[x] & 15];
            const int bx0 = std::max(x0, origin_x + x * scale);
            const int bx1 = std::min(x1, origin_x + (x + 1) * scale);
            std::fill(first_row + bx0, first_row + bx1, p);
        }
        for (int out_y = out_y0 + 1; out_y < out_y1; ++out_y) {
            // Only x0 to x1 was filled in the first row, so no more than that is copied.
            std::memcpy(dst.pixels + static_cast<std::ptrdiff_t>(out_y) * dst.pitch + x0, first_row + x0,
                        static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
        }
    }
}

} // namespace slingshot
