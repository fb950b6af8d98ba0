#include "core/font.hpp"

#include <algorithm>
#include <array>

namespace slingshot {
namespace {

const std::uint8_t* find_glyph(char32_t code_point) {
    if (code_point > 0xFFFF) return nullptr;
    const char16_t* first = font_data::glyph_codes;
    const char16_t* last = first + font_data::glyph_count;
    const char16_t* it = std::lower_bound(first, last, static_cast<char16_t>(code_point));
    if (it == last || *it != code_point) return nullptr;
    return font_data::glyph_rows[it - first];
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
