/*
 * Finds the 16-byte bitmap of a code point by binary search in one shared, replaceable glyph
 * table. That table starts as the compiled-in font, and a packed font that passes every check
 * takes its place. Lookups that miss fall back to U+FFFD, then to the hollow box, so callers
 * always get a bitmap. The fallback and the ASCII glyphs are cached as pointers at the first
 * lookup, so a packed font has to be installed before then.
 */
#include "core/font.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <utility>
#include <vector>

namespace slingshot {
namespace {

font_data::Glyphs& glyphs() {
    static font_data::Glyphs in_use = font_data::compiled();
    return in_use;
}

const std::uint8_t* find_glyph(char32_t code_point) {
    // The codes are 16 bits wide: without this test the cast below would turn 0x10041 into 0x41
    // and find the wrong glyph.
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
    const auto read16 = [&](std::size_t at) { return static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8); };
    if (size < 6) return false;
    const std::size_t count = read16(0) | read16(2) << 16;
    const std::size_t runs = read16(4);
    const std::size_t masks = 6 + runs * 4;
    // Both tables must fit before any mask is read; the masks start after the 6-byte header and 4
    // bytes a run.
    if (count == 0 || count > 0x10000 || size < masks + count * 2) return false;
    // Each glyph's mask says which of its rows follow; the others are blank.
    std::size_t shown_rows = 0;
    for (std::size_t i = 0; i < count; ++i) shown_rows += static_cast<std::size_t>(std::popcount(read16(masks + i * 2)));
    // An exact match keeps the unpacking loop below, which has no bounds check of its own, within
    // the bytes.
    if (size != masks + count * 2 + shown_rows) return false;
    std::vector<char16_t> codes;
    codes.reserve(count);
    for (std::size_t r = 0; r < runs; ++r) {
        const std::size_t first = read16(6 + r * 4);
        const std::size_t length = read16(8 + r * 4);
        // Ascending, and within the count and the 16-bit code points.
        if (length == 0 || first + length > 0x10000 || codes.size() + length > count ||
            (!codes.empty() && first <= codes.back())) {
            return false;
        }
        // A run of first 0x20 and length 3 gives 0x20 to 0x22; the next must start at 0x23 or
        // later, since find_glyph needs ascending codes.
        for (std::size_t c = first; c < first + length; ++c) codes.push_back(static_cast<char16_t>(c));
    }
    if (codes.size() != count) return false;
    // Static because the glyph table only points into them; filled after the last check, so a
    // refusal leaves the old font intact.
    static std::vector<char16_t> kept_codes;
    static std::vector<std::array<std::uint8_t, 16>> rows;
    kept_codes = std::move(codes);
    rows.assign(count, {});
    const std::uint8_t* at = bytes + masks + count * 2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t mask = read16(masks + i * 2);
        for (int r = 0; r < 16; ++r) {
            // Bit 0 is the top row: mask 0x0005 puts the next two bytes in rows 0 and 2.
            if (mask >> r & 1) rows[i][r] = *at++;
        }
    }
    glyphs() = {count, kept_codes.data(), reinterpret_cast<const std::uint8_t(*)[16]>(rows.data())};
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
