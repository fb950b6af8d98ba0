#include "view/scaler.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace slingshot {

namespace {
// A blend's weights add up to the screen's width times its height.
constexpr std::uint32_t full_weight = static_cast<std::uint32_t>(screen_width) * screen_height;
} // namespace

// The whole rule takes the largest whole-number scale that fits; below scale 1, or under another
// rule, the picture fills the tighter direction. A 1000 x 1000 window gives 640 x 480 at (180,
// 260) by the whole rule and 1000 x 750 at (0, 125) otherwise. Negative sizes count as 0.
WindowLayout layout_in(int width, int height, ScaleRule rule) {
    WindowLayout l;
    l.width = std::max(0, width);
    l.height = std::max(0, height);
    const int whole = std::min(l.width / screen_width, l.height / screen_height);
    int w = 0, h = 0;
    if (rule == ScaleRule::whole && whole >= 1) {
        w = screen_width * whole;
        h = screen_height * whole;
    } else if (static_cast<long long>(l.width) * screen_height <= static_cast<long long>(l.height) * screen_width) {
        w = l.width;
        h = static_cast<int>(static_cast<long long>(l.width) * screen_height / screen_width);
    } else {
        h = l.height;
        w = static_cast<int>(static_cast<long long>(l.height) * screen_width / screen_height);
    }
    // In a very thin window one side can round down to 0; the picture then keeps the value
    // WindowLayout starts with.
    if (w > 0 && h > 0) l.picture = {(l.width - w) / 2, (l.height - h) / 2, w, h};
    return l;
}

// Lays both grids over a common length of picture * screen units, so that overlaps are exact
// integers, and the weights of one picture pixel add up to screen. With 960 over 640, pixel 0
// takes 640 from screen pixel 0, pixel 1 takes 320 from each of 0 and 1, and pixel 2 takes 640
// from 1.
Scaler::Axis::Axis(int picture, int screen) {
    const auto n = static_cast<std::size_t>(std::max(0, picture));
    first.resize(n);
    count.resize(n);
    at.resize(n);
    // Picture pixel d spans [d * screen, (d + 1) * screen); screen pixel i
    // spans [i * picture, (i + 1) * picture).
    for (int d = 0; d < picture; ++d) {
        const long long lo = static_cast<long long>(d) * screen, hi = lo + screen;
        // hi is exclusive, so the last screen pixel is found from hi - 1; a pixel ending exactly
        // on a boundary would otherwise gain a neighbour of weight 0.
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

Scaler::Near Scaler::near_of(const Axis& axis, int screen) {
    Near n;
    if (axis.most > 2) return n;
    for (int d = 0; d < axis.size(); ++d) {
        const auto k = static_cast<std::size_t>(d);
        const int i = axis.first[k];
        const bool two = axis.count[k] == 2;
        n.first.push_back(static_cast<std::uint16_t>(i));
        n.second.push_back(static_cast<std::uint16_t>(two ? i + 1 : i));
        n.weight.push_back(two ? axis.weights[static_cast<std::size_t>(axis.at[k])] : static_cast<std::uint16_t>(screen));
    }
    return n;
}

// x_ and y_ have to be declared before the members built from them, since C++ initialises in
// declaration order. near_ holds for some reductions too: at half size, 320 over 640, a picture
// pixel covers exactly two screen pixels. rows_ gets one slot for each screen row that a picture
// pixel can cover at most.
Scaler::Scaler(int picture_width, int picture_height)
    : x_(picture_width, screen_width), y_(picture_height, screen_height), near_x_(near_of(x_, screen_width)),
      near_y_(near_of(y_, screen_height)), near_(x_.most <= 2 && y_.most <= 2),
      rows_(static_cast<std::size_t>(y_.most)), line_(screen_width) {}

namespace {
// The picture pixels, of `picture` along an axis of `screen`, that reach
// into screen pixels [from, to).
std::pair<int, int> span(int from, int to, int picture, int screen) {
    const long long lo = static_cast<long long>(from) * picture / screen;
    const long long hi = (static_cast<long long>(to) * picture + screen - 1) / screen;
    return {static_cast<int>(lo), static_cast<int>(hi)};
}
} // namespace

PixelRect Scaler::picture_rect(const PixelRect& rect) const {
    const PixelRect r = clipped(rect, {0, 0, screen_width, screen_height});
    if (r.empty() || x_.size() == 0 || y_.size() == 0) return {};
    const auto [x0, x1] = span(r.x, r.right(), x_.size(), screen_width);
    const auto [y0, y1] = span(r.y, r.bottom(), y_.size(), screen_height);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Blends one screen row across for the picture columns from `from` up to `to`, and keeps it in the
// slot row % y_.most. Up to y_.most neighbouring rows fall into different slots, so those of one
// picture pixel can be held together. A slot is recognised by its row alone: screen and columns
// must stay the same until draw_any clears the slots.
const Scaler::Across& Scaler::across(const Screen& screen, int row, int from, int to) {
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
    // line_ begins at screen column i_from, not at 0, hence the shift in the loop below.
    screen.shown_row(row, i_from, i_to - i_from, line_.data());
    for (int d = from; d < to; ++d) {
        const auto k = static_cast<std::size_t>(d);
        const auto j = static_cast<std::size_t>(d - from);
        const std::uint8_t* colours = line_.data() + (x_.first[k] - i_from);
        const int count = x_.count[k];
        const std::uint8_t c = colours[0] & 15;
        bool one = true;
        for (int i = 1; i < count && one; ++i) one = (colours[i] & 15) == c;
        if (one) {
            // The sums are not written here, so r, g and b may be read only where colour is mixed.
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
        // Left undivided, at most 640 * 255 = 163,200, so that rounding happens once, after the
        // rows are weighted too.
        a.r[j] = r;
        a.g[j] = g;
        a.b[j] = b;
    }
    return a;
}

namespace {
// A rectangle at most this many picture pixels across, a point's or a
// line's, is drawn by draw_narrow.
constexpr int narrow_most = 4;
} // namespace

void Scaler::draw(const Screen& screen, const PixelRect& rect, const PixelFormat32& format, const Surface32& to) {
    const PixelRect r = clipped(rect, {0, 0, std::min(width(), to.width), std::min(height(), to.height)});
    if (r.empty()) return;
    if (!(format == lut_format_)) {
        for (std::size_t c = 0; c < lut_.size(); ++c) lut_[c] = format.pack(palette[c].r, palette[c].g, palette[c].b);
        lut_format_ = format;
        blends_.fill({});
        for (Remembered& m : remembered_) m.where = 0;
    }
    if (near_ && r.width <= narrow_most && !cursor_meets(screen, r)) {
        draw_narrow(screen, r, to);
    } else if (near_) {
        draw_cells(screen, r, to);
    } else {
        draw_any(screen, r, format, to);
    }
}

namespace {
// A blend of four screen pixels' colours: a0 a1 over b0 b1, weighted wa
// and the rest of the screen's height down, w0 and the rest of its width
// across, rounded. (Two across alone are the same with wa the whole height.)
std::uint32_t blend4(const PixelFormat32& format, unsigned a0, unsigned a1, unsigned b0, unsigned b1,
                     std::uint32_t wa, std::uint32_t w0) {
    constexpr std::uint32_t half = full_weight / 2;
    const std::uint32_t wb = screen_height - wa, w1 = screen_width - w0;
    const std::uint32_t w00 = wa * w0, w01 = wa * w1, w10 = wb * w0, w11 = wb * w1;
    const Rgb &p00 = palette[a0], &p01 = palette[a1], &p10 = palette[b0], &p11 = palette[b1];
    return format.pack((w00 * p00.r + w01 * p01.r + w10 * p10.r + w11 * p11.r + half) / full_weight,
                       (w00 * p00.g + w01 * p01.g + w10 * p10.g + w11 * p11.g + half) / full_weight,
                       (w00 * p00.b + w01 * p01.b + w10 * p10.b + w11 * p11.b + half) / full_weight);
}
// From this many picture pixels across, a row between two screen rows
// that differ starts from the row across one of them.
constexpr std::size_t wide_from = 32;
// A rectangle that reads this many screen columns or fewer has its rows
// compared as one word each, and remembered when it is narrower than
// wide_from (see draw_near).
constexpr int few_columns = 16;
} // namespace

std::uint32_t Scaler::blend(unsigned colours, std::uint32_t wa, std::uint32_t w0) {
    // The same few blends recur (a line's edge at the same place in the
    // pixel, on black): each is kept, by its colours and weights. Looking
    // one up is the common case and stays inline; making one is not.
    const std::uint64_t key = (std::uint64_t{1} << 63) | colours | std::uint64_t{wa} << 16 | std::uint64_t{w0} << 32;
    const auto k = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> (64 - blend_bits));
    if (blends_[k].key == key) return blends_[k].pixel;
    return made_blend(k, key);
}

std::uint32_t Scaler::made_blend(std::size_t k, std::uint64_t key) {
    const auto part = [key](int shift, int bits) {
        return static_cast<unsigned>(key >> shift) & ((1u << bits) - 1);
    };
    blends_[k] = {key, blend4(lut_format_, part(0, 4), part(4, 4), part(8, 4), part(12, 4), part(16, 16), part(32, 16))};
    return blends_[k].pixel;
}

[[gnu::always_inline]] inline std::uint32_t Scaler::pixel_of(unsigned colours, std::uint32_t wa, std::uint32_t w0) {
    return colours == (colours & 15u) * 0x1111u ? lut_[colours & 15u] : blend(colours, wa, w0);
}

[[gnu::always_inline]] inline std::uint32_t Scaler::across_pixel(const std::uint8_t* a, const std::uint16_t* xf, const std::uint16_t* xs,
                                   const std::uint16_t* xw, std::size_t d) {
    const unsigned c0 = a[xf[d]] & 15u, c1 = a[xs[d]] & 15u;
    return c0 == c1 ? lut_[c0] : blend((c0 | c1 << 4) * 0x101u, screen_height, xw[d]);
}

// Inline always (as across_pixel above and next_difference below): called
// for a few pixels a row, a call costs as much as they do.
[[gnu::always_inline]] inline void Scaler::draw_across(const std::uint8_t* a, int x, std::size_t n, std::uint32_t* out) {
    const std::uint16_t* const xf = near_x_.first.data() + x;
    if (x_.most == 1) {
        // A whole-number scale across: each picture pixel one screen pixel's.
        for (std::size_t i = 0; i < n; ++i) out[i] = lut_[a[xf[i]] & 15u];
        return;
    }
    const std::uint16_t* const xs = near_x_.second.data() + x;
    const std::uint16_t* const xw = near_x_.weight.data() + x;
    for (std::size_t i = 0; i < n; ++i) out[i] = across_pixel(a, xf, xs, xw, i);
}

namespace {
// The first screen column from i on, before end, where rows a and b show
// different colours; end where there is none. Eight columns are compared
// at a time: most of two neighbouring rows is alike.
[[gnu::always_inline]] inline int next_difference(const std::uint8_t* a, const std::uint8_t* b, int i, int end) {
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t colours = 0x0F0F0F0F0F0F0F0Fu;
        for (; i + 8 <= end; i += 8) {
            std::uint64_t wa = 0, wb = 0;
            std::memcpy(&wa, a + i, 8);
            std::memcpy(&wb, b + i, 8);
            if (const std::uint64_t d = (wa ^ wb) & colours; d != 0) return i + std::countr_zero(d) / 8;
        }
    }
    for (; i < end; ++i) {
        if (((a[i] ^ b[i]) & 15u) != 0) return i;
    }
    return end;
}
} // namespace

void Scaler::draw_cells(const Screen& screen, const PixelRect& r, const Surface32& to) {
    // A rectangle of two text cells (a number's last two digits) reads too
    // many columns for its rows to be remembered; its halves do not, and
    // the right one is the rectangle of that cell alone, whose rows are.
    const int i_from = near_x_.first[static_cast<std::size_t>(r.x)];
    const int i_to = near_x_.second[static_cast<std::size_t>(r.right() - 1)] + 1;
    const int columns = i_to - i_from;
    const bool remembered = columns <= few_columns && r.width < static_cast<int>(wide_from);
    if (x_.most > 1 && !remembered && columns <= 2 * few_columns + 2 && r.width < 2 * static_cast<int>(wide_from)) {
        const int cell = (i_from + i_to + glyph_width) / 2 / glyph_width * glyph_width;
        const int split = span(cell, cell + 1, width(), screen_width).first;
        if (split > r.x && split < r.right()) {
            draw_near(screen, {r.x, r.y, split - r.x, r.height}, to);
            draw_near(screen, {split, r.y, r.right() - split, r.height}, to);
            return;
        }
    }
    draw_near(screen, r, to);
}

bool Scaler::cursor_meets(const Screen& screen, const PixelRect& r) const {
    if (!screen.cursor_visible()) return false;
    const Screen::CursorBar b = screen.cursor_bar();
    const auto [y0, y1] = span(b.y, b.y + b.height, height(), screen_height);
    return y0 < r.bottom() && r.y < y1;
}

void Scaler::draw_near(const Screen& screen, const PixelRect& r, const Surface32& to) {
    // Every picture pixel is the weighted sum over the (up to) four screen
    // pixels it covers, of weight times colour, rounded to the nearest whole
    // colour; where all it covers are one colour, that colour exactly, from
    // the table. Most of the picture is such pixels.
    const std::uint8_t* const pixels = screen.pixels().data();
    // The rows of the cursor's bar, when it shows, are read as shown.
    int bar_from = screen_height, bar_to = screen_height;
    if (screen.cursor_visible()) {
        const Screen::CursorBar b = screen.cursor_bar();
        bar_from = b.y;
        bar_to = b.y + b.height;
    }
    const auto row = [&](int j, std::uint8_t* line) -> const std::uint8_t* {
        if (j >= bar_from && j < bar_to) {
            screen.shown_row(j, 0, screen_width, line);
            return line;
        }
        return pixels + static_cast<std::ptrdiff_t>(j) * screen_width;
    };
    const std::uint16_t* const xf = near_x_.first.data();
    const std::uint16_t* const xs = near_x_.second.data();
    const std::uint16_t* const xw = near_x_.weight.data();
    const auto from = static_cast<std::size_t>(r.x), n = static_cast<std::size_t>(r.width), to_x = from + n;
    const int i_from = xf[from], i_to = xs[to_x - 1] + 1; // the screen columns read
    // Whether two screen rows show the same colours in the columns read.
    // Most rectangles read a few columns (a point, a line, a text cell):
    // for those, the colours' bits of the columns read make one word, the
    // row's `key`: two words of eight bytes that stay inside the row, the
    // second's colours moved into the first's free bits.
    const bool few = std::endian::native == std::endian::little && i_to - i_from <= few_columns;
    const int word_at = std::min(i_from, screen_width - 16);
    // The colours' bits of the columns read that fall in the word at byte
    // `at` (0 or 8) of those 16.
    const auto colour_bits = [&](int at) {
        std::uint64_t m = 0;
        for (int i = std::max(i_from - word_at - at, 0); i < std::min(i_to - word_at - at, 8); ++i) {
            m |= std::uint64_t{0x0F} << 8 * i;
        }
        return m;
    };
    const std::uint64_t low_columns = few ? colour_bits(0) : 0, high_columns = few ? colour_bits(8) : 0;
    // Lines and points read eight columns or fewer: the first word alone.
    const bool one_word = high_columns == 0;
    const auto key = [&](const std::uint8_t* s) {
        if (!few) return std::uint64_t{0};
        std::uint64_t low = 0, high = 0;
        std::memcpy(&low, s + word_at, 8);
        if (one_word) return low & low_columns;
        std::memcpy(&high, s + word_at + 8, 8);
        return (low & low_columns) | (high & high_columns) << 4;
    };
    // Each row's key is worked out once: rows s and t, of keys ks and kt.
    const auto alike = [&](const std::uint8_t* s, std::uint64_t ks, const std::uint8_t* t, std::uint64_t kt) {
        return few ? ks == kt : next_difference(s, t, i_from, i_to) == i_to;
    };
    // The picture row last drawn across one screen row alone, and that
    // screen row: a row whose screen rows show the same colours in the
    // columns read is a copy of it (a track's or a line's rows, rows of
    // black).
    const std::uint32_t* kept = nullptr;
    const std::uint8_t* kept_from = nullptr;
    std::uint64_t kept_key = 0;
    int kept_row = -1;
    const auto shows_kept = [&](const std::uint8_t* s, std::uint64_t ks, int j) {
        return kept != nullptr && (j == kept_row || alike(s, ks, kept_from, kept_key));
    };
    const auto keep = [&](const std::uint8_t* s, std::uint64_t ks, int j, const std::uint32_t* out) {
        // A row read as shown is in a line that the next rows reuse.
        if (s == line_a_.data() || s == line_b_.data()) {
            std::copy_n(s, screen_width, kept_line_.data());
            s = kept_line_.data();
        }
        kept = out;
        kept_from = s;
        kept_key = ks;
        kept_row = j;
    };
    // Rectangles a few pixels wide copy their rows pixel by pixel: a
    // library call costs more than the copy.
    const auto copy = [n](const std::uint32_t* row, std::uint32_t* out) {
        if (n > 8) {
            std::copy_n(row, n, out);
            return;
        }
        for (std::size_t i = 0; i < n; ++i) out[i] = row[i];
    };
    // The picture columns that take a screen column where rows s and t
    // differ, drawn again by pixel(d).
    const auto redo = [&](const std::uint8_t* s, const std::uint8_t* t, std::uint32_t* out, const auto& pixel) {
        for (int i = i_from; (i = next_difference(s, t, i, i_to)) < i_to; ++i) {
            const auto [d_from, d_to] = span(i, i + 1, width(), screen_width);
            const std::size_t d_end = std::min(static_cast<std::size_t>(d_to), to_x);
            for (std::size_t d = std::max(static_cast<std::size_t>(d_from), from); d < d_end; ++d) out[d - from] = pixel(d);
        }
    };
    // A wide row across screen row s is the kept row with only the columns
    // where their screen rows differ drawn again: most of a screen row is
    // as the row above it.
    const auto across_from_kept = [&](const std::uint8_t* s, std::uint32_t* out) {
        copy(kept, out);
        redo(s, kept_from, out, [&](std::size_t d) { return across_pixel(s, xf, xs, xw, d); });
    };
    // Read once: the pixels written could, for all the compiler knows, be
    // the tables or the rectangle.
    const std::uint16_t* const yf = near_y_.first.data();
    const std::uint16_t* const ys = near_y_.second.data();
    const std::uint16_t* const yw = near_y_.weight.data();
    const int x = r.x, bottom = r.bottom();
    const std::ptrdiff_t pitch = to.pitch;
    std::uint32_t* out = to.pixels + static_cast<std::ptrdiff_t>(r.y) * pitch + x;
    // The rows of a rectangle that reads few columns and is narrow are
    // remembered, by their screen rows' keys, the weight down and where the
    // rectangle is: a text cell's rows recur (the frame counter's digits
    // come back to the same places), and such a row drawn before is a copy.
    // Not at a whole-number scale across: there a row costs less to draw
    // than to look up.
    const bool remember = few && x_.most > 1 && n >= 8 && n < wide_from;
    const std::uint64_t where = std::uint64_t{1} << 63 | std::uint64_t{from} | std::uint64_t{n} << 24;
    const auto remembered = [&](std::uint64_t ka, std::uint64_t kb, std::uint32_t wa, std::uint32_t* out,
                                const auto& draw) {
        const std::uint64_t w = where | std::uint64_t{wa} << 32;
        const std::uint64_t h = ka * 0x9E3779B97F4A7C15u ^ kb * 0xC2B2AE3D27D4EB4Fu ^ w * 0x165667B19E3779F9u;
        const auto set = static_cast<std::size_t>(h >> (64 - remembered_bits)) & ~std::size_t{1};
        Remembered* const ways = remembered_.data() + set;
        for (int i = 0; i < 2; ++i) {
            if (ways[i].a == ka && ways[i].b == kb && ways[i].where == w) {
                copy(ways[i].pixels.data(), out);
                ways[0].older = i != 0;
                return;
            }
        }
        draw(out);
        Remembered& m = ways[ways[0].older ? 0 : 1];
        ways[0].older = &m != ways;
        m.a = ka;
        m.b = kb;
        m.where = w;
        copy(out, m.pixels.data());
    };
    // A row across screen row a alone. Inline always: GCC made it a call,
    // whose saving and restoring cost a frame some 4 % of its instructions.
    const auto across_row = [&](const std::uint8_t* a, std::uint64_t ka, std::uint32_t* out) __attribute__((always_inline)) {
        if (n >= wide_from && kept != nullptr) {
            across_from_kept(a, out);
        } else if (remember) {
            remembered(ka, ka, screen_height, out, [&](std::uint32_t* o) { draw_across(a, x, n, o); });
        } else {
            draw_across(a, x, n, out);
        }
    };
    for (int e = r.y; e < bottom; ++e, out += pitch) {
        const auto k = static_cast<std::size_t>(e);
        const int j0 = yf[k], j1 = ys[k];
        const std::uint8_t* a = row(j0, line_a_.data());
        const std::uint64_t ka = key(a);
        if (j0 == j1) {
            if (shows_kept(a, ka, j0)) {
                copy(kept, out);
            } else {
                across_row(a, ka, out);
                keep(a, ka, j0, out);
            }
            continue;
        }
        // A row between two screen rows. Where they show the same colours,
        // it is the row across either alone (its weights down add up to
        // one): wide rows start from that and blend only the picture
        // columns that take a screen column where the rows differ.
        const std::uint8_t* b = row(j1, line_b_.data());
        const std::uint64_t kb = key(b);
        const bool same = alike(a, ka, b, kb);
        if (same || n >= wide_from) {
            if (shows_kept(a, ka, j0) || shows_kept(b, kb, j1)) {
                copy(kept, out);
            } else {
                across_row(a, ka, out);
                if (same) keep(a, ka, j0, out);
            }
            if (same) continue;
        }
        // Each screen column's two colours, a's and b's a byte apart, so
        // that a picture pixel's four are two look-ups.
        std::uint16_t* const down = down_.data();
        const auto gather = [&] {
            for (int i = i_from; i < i_to; ++i) down[i] = static_cast<std::uint16_t>((a[i] & 15u) | (b[i] & 15u) << 8);
        };
        const std::uint32_t wa = yw[k];
        const auto pixel = [&](std::size_t d) {
            return pixel_of(down[xf[d]] | static_cast<unsigned>(down[xs[d]]) << 4, wa, xw[d]);
        };
        const auto between = [&](std::uint32_t* o) {
            gather();
            for (std::size_t d = from; d < to_x; ++d) o[d - from] = pixel(d);
        };
        if (remember) {
            remembered(ka, kb, wa, out, between);
        } else if (n < wide_from) {
            between(out);
        } else {
            gather();
            redo(a, b, out, pixel);
        }
    }
}

void Scaler::draw_narrow(const Screen& screen, const PixelRect& r, const Surface32& to) {
    // Each row's pixels straight from the screen pixels they cover, kept
    // in registers while the next row's screen rows show the same colours
    // in the columns read: a line's rows are mostly alike. The bookkeeping
    // of draw_near (rows kept and compared, the cursor's rows) cost a point
    // more than its pixels.
    const std::uint16_t* const xf = near_x_.first.data() + r.x;
    const std::uint16_t* const xs = near_x_.second.data() + r.x;
    const std::uint16_t* const xw = near_x_.weight.data() + r.x;
    const std::uint16_t* const yf = near_y_.first.data();
    const std::uint16_t* const ys = near_y_.second.data();
    const std::uint16_t* const yw = near_y_.weight.data();
    const int n = r.width, i_from = xf[0], i_to = xs[n - 1] + 1;
    const std::uint8_t* const pixels = screen.pixels().data();
    // The colours of the columns read, as one word's bits.
    const int word_at = std::min(i_from, screen_width - 8);
    std::uint64_t mask = 0;
    for (int i = i_from; i < i_to; ++i) mask |= std::uint64_t{0x0F} << 8 * (i - word_at);
    std::uint32_t p0 = 0, p1 = 0, p2 = 0, p3 = 0;
    std::uint64_t last_key = ~std::uint64_t{0};
    const std::ptrdiff_t pitch = to.pitch;
    std::uint32_t* out = to.pixels + static_cast<std::ptrdiff_t>(r.y) * pitch + r.x;
    for (int e = r.y, bottom = r.bottom(); e < bottom; ++e, out += pitch) {
        const auto k = static_cast<std::size_t>(e);
        const std::uint8_t* const a = pixels + static_cast<std::ptrdiff_t>(yf[k]) * screen_width;
        const std::uint8_t* const b = pixels + static_cast<std::ptrdiff_t>(ys[k]) * screen_width;
        std::uint64_t ka = 0, kb = 0;
        std::memcpy(&ka, a + word_at, 8);
        std::memcpy(&kb, b + word_at, 8);
        ka &= mask;
        kb &= mask;
        // Two rows whose screen rows show the same colours are alike. (The
        // weight down need not be compared: screen rows that differ have
        // one picture row between them.)
        const std::uint64_t both = ka | kb << 4;
        if (both != last_key) {
            last_key = both;
            const auto pixel = [&](int d) {
                const unsigned colours = (a[xf[d]] & 15u) | (a[xs[d]] & 15u) << 4 | (b[xf[d]] & 15u) << 8 |
                                         (b[xs[d]] & 15u) << 12;
                return pixel_of(colours, yw[k], xw[d]);
            };
            p0 = pixel(0);
            if (n > 1) p1 = pixel(1);
            if (n > 2) p2 = pixel(2);
            if (n > 3) p3 = pixel(3);
        }
        out[0] = p0;
        if (n > 1) out[1] = p1;
        if (n > 2) out[2] = p2;
        if (n > 3) out[3] = p3;
    }
}

// Draws in two stages: across() sums the colours along a screen row, then the rows that a picture
// pixel covers are weighted down and rounded. A screen row that reaches into two picture rows is
// taken from its slot the second time.
void Scaler::draw_any(const Screen& screen, const PixelRect& r, const PixelFormat32& format, const Surface32& to) {
    const std::array<std::uint32_t, 16>& lut = lut_;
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
            // A single row carries the full height, so its weight cancels out and dividing by the
            // width is enough.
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
            // The weights across add up to screen_width, so this product is the sum that across()
            // would have made for a plain column.
            return std::array<std::uint32_t, 3>{screen_width * std::uint32_t{palette[c].r},
                                                screen_width * std::uint32_t{palette[c].g},
                                                screen_width * std::uint32_t{palette[c].b}};
        };
        if (rows == 2) {
            // Most such rows, at any scale above 1: one pass.
            const Across& a = across(screen, j0, r.x, r.right());
            // Two rows here mean at least two slots, and neighbours use different ones, so
            // fetching this row leaves a intact.
            const Across& b = across(screen, j0 + 1, r.x, r.right());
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
        const Across* first = &across(screen, j0, r.x, r.right());
        // The output row serves as scratch: until the last loop it holds palette indices or the
        // mixed mark, not pixels.
        for (std::size_t i = 0; i < n; ++i) out[i] = first->colour[i];
        for (int j = 1; j < rows; ++j) {
            const Across& a = across(screen, j0 + j, r.x, r.right());
            for (std::size_t i = 0; i < n; ++i) {
                // Once mixed, a column stays so: a plain colour differs from the mark, and another
                // mixed one leaves it alone.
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
                // The rows are still in their slots from the pass above, so this returns them
                // without blending again.
                const Across& a = across(screen, j0 + j, r.x, r.right());
                const std::uint32_t w = wy[j];
                for (std::size_t i = 0; i < n; ++i) {
                    if (out[i] != mixed) continue;
                    const std::uint8_t c = a.colour[i];
                    if (c != mixed) {
                        // The weights down add up to 480, so a sum reaches at most 480 * 640 * 255
                        // = 78,336,000 and fits in 32 bits.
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
            out[i] = out[i] != mixed ? lut[out[i]]
                                     : format.pack((sum_r_[i] + full_weight / 2) / full_weight,
                                                   (sum_g_[i] + full_weight / 2) / full_weight,
                                                   (sum_b_[i] + full_weight / 2) / full_weight);
        }
    }
}

} // namespace slingshot
