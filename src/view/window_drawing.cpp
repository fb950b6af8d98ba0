#include "view/window_drawing.hpp"

#include <algorithm>

namespace slingshot {

WindowLayout layout_in(int width, int height) {
    WindowLayout l;
    l.width = std::max(0, width);
    l.height = std::max(0, height);
    l.scale = std::max(1, std::min(l.width / screen_width, l.height / screen_height));
    l.origin_x = (l.width - screen_width * l.scale) / 2;
    l.origin_y = (l.height - screen_height * l.scale) / 2;
    return l;
}

WindowRects draw_changes(const Screen& screen, const ChangedArea& changes, bool whole_window, const PixelLut& lut,
                         const Surface32& window, const WindowLayout& layout) {
    WindowRects sent;
    const PixelRect window_rect{0, 0, window.width, window.height};
    if (whole_window) {
        // The borders are black; so is palette colour 0 in any format.
        for (int y = 0; y < window_rect.height; ++y) {
            std::uint32_t* row = window.pixels + static_cast<std::ptrdiff_t>(y) * window.pitch;
            std::fill(row, row + window_rect.width, lut[color::black]);
        }
        draw_scaled(screen, {0, 0, screen_width, screen_height}, lut, window, layout.scale, layout.origin_x,
                    layout.origin_y);
        sent.add(window_rect);
        return sent;
    }
    for (const PixelRect& r : changes.rects()) {
        draw_scaled(screen, r, lut, window, layout.scale, layout.origin_x, layout.origin_y);
        sent.add(clipped(scaled_rect(r, layout.scale, layout.origin_x, layout.origin_y), window_rect));
    }
    return sent;
}

} // namespace slingshot
