#include "core/changed_area.hpp"

#include <algorithm>
#include <limits>

namespace slingshot {

void ChangedArea::add(const PixelRect& changed) {
    if (whole_changed_) return;
    const PixelRect r = clipped(changed, whole_);
    if (r.empty()) return;

    // Joining costs the pixels the joined rectangle covers that neither did.
    // Up to one text cell's worth is cheaper than another rectangle to send.
    constexpr long long cheap_join = 8 * 16;
    std::size_t best = count_;
    long long best_cost = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < count_; ++i) {
        const long long cost = bounding(rects_[i], r).area() - rects_[i].area() - r.area();
        if (cost < best_cost) {
            best_cost = cost;
            best = i;
            // Inside a rectangle already there: nothing to add.
            if (cost == -r.area()) return;
        }
    }
    if (best < count_ && (best_cost <= cheap_join || count_ == max_rects)) {
        const PixelRect joined = bounding(rects_[best], r);
        covered_ += joined.area() - rects_[best].area();
        rects_[best] = joined;
    } else {
        rects_[count_++] = r;
        covered_ += r.area();
    }
    if (covered_ * 2 > whole_.area()) add_whole();
}

} // namespace slingshot
