#pragma once
// The screen as the red, green and blue bytes of its pixels, for the PNG
// writer and for the page, which saves its picture through the browser.

#include <vector>

#include "core/screen.hpp"

namespace slingshot {

// The screen as RGB bytes: with show_cursor as a window shows it, the text
// cursor drawn in; without, its pixels alone.
std::vector<unsigned char> screen_rgb(const Screen& screen, bool show_cursor);

} // namespace slingshot
