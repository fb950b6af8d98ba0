/*
 * Scales the screen to a picture by area: each picture pixel averages the screen pixels it covers,
 * weighted by whole-number overlaps worked out once per axis. draw() takes the picture row by row,
 * has across() filter the screen rows it needs horizontally, then blends those rows vertically.
 * Filtered rows stay in a ring shared between picture rows, and draw() empties it first because an
 * entry is known by its row number alone. Areas of one colour skip the arithmetic and use a table
 * of packed palette colours.
 */
#include "support/reference_scaler.hpp"

#include <algorithm>
#include <array>

namespace slingshot::reference {

namespace {
// A blend's weights add up to the screen's width times its height.
constexpr std::uint32_t full_weight = static_cast<std::uint32_t>(screen_width) * screen_height;
} // namespace

// With 640 screen pixels on 960 picture pixels, picture pixel 1 spans [640, 1280). It covers
// screen pixels 0 and 1, whose spans meet at 960, so the weights are 320 and 320, adding up to
// 640. No weight exceeds the screen's side, so 16 bits hold it. A picture size of zero or less
// leaves the axis empty.
ReferenceScaler::Axis::Axis(int picture, int screen) {
    const auto n = static_cast<std::size_t>(std::max(0, picture));
    first.resize(n);
    count.resize(n);
    at.resize(n);
    // Picture pixel d spans [d * screen, (d + 1) * screen); screen pixel i
    // spans [i * picture, (i + 1) * picture).
    for (int d = 0; d < picture; ++d) {
        const long long lo = static_cast<long long>(d) * screen, hi = lo + screen;
        // The span's end is exclusive, hence hi - 1: at 1280 picture pixels, pixel 1 ends at 1280,
        // exactly where screen pixel 1 begins, and must not count it with a weight of 0.
        const int i0 = static_cast<int>(lo / picture), i1 = static_cast<int>((hi - 1) / picture);
        const auto k = static_cast<std::size_t>(d);
        first[k] = i0;
        count[k] = i1 - i0 + 1;
        at[k] = static_cast<int>(weights.size());
        for (int i = i0; i <= i1; ++i) {
            const long long from = std::max(lo, static_cast<long long>(i) * picture);
            const long long to = std::min(hi, static_cast<long long>(i + 1) * picture);
            weights.push_back(static_cast<std::uint16_t>(to - from));
        }
        most = std::max(most, count[k]);
    }
}

// The ring has as many slots as the tallest blend has rows, so all the rows of one blend are held
// at once. Its size comes from y_, which therefore has to be declared before rows_. The count is
// at least 1, even for an empty picture, which keeps the modulo in across() valid.
ReferenceScaler::ReferenceScaler(int picture_width, int picture_height)
    : x_(picture_width, screen_width), y_(picture_height, screen_height),
      rows_(static_cast<std::size_t>(y_.most)), line_(screen_width) {}

PixelRect ReferenceScaler::picture_rect(const PixelRect& rect) const {
    const PixelRect r = clipped(rect, {0, 0, screen_width, screen_height});
    if (r.empty() || x_.size() == 0 || y_.size() == 0) return {};
    // The picture pixels that reach into screen pixels [from, to).
    const auto span = [](int from, int to, int picture, int screen) {
        // Rounds the start down and the end up, so partly covered picture pixels are included.
        // With 640 screen pixels on 960, screen pixel [1, 2) gives 960 / 640 = 1 and (1920 + 639)
        // / 640 = 3: picture pixels 1 and 2.
        const long long lo = static_cast<long long>(from) * picture / screen;
        const long long hi = (static_cast<long long>(to) * picture + screen - 1) / screen;
        return std::pair{static_cast<int>(lo), static_cast<int>(hi)};
    };
    const auto [x0, x1] = span(r.x, r.right(), x_.size(), screen_width);
    const auto [y0, y1] = span(r.y, r.bottom(), y_.size(), screen_height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Needs from < to, and the same from and to for every call until the ring is emptied, since a kept
// row is returned without looking at them. The reference holds its contents until a row that falls
// in the same slot is filtered.
const ReferenceScaler::Across& ReferenceScaler::across(const Screen& screen, int row, int from, int to) {
    Across& a = rows_[static_cast<std::size_t>(row % y_.most)];
    if (a.row == row) return a;
    a.row = row;
    const auto n = static_cast<std::size_t>(to - from);
    a.colour.resize(n);
    a.r.resize(n);
    a.g.resize(n);
    a.b.resize(n);
    const int i_from = x_.first[static_cast<std::size_t>(from)];
    const int i_to = x_.first[static_cast<std::size_t>(to - 1)] + x_.count[static_cast<std::size_t>(to - 1)];
    screen.shown_row(row, i_from, i_to - i_from, line_.data());
    for (int d = from; d < to; ++d) {
        const auto k = static_cast<std::size_t>(d);
        const auto j = static_cast<std::size_t>(d - from);
        // line_ starts at screen column i_from, not 0, so the column's first screen pixel is
        // shifted back by that much.
        const std::uint8_t* colours = line_.data() + (x_.first[k] - i_from);
        const int count = x_.count[k];
        const std::uint8_t c = colours[0] & 15;
        bool one = true;
        for (int i = 1; i < count && one; ++i) one = (colours[i] & 15) == c;
        // The sums are left unset for a column of one colour and may be an earlier row's, so
        // readers must check colour before using them.
        if (one) {
            a.colour[j] = c;
            continue;
        }
        a.colour[j] = mixed;
        const std::uint16_t* w = x_.weights.data() + x_.at[k];
        std::uint32_t r = 0, g = 0, b = 0;
        for (int i = 0; i < count; ++i) {
            const Rgb& p = palette[colours[i] & 15];
            r += std::uint32_t{w[i]} * p.r;
            g += std::uint32_t{w[i]} * p.g;
            b += std::uint32_t{w[i]} * p.b;
        }
        a.r[j] = r;
        a.g[j] = g;
        a.b[j] = b;
    }
    return a;
}

void ReferenceScaler::draw(const Screen& screen, const PixelRect& rect, const PixelFormat32& format, const Surface32& to) {
    const PixelRect r = clipped(rect, {0, 0, std::min(width(), to.width), std::min(height(), to.height)});
    if (r.empty()) return;
    std::array<std::uint32_t, 16> lut{};
    // Packing the 16 colours once leaves a single lookup for each pixel that needs no blending.
    for (std::size_t c = 0; c < lut.size(); ++c) lut[c] = format.pack(palette[c].r, palette[c].g, palette[c].b);
    // Rows filtered across are kept for this rectangle of this screen only.
    for (Across& a : rows_) a.row = -1;
    const auto n = static_cast<std::size_t>(r.width);
    sum_r_.resize(n);
    sum_g_.resize(n);
    sum_b_.resize(n);
    const std::uint32_t* previous = nullptr;
    int previous_row = -1;
    for (int e = r.y; e < r.bottom(); ++e) {
        const auto k = static_cast<std::size_t>(e);
        std::uint32_t* out = to.pixels + static_cast<std::ptrdiff_t>(e) * to.pitch + r.x;
        const int j0 = y_.first[k], rows = y_.count[k];
        if (rows == 1) {
            // Rows inside one screen row are alike.
            if (j0 == previous_row) {
                std::copy_n(previous, n, out);
                continue;
            }
            const Across& a = across(screen, j0, r.x, r.right());
            // Only one screen row is involved, so its vertical weight would cancel out and the
            // sums are divided by the width alone. Adding half rounds to the nearest value.
            constexpr std::uint32_t w = screen_width, half = w / 2;
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = a.colour[i] != mixed
                             ? lut[a.colour[i]]
                             : format.pack((a.r[i] + half) / w, (a.g[i] + half) / w, (a.b[i] + half) / w);
            }
            previous = out;
            previous_row = j0;
            continue;
        }
        previous_row = -1;
        // A row across screen rows: where all of them show one colour in a
        // column, the pixel is that colour; the rest are blended.
        const std::uint16_t* wy = y_.weights.data() + y_.at[k];
        // A column's sums, a column of one colour weighted as a blend is.
        const auto sums = [](const Across& a, std::size_t i) {
            const std::uint8_t c = a.colour[i];
            if (c == mixed) return std::array<std::uint32_t, 3>{a.r[i], a.g[i], a.b[i]};
            return std::array<std::uint32_t, 3>{screen_width * std::uint32_t{palette[c].r},
                                                screen_width * std::uint32_t{palette[c].g},
                                                screen_width * std::uint32_t{palette[c].b}};
        };
        if (rows == 2) {
            // Most such rows, at any scale above 1: one pass.
            const Across& a = across(screen, j0, r.x, r.right());
            const Across& b = across(screen, j0 + 1, r.x, r.right());
            // The two weights add up to the screen's height. With 480 rows on 720, picture row 1
            // weighs both at 240: a channel of 255 over 0 gives (240 * 163200 + 153600) / 307200 =
            // 128. The largest total, 307200 * 255 + 153600, fits in 32 bits.
            const std::uint32_t wa = wy[0], wb = wy[1];
            constexpr std::uint32_t half = full_weight / 2;
            for (std::size_t i = 0; i < n; ++i) {
                if (a.colour[i] == b.colour[i] && a.colour[i] != mixed) {
                    out[i] = lut[a.colour[i]];
                    continue;
                }
                const auto sa = sums(a, i), sb = sums(b, i);
                out[i] = format.pack((wa * sa[0] + wb * sb[0] + half) / full_weight,
                                     (wa * sa[1] + wb * sb[1] + half) / full_weight,
                                     (wa * sa[2] + wb * sb[2] + half) / full_weight);
            }
            continue;
        }
        // Three or more rows, as when 480 are shown on 200 and picture row 0 weighs them 200, 200
        // and 80. The output row serves as scratch space here, holding colour numbers or `mixed`
        // until the last loop replaces them with packed pixels.
        const Across* first = &across(screen, j0, r.x, r.right());
        for (std::size_t i = 0; i < n; ++i) out[i] = first->colour[i];
        for (int j = 1; j < rows; ++j) {
            const Across& a = across(screen, j0 + j, r.x, r.right());
            for (std::size_t i = 0; i < n; ++i) {
                // Once a column is `mixed` it stays so, since a single colour never equals that
                // mark.
                if (out[i] != a.colour[i]) out[i] = mixed;
            }
        }
        bool any_mixed = false;
        for (std::size_t i = 0; i < n; ++i) {
            if (out[i] == mixed) {
                any_mixed = true;
                sum_r_[i] = sum_g_[i] = sum_b_[i] = 0;
            }
        }
        if (any_mixed) {
            for (int j = 0; j < rows; ++j) {
                // These rows are still in the ring from the pass above, so this fetches them
                // without filtering again.
                const Across& a = across(screen, j0 + j, r.x, r.right());
                const std::uint32_t w = wy[j];
                for (std::size_t i = 0; i < n; ++i) {
                    if (out[i] != mixed) continue;
                    const std::uint8_t c = a.colour[i];
                    if (c != mixed) {
                        sum_r_[i] += w * screen_width * palette[c].r;
                        sum_g_[i] += w * screen_width * palette[c].g;
                        sum_b_[i] += w * screen_width * palette[c].b;
                    } else {
                        sum_r_[i] += w * a.r[i];
                        sum_g_[i] += w * a.g[i];
                        sum_b_[i] += w * a.b[i];
                    }
                }
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            // Sums were cleared and filled only for mixed columns, so they are read only for
            // those.
            out[i] = out[i] != mixed ? lut[out[i]]
                                     : format.pack((sum_r_[i] + full_weight / 2) / full_weight,
                                                   (sum_g_[i] + full_weight / 2) / full_weight,
                                                   (sum_b_[i] + full_weight / 2) / full_weight);
        }
    }
}

} // namespace slingshot::reference
