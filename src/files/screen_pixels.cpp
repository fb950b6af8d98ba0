/*
 * Flattens the screen into three bytes a pixel, row after row from the top with no padding, by
 * looking each colour number up in the palette.
 */
#include "files/screen_pixels.hpp"

#include <algorithm>
#include <array>

namespace slingshot {

std::vector<unsigned char> screen_rgb(const Screen& screen, bool show_cursor) {
    std::vector<unsigned char> rgb;
    rgb.reserve(static_cast<std::size_t>(screen_width) * screen_height * 3);
    std::array<std::uint8_t, screen_width> row;
    for (int y = 0; y < screen_height; ++y) {
        if (show_cursor) {
            screen.shown_row(y, 0, screen_width, row.data());
        } else {
            // Row y starts at y * screen_width in the pixels, which are one unbroken run.
            std::copy_n(screen.pixels().begin() + static_cast<std::ptrdiff_t>(y) * screen_width, screen_width,
                        row.begin());
        }
        for (const std::uint8_t c : row) {
            const Rgb& colour = palette[c];
            rgb.insert(rgb.end(), {colour.r, colour.g, colour.b});
        }
    }
    return rgb;
}

} // namespace slingshot
