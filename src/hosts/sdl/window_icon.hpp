#pragma once
// The program's icon (data/icons/128x128/slingshot.png), compiled in: what
// the window gives the desktop for its title bar and task bar.

#include <cstdint>

namespace slingshot {

extern const int window_icon_width;
extern const int window_icon_height;
// Row after row, each pixel 0xAARRGGBB with straight alpha.
extern const std::uint32_t window_icon_argb[];

} // namespace slingshot
