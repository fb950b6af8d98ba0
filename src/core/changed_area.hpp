#pragma once
// The part of the screen that changed since a window last showed it: a few
// rectangles that together cover every changed pixel. A frame of a run
// changes a few dozen pixels spread over the screen (the counter, one point
// per track and graph), so a handful of small rectangles describe it far
// better than one that bounds them all.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>

namespace slingshot {

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;

    int right() const { return x + width; }
    int bottom() const { return y + height; }
    long long area() const { return static_cast<long long>(width) * height; }
    bool empty() const { return width <= 0 || height <= 0; }
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The smallest rectangle holding both. Inline, as is clipped: adding a
// frame's points calls them for each rectangle kept, and a call costs more
// than either.
inline PixelRect bounding(const PixelRect& a, const PixelRect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.right(), b.right()) - x, std::max(a.bottom(), b.bottom()) - y};
}
// The part of r inside limits (empty when they do not meet).
inline PixelRect clipped(const PixelRect& r, const PixelRect& limits) {
    const int x = std::max(r.x, limits.x), y = std::max(r.y, limits.y);
    const int right = std::min(r.right(), limits.right()), bottom = std::min(r.bottom(), limits.bottom());
    if (right <= x || bottom <= y) return {};
    return {x, y, right - x, bottom - y};
}

class ChangedArea {
public:
    static constexpr std::size_t max_rects = 16;

    explicit ChangedArea(PixelRect whole) : whole_(whole) {}

    // Adds a changed rectangle, clipped to the screen. It joins the
    // rectangle it enlarges least when that costs little or the list is
    // full; once the rectangles cover most of the screen, the whole screen
    // counts as changed.
    void add(const PixelRect& r);
    void add_whole() {
        count_ = 1;
        rects_[0] = whole_;
        covered_ = whole_.area();
        whole_changed_ = true;
    }
    void clear() {
        count_ = 0;
        covered_ = 0;
        whole_changed_ = false;
    }

    bool empty() const { return count_ == 0; }
    bool whole() const { return whole_changed_; }
    std::span<const PixelRect> rects() const { return {rects_.data(), count_}; }

private:
    PixelRect whole_;
    std::array<PixelRect, max_rects> rects_{};
    std::size_t count_ = 0;
    long long covered_ = 0; // the rectangles' areas added up (overlaps counted twice)
    bool whole_changed_ = false;
};

} // namespace slingshot
