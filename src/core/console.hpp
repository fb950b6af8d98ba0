#pragma once
// The keyboard and clock services the program is written against, and line
// input, which echoes on the console's screen. Drawing goes to the screen
// itself.

#include <string>
#include <string_view>

#include "core/host.hpp"
#include "core/keys.hpp"
#include "core/screen.hpp"

namespace slingshot {

class Console {
public:
    explicit Console(Host& host) : host_(host) { screen_.set_text_listener(host.text_listener()); }

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }

    // Writes the prompt, echoes what is typed and returns it when Enter is
    // pressed. Backspace takes back the last character; ESC ends the
    // program. Characters beyond the end of the row are not taken, so the
    // cursor never leaves it.
    std::string input_line(std::string_view prompt);

    // The next key pressed, or an empty string at once when there is none.
    std::string poll_key();
    // The next key pressed, waiting for one when there is none.
    std::string next_key();
    // The same, passing over the keyboard's repeats of a key held down: only
    // a new press is taken.
    std::string next_new_key();

    // Seconds since the day's tick count last began, in steps of a tick.
    float clock_seconds();

    [[noreturn]] void end_program();

    // The one place where the program waits, showing the screen first:
    // the loops that wait for a key, a clock tick or the display call this
    // between polls.
    void idle(WaitFor what) { host_.wait(screen_, keys_, what); }

private:
    Host& host_;
    Screen screen_;
    KeyQueue keys_;
};

} // namespace slingshot
