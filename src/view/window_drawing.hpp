#pragma once
// What a window does to show the screen: the picture where the layout puts
// it, and what changed on the screen turned into window pixels and the few
// rectangles of the window that must go to the display. Kept apart from
// any host so that a benchmark can run the same drawing into memory.

#include <array>
#include <cstddef>
#include <span>

#include "core/changed_area.hpp"
#include "core/screen.hpp"
#include "view/scaler.hpp"

namespace slingshot {

// The window rectangles one show has to send to the display.
class WindowRects {
public:
    void add(const PixelRect& r) {
        if (!r.empty() && count_ < rects_.size()) rects_[count_++] = r;
    }
    std::span<const PixelRect> rects() const { return {rects_.data(), count_}; }
    bool empty() const { return count_ == 0; }

private:
    std::array<PixelRect, ChangedArea::max_rects> rects_{};
    std::size_t count_ = 0;
};

// A window's picture: its layout and the scaler for it.
class WindowDrawing {
public:
    WindowDrawing(int width, int height, ScaleRule rule);

    const WindowLayout& layout() const { return layout_; }

    // Draws into the window's pixels what changed on the screen, or, with
    // `whole_window`, all of it with its borders (a new or resized window, or
    // one whose picture was lost). Returns the window rectangles drawn.
    WindowRects draw_changes(const Screen& screen, const ChangedArea& changes, bool whole_window,
                             const PixelFormat32& format, const Surface32& window);

private:
    WindowLayout layout_;
    Scaler scaler_;
};

} // namespace slingshot
