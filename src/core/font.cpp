#include "core/font.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace slingshot {
namespace {

font_data::Glyphs& glyphs() {
    static font_data::Glyphs in_use = font_data::compiled();
    return in_use;
}

const std::uint8_t* find_glyph(char32_t code_point) {
    if (code_point > 0xFFFF) return nullptr;
    const font_data::Glyphs& g = glyphs();
    const char16_t* first = g.codes;
    const char16_t* last = first + g.count;
    const char16_t* it = std::lower_bound(first, last, static_cast<char16_t>(code_point));
    if (it == last || *it != code_point) return nullptr;
    return g.rows[it - first];
}

// Should the font ever lack U+FFFD too, a hollow box still shows that
// something was there.
constexpr std::uint8_t hollow_box[16] = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                                         0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};

const std::uint8_t* replacement_glyph() {
    static const std::uint8_t* const replacement = [] {
        const std::uint8_t* g = find_glyph(0xFFFD);
        return g ? g : hollow_box;
    }();
    return replacement;
}

} // namespace

bool use_packed_font(const std::uint8_t* bytes, std::size_t size) {
    if (size < 4) return false;
    const std::size_t count = bytes[0] | bytes[1] << 8 | static_cast<std::size_t>(bytes[2]) << 16 |
                              static_cast<std::size_t>(bytes[3]) << 24;
    if (count == 0 || count > 0x10000 || size != 4 + count * (2 + 16)) return false;
    static std::vector<char16_t> codes;
    static std::vector<std::array<std::uint8_t, 16>> rows;
    codes.resize(count);
    rows.resize(count);
    const std::uint8_t* at = bytes + 4;
    for (std::size_t i = 0; i < count; ++i, at += 2) codes[i] = static_cast<char16_t>(at[0] | at[1] << 8);
    for (std::size_t i = 0; i < count; ++i, at += 16) std::copy(at, at + 16, rows[i].begin());
    glyphs() = {count, codes.data(), reinterpret_cast<const std::uint8_t(*)[16]>(rows.data())};
    return true;
}

const std::uint8_t* glyph_for(char32_t code_point) {
    // Nearly all text is ASCII: those glyphs are looked up once.
    static const auto ascii = [] {
        std::array<const std::uint8_t*, 128> table{};
        for (char32_t c = 0; c < 128; ++c) {
            const std::uint8_t* g = find_glyph(c);
            table[c] = g ? g : replacement_glyph();
        }
        return table;
    }();
    if (code_point < 128) return ascii[code_point];
    if (const std::uint8_t* g = find_glyph(code_point)) return g;
    return replacement_glyph();
}

} // namespace slingshot
