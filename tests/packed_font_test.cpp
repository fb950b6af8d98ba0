// The font as the page carries it (make_font --packed) against the font
// compiled into the program: every glyph, and the packings that are not a
// font.
#include "core/font.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> packed_font() {
    std::ifstream in(SLINGSHOT_PACKED_FONT, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PackedFont, GivesEveryGlyphOfTheCompiledFont) {
    const std::vector<std::uint8_t> bytes = packed_font();
    ASSERT_FALSE(bytes.empty()) << SLINGSHOT_PACKED_FONT;
    const slingshot::font_data::Glyphs compiled = slingshot::font_data::compiled();
    ASSERT_GT(compiled.count, 1000u);
    ASSERT_TRUE(slingshot::use_packed_font(bytes.data(), bytes.size()));
    std::size_t differing = 0;
    for (std::size_t i = 0; i < compiled.count; ++i) {
        const std::uint8_t* got = slingshot::glyph_for(compiled.codes[i]);
        if (!std::equal(got, got + 16, compiled.rows[i])) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "of " << compiled.count << " glyphs";
}

TEST(PackedFont, TakesNoBytesThatAreNotAFont) {
    const std::vector<std::uint8_t> bytes = packed_font();
    ASSERT_GT(bytes.size(), 100u);
    std::vector<std::uint8_t> shorter(bytes.begin(), bytes.end() - 1);
    std::vector<std::uint8_t> longer = bytes;
    longer.push_back(0x55);
    // The first glyph's mask with one row more or fewer than follow.
    std::vector<std::uint8_t> other_rows = bytes;
    other_rows[6 + (bytes[4] | bytes[5] << 8) * 4] ^= 0x01;
    for (const auto* wrong : {&shorter, &longer}) {
        EXPECT_FALSE(slingshot::use_packed_font(wrong->data(), wrong->size())) << wrong->size() << " bytes";
    }
    EXPECT_FALSE(slingshot::use_packed_font(other_rows.data(), other_rows.size()));
    EXPECT_FALSE(slingshot::use_packed_font(bytes.data(), 5));
    // What was taken before stays.
    EXPECT_NE(slingshot::glyph_for(U'A'), nullptr);
}

} // namespace
