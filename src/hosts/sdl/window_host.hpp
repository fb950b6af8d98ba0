#pragma once
// The program's window on the desktop: it shows the screen as large as it
// fits, in black borders, takes in the keyboard, and gives the clock.
// Nothing here names SDL, which only the window's own source sees.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/host.hpp"
#include "view/scaler.hpp"

namespace slingshot {

// The window could not be opened; what() says why in one line.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What Ctrl+S asks of the program: to keep the screen as the window shows
// it. Called between frames or while the program waits, never while it
// draws; returns a line for the title bar, which shows it for a few seconds.
using SaveRequest = std::function<std::string(const Screen&)>;

// Opens the window on the desktop's display, the picture scaled by the
// rule given; throws WindowError. With a save request, Ctrl+S is the
// window's and never reaches the program.
std::unique_ptr<Host> open_window(ScaleRule rule = ScaleRule::fit, SaveRequest save = {});

// The exit status that says a signal (SIGINT, SIGTERM) ended the window's
// program, 128 + its number; 0 when none did.
int ending_status();

} // namespace slingshot
