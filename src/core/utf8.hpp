#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace slingshot {

inline constexpr char32_t replacement_character = 0xFFFD;

// Decodes the code point that starts at text[pos] and moves pos past it. A
// malformed or truncated sequence yields U+FFFD and consumes one byte, so
// any byte string can be shown without reading past its end.
char32_t next_code_point(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t code_point);

} // namespace slingshot
