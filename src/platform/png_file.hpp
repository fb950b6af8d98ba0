#pragma once

#include <string>

#include "platform/screen.hpp"

namespace slingshot {

// Writes the screen as an RGB PNG in the standard palette. With
// show_cursor, the text cursor is drawn as the window draws it. Returns
// false, with the reason in *error, when the file cannot be written.
bool write_png(const Screen& screen, const std::string& path, bool show_cursor, std::string* error = nullptr);

} // namespace slingshot
