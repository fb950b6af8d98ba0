#pragma once
// The program's window on the desktop: it shows the screen as large as it
// fits, in black borders, takes in the keyboard, and gives the clock.
// Nothing here names SDL, which only the window's own source sees.

#include <memory>
#include <stdexcept>

#include "core/host.hpp"
#include "view/scaler.hpp"

namespace slingshot {

// The window could not be opened; what() says why in one line.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens the window on the desktop's display, the picture scaled by the
// rule given; throws WindowError.
std::unique_ptr<Host> open_window(ScaleRule rule = ScaleRule::fit);

// The signal (SIGINT, SIGTERM) that ended the window's program, 0 when none
// did. The program's exit status is then 128 + its number.
int ending_signal();

} // namespace slingshot
