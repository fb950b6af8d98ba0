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

namespace font_data {
extern const std::size_t glyph_count;
extern const char16_t glyph_codes[];
extern const std::uint8_t glyph_rows[][16];
} // namespace font_data

} // namespace slingshot
