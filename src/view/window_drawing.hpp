#pragma once
// What a window does to show the screen: where the screen sits in it (the
// largest whole-number scale that fits, centred in black borders) and how
// what changed on the screen becomes pixels of the window and the few
// rectangles of it that must go to the display. Kept apart from SDL so that
// a benchmark can run the same drawing into memory.

#include <array>
#include <cstddef>
#include <span>

#include "core/changed_area.hpp"
#include "view/scaled_blit.hpp"
#include "core/screen.hpp"

namespace slingshot {

struct WindowLayout {
    int width = 0, height = 0; // the window's pixels
    int scale = 1;
    int origin_x = 0, origin_y = 0; // where screen pixel (0, 0) lands; negative when cut off
};

// A window smaller than the screen shows it at scale 1, centred, its edges
// cut off, rather than not at all.
WindowLayout layout_in(int width, int height);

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

// Draws into the window's pixels what changed on the screen, or, with
// `whole_window`, all of it with its borders (a new or resized window, or
// one whose picture was lost). Returns the window rectangles drawn.
WindowRects draw_changes(const Screen& screen, const ChangedArea& changes, bool whole_window, const PixelLut& lut,
                         const Surface32& window, const WindowLayout& layout);

} // namespace slingshot
