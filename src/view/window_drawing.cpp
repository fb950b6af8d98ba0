/*
 * Draws the screen into a window's pixels and gathers the window rectangles that must go to the
 * display. The layout says where the picture sits, and the scaler is built to that picture's size.
 * A call then either paints the whole window, borders included, or scales only the changed screen
 * rectangles.
 */
#include "view/window_drawing.hpp"

#include <algorithm>
#include <vector>

namespace slingshot {

// scaler_ reads layout_ here, so layout_ must stay declared before it in the class: members are
// initialised in the order of declaration.
WindowDrawing::WindowDrawing(int width, int height, ScaleRule rule)
    : layout_(layout_in(width, height, rule)), scaler_(layout_.picture.width, layout_.picture.height) {}

WindowRects WindowDrawing::draw_changes(const Screen& screen, const ChangedArea& changes, bool whole_window,
                                        const PixelFormat32& format, const Surface32& window) {
    WindowRects sent;
    // The smaller of surface and layout in each direction, so that the borders are not written
    // past the edge of either.
    const PixelRect window_rect{0, 0, std::min(window.width, layout_.width), std::min(window.height, layout_.height)};
    const PixelRect picture = clipped(layout_.picture, window_rect);
    // The borders are copied from one row of black: the library copies far
    // faster than a fill of a value known only here.
    std::vector<std::uint32_t> black;
    const auto blacken = [&](int y, int from, int to) {
        if (black.empty()) black.assign(static_cast<std::size_t>(window_rect.width), format.pack(0, 0, 0));
        std::copy_n(black.data(), to - from, window.pixels + static_cast<std::ptrdiff_t>(y) * window.pitch + from);
    };
    if (picture.empty()) {
        if (whole_window) {
            for (int y = 0; y < window_rect.height; ++y) blacken(y, 0, window_rect.width);
            sent.add(window_rect);
        }
        return sent;
    }
    const Surface32 shown = window.part(picture);
    if (whole_window) {
        for (int y = 0; y < window_rect.height; ++y) {
            if (y < picture.y || y >= picture.bottom()) {
                blacken(y, 0, window_rect.width);
            } else {
                blacken(y, 0, picture.x);
                blacken(y, picture.right(), window_rect.width);
            }
        }
        scaler_.draw(screen, {0, 0, picture.width, picture.height}, format, shown);
        sent.add(window_rect);
        return sent;
    }
    // The scaler counts from the picture's corner, the display from the window's, so the picture's
    // offset is added before the rectangle is sent.
    for (const PixelRect& r : changes.rects()) {
        const PixelRect p = scaler_.picture_rect(r);
        scaler_.draw(screen, p, format, shown);
        sent.add(clipped({p.x + picture.x, p.y + picture.y, p.width, p.height}, window_rect));
    }
    return sent;
}

} // namespace slingshot
