// Compiled instead of make_font's table in a build that carries its font
// outside the program (the web page, compressed): no glyphs until
// use_packed_font is given them.
#include "core/font.hpp"

namespace slingshot::font_data {

const Glyphs& compiled() {
    static const Glyphs none{0, nullptr, nullptr};
    return none;
}

} // namespace slingshot::font_data
