#include "core/screen.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#include "core/font.hpp"
#include "core/utf8.hpp"

namespace slingshot {
namespace {

// Colour numbers beyond 15 wrap round, as on the sixteen-colour hardware,
// whose four colour planes keep only the low four bits.
int palette_index(int color) { return color & 15; }

// For each glyph row byte, eight bytes of 0xFF where its bits are set,
// leftmost bit first: a cell row is then one mask and one store.
constexpr std::array<std::uint64_t, 256> row_masks = [] {
    std::array<std::uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        std::uint8_t bytes[8];
        for (int i = 0; i < 8; ++i) bytes[i] = (bits & (0x80 >> i)) ? 0xFF : 0x00;
        std::uint64_t m = 0;
        for (int i = 7; i >= 0; --i) m = (m << 8) | bytes[i]; // bytes[0] lowest: memory order on little endian
        masks[static_cast<std::size_t>(bits)] = m;
    }
    return masks;
}();
static_assert(std::endian::native == std::endian::little, "row_masks assume little-endian byte order");

// Nearest pixel, halves rounding up; anything not on the screen (NaN,
// infinities and huge values included) gives false.
bool to_pixel(double v, int limit, int& out) {
    const double r = std::floor(v + 0.5);
    if (!(r >= 0.0 && r < limit)) return false;
    out = static_cast<int>(r);
    return true;
}

} // namespace

bool on_screen(float x, float y) {
    int px, py;
    return to_pixel(x, screen_width, px) && to_pixel(y, screen_height, py);
}

Screen::Screen() { clear_screen(); }

ChangedArea Screen::take_changes() {
    const ShownCursor now = cursor_now();
    if (!(now == shown_cursor_)) {
        for (const ShownCursor& c : {shown_cursor_, now}) {
            if (c.visible) changes_.add({c.bar.x, c.bar.y, c.bar.width, c.bar.height});
        }
        shown_cursor_ = now;
    }
    ChangedArea taken = changes_;
    changes_.clear();
    return taken;
}

Screen::ShownCursor Screen::cursor_now() const {
    if (!cursor_visible_) return {};
    return {true, cursor_bar(), text_color_};
}

void Screen::shown_row(int y, int x, int width, std::uint8_t* out) const {
    const std::uint8_t* const row = pixels_.data() + static_cast<std::ptrdiff_t>(y) * screen_width;
    std::copy_n(row + x, width, out);
    if (!cursor_visible_) return;
    const CursorBar b = cursor_bar();
    if (y < b.y || y >= b.y + b.height) return;
    const int from = std::max(x, b.x), to = std::min(x + width, b.x + b.width);
    if (from < to) std::fill(out + (from - x), out + (to - x), static_cast<std::uint8_t>(text_color_));
}

void Screen::shown_rect(const PixelRect& r, std::uint8_t* out, int pitch) const {
    const std::uint8_t* from = pixels_.data() + static_cast<std::ptrdiff_t>(r.y) * screen_width + r.x;
    for (int y = 0; y < r.height; ++y) {
        std::uint8_t* to = out + static_cast<std::ptrdiff_t>(y) * pitch;
        const std::uint8_t* row = from + static_cast<std::ptrdiff_t>(y) * screen_width;
        // Most changes are a point or a text cell wide: a library call a
        // row would cost more than the copy.
        if (r.width == glyph_width) {
            std::memcpy(to, row, glyph_width);
        } else if (r.width == 1) {
            *to = *row;
        } else {
            std::memcpy(to, row, static_cast<std::size_t>(r.width));
        }
    }
    if (!cursor_visible_) return;
    const CursorBar b = cursor_bar();
    const PixelRect bar = clipped({b.x, b.y, b.width, b.height}, r);
    for (int y = bar.y; y < bar.bottom(); ++y) {
        std::fill_n(out + static_cast<std::ptrdiff_t>(y - r.y) * pitch + (bar.x - r.x), bar.width,
                    static_cast<std::uint8_t>(text_color_));
    }
}

std::uint8_t Screen::shown_pixel(int x, int y) const {
    std::uint8_t c = 0;
    shown_row(y, x, 1, &c);
    return c;
}

Pixels Screen::shown_pixels() const {
    Pixels shown(pixels_.size());
    for (int y = 0; y < screen_height; ++y) shown_row(y, 0, screen_width, shown.data() + y * screen_width);
    return shown;
}

void Screen::set_screen_mode([[maybe_unused]] int mode) {
    assert(mode == 12);
    clear_screen();
    set_text_color(color::light_grey);
}

void Screen::clear_screen() {
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    changes_.add_whole();
    row_ = 1;
    column_ = 1;
    pending_wrap_ = false;
    if (listener_) listener_->cleared();
}

void Screen::set_text_color(int color) { text_color_ = palette_index(color); }

void Screen::locate(int row, int column) {
    row_ = std::clamp(row, 1, text_rows);
    column_ = std::clamp(column, 1, text_columns);
    pending_wrap_ = false;
    if (listener_) listener_->moved();
}

void Screen::print_text(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) put_cell(next_code_point(text, pos));
    if (listener_) listener_->written(text);
}

void Screen::new_line() {
    if (listener_) listener_->line_ended();
    pending_wrap_ = false;
    column_ = 1;
    if (row_ == text_rows) {
        scroll_up();
    } else {
        ++row_;
    }
}

void Screen::erase_back() {
    if (pending_wrap_) {
        pending_wrap_ = false;
    } else if (column_ > 1) {
        --column_;
    } else {
        return;
    }
    put_cell(U' ');
    if (listener_) listener_->erased();
    // put_cell advanced the cursor; step back onto the blanked cell.
    if (pending_wrap_) {
        pending_wrap_ = false;
    } else {
        --column_;
    }
}

void Screen::put_cell(char32_t code_point) {
    if (pending_wrap_) new_line();
    const std::uint8_t* glyph = glyph_for(code_point);
    const int x0 = (column_ - 1) * glyph_width;
    const int y0 = (row_ - 1) * glyph_height;
    const std::uint64_t fg = 0x0101010101010101u * static_cast<std::uint64_t>(text_color_);
    // A cell written again as it was is no change: the frame counter
    // rewrites five cells a frame where mostly one digit changes.
    bool changed = false;
    for (int gy = 0; gy < glyph_height; ++gy) {
        const std::uint64_t row = row_masks[glyph[gy]] & fg;
        std::uint8_t* at = &pixels_[static_cast<std::size_t>((y0 + gy) * screen_width + x0)];
        std::uint64_t was;
        std::memcpy(&was, at, sizeof was);
        changed = changed || was != row;
        std::memcpy(at, &row, sizeof row);
    }
    if (changed) changes_.add({x0, y0, glyph_width, glyph_height});
    if (column_ == text_columns) {
        pending_wrap_ = true;
    } else {
        ++column_;
    }
}

void Screen::scroll_up() {
    const std::size_t row_bytes = static_cast<std::size_t>(screen_width) * glyph_height;
    std::memmove(pixels_.data(), pixels_.data() + row_bytes, pixels_.size() - row_bytes);
    std::fill(pixels_.end() - static_cast<std::ptrdiff_t>(row_bytes), pixels_.end(), std::uint8_t{0});
    changes_.add_whole();
}

void Screen::set_pixel(int x, int y, int color) {
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    std::uint8_t& pixel = pixels_[static_cast<std::size_t>(y * screen_width + x)];
    const auto c = static_cast<std::uint8_t>(palette_index(color));
    // A point drawn again where it was is no change (a slow track's next
    // point often is).
    if (pixel == c) return;
    pixel = c;
    changes_.add({x, y, 1, 1});
}

void Screen::plot_point(float x, float y, int color) {
    int px, py;
    if (!to_pixel(x, screen_width, px) || !to_pixel(y, screen_height, py)) return;
    set_pixel(px, py, color);
}

void Screen::draw_circle(float x, float y, float radius, int color) {
    // Midpoint circle round the nearest pixel: eight-fold symmetric, each
    // outline pixel drawn once per octant it belongs to.
    const double cxd = std::floor(static_cast<double>(x) + 0.5);
    const double cyd = std::floor(static_cast<double>(y) + 0.5);
    const double rd = std::floor(static_cast<double>(radius) + 0.5);
    constexpr double far = 1e6;
    if (!(std::fabs(cxd) < far && std::fabs(cyd) < far && rd >= 0.0 && rd < far)) return;
    const int cx = static_cast<int>(cxd), cy = static_cast<int>(cyd), r = static_cast<int>(rd);
    int dx = 0, dy = r, d = 1 - r;
    while (dx <= dy) {
        const int pts[8][2] = {{dx, dy}, {dy, dx}, {-dx, dy}, {-dy, dx}, {dx, -dy}, {dy, -dx}, {-dx, -dy}, {-dy, -dx}};
        for (const auto& p : pts) set_pixel(cx + p[0], cy + p[1], color);
        if (d < 0) {
            d += 2 * dx + 3;
        } else {
            d += 2 * (dx - dy) + 5;
            --dy;
        }
        ++dx;
    }
}

} // namespace slingshot
