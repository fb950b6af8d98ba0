#pragma once
// The 8x16 glyphs of GNU Unifont, compiled into the program.

#include <cstddef>
#include <cstdint>

namespace slingshot {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// One row a byte, top row first, most significant bit leftmost. A code point
// the font lacks gets the replacement glyph (U+FFFD).
const std::uint8_t* glyph_for(char32_t code_point);

// The page carries the font compressed, outside the program, and hands it
// over unpacked (make_font --packed) before anything is drawn. False, and
// the font left as it was, when the bytes are not a font.
bool use_packed_font(const std::uint8_t* bytes, std::size_t size);

namespace font_data {
// The glyphs: count code points in ascending order, and their rows.
struct Glyphs {
    std::size_t count;
    const char16_t* codes;
    const std::uint8_t (*rows)[16];
};
// The font compiled in by make_font; empty in a build whose font is handed
// over instead.
const Glyphs& compiled();
} // namespace font_data

} // namespace slingshot
