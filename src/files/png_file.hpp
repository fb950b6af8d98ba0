#pragma once
// The screen as a PNG in the standard palette, and a PNG read back.

#include <string>
#include <vector>

#include "core/screen.hpp"
#include "files/screen_pixels.hpp"

namespace slingshot {

// The screen_rgb picture as the bytes of an RGB PNG. Returns false, with the
// reason in *error, when it cannot be encoded.
bool encode_png(const Screen& screen, bool show_cursor, std::vector<unsigned char>& bytes,
                std::string* error = nullptr);

// A picture of width x height pixels, red, green and blue bytes row after
// row, as the bytes of an RGB PNG.
bool encode_rgb_png(int width, int height, const std::vector<unsigned char>& rgb, std::vector<unsigned char>& bytes,
                    std::string* error = nullptr);

// Reads a PNG of exactly 640 x 480 pixels as RGB. Returns false, with the
// reason in *error, when it cannot.
bool read_png_rgb(const std::string& path, std::vector<unsigned char>& rgb, std::string* error = nullptr);

} // namespace slingshot
