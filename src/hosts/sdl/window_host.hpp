#pragma once
// The program's window on the desktop: it shows the screen as large as it
// fits, in black borders, takes in the keyboard, gives the clock and plays
// the run's sound.
// Nothing here names SDL, which only the window's own source sees.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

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

// The window's sound: mono, signed 16-bit samples at `rate` a second.
// F2 turns it on and off; it never reaches the program.
struct WindowSound {
    int rate = 0;    // samples a second
    bool on = false; // from the start
    // Told each time F2 turns the sound on (true) or off.
    std::function<void(bool on)> switched;
};

class WindowHost : public Host {
public:
    // Plays the samples after those handed over before, while the sound is
    // on; drops them while it is off. Never waits: samples that come faster
    // than they play are dropped once a quarter of a second is queued, so
    // that the sound keeps pace with the picture. Where there is no sound
    // device the window stays silent and says so once on standard error.
    virtual void play(std::span<const std::int16_t> samples) = 0;
    // Whether samples played now would be heard: the sound is on and has a
    // device. While not, the program need not make them.
    virtual bool sound_heard() const = 0;
};

// Told each character the user types, as it is typed, for a voice that
// echoes them.
using TypedEcho = std::function<void(std::string_view typed)>;

// Opens the window on the desktop's display, the picture scaled by the
// rule given; throws WindowError. With a save request, Ctrl+S is the
// window's and never reaches the program.
std::unique_ptr<WindowHost> open_window(ScaleRule rule = ScaleRule::fit, SaveRequest save = {},
                                        WindowSound sound = {}, TypedEcho typed = {});

// The exit status that says a signal (SIGINT, SIGTERM) ended the window's
// program, 128 + its number; 0 when none did.
int ending_status();

} // namespace slingshot
