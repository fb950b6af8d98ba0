#pragma once
// The screen as a PNG in the standard palette, and a PNG read back.

#include <string>
#include <vector>

#include "core/screen.hpp"

namespace slingshot {

// The screen as RGB bytes: with show_cursor as a window shows it, the text
// cursor drawn in; without, its pixels alone.
std::vector<unsigned char> screen_rgb(const Screen& screen, bool show_cursor);

// The screen_rgb picture as the bytes of an RGB PNG. Returns false, with the
// reason in *error, when it cannot be encoded.
bool encode_png(const Screen& screen, bool show_cursor, std::vector<unsigned char>& bytes,
                std::string* error = nullptr);

// Reads a PNG of exactly 640 x 480 pixels as RGB. Returns false, with the
// reason in *error, when it cannot.
bool read_png_rgb(const std::string& path, std::vector<unsigned char>& rgb, std::string* error = nullptr);

} // namespace slingshot
