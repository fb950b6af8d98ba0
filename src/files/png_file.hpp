#pragma once

#include <string>
#include <vector>

#include "core/screen.hpp"

namespace slingshot {

// The screen as the bytes of an RGB PNG in the standard palette. With
// show_cursor, the text cursor is drawn as the window draws it.
bool encode_png(const Screen& screen, bool show_cursor, std::vector<unsigned char>& bytes,
                std::string* error = nullptr);

// Writes that PNG as the file at path, whole or not at all. Returns false,
// with the reason in *error, when the file cannot be written.
bool write_png(const Screen& screen, const std::string& path, bool show_cursor, std::string* error = nullptr);

} // namespace slingshot

namespace slingshot {

// Reads a PNG of exactly 640 x 480 pixels as RGB. Returns false, with the
// reason in *error, when it cannot.
bool read_png_rgb(const std::string& path, std::vector<unsigned char>& rgb, std::string* error = nullptr);

// The screen as RGB bytes, the cursor drawn as the window draws it.
std::vector<unsigned char> screen_rgb(const Screen& screen, bool show_cursor);

} // namespace slingshot
