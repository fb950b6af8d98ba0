#pragma once
// What the console needs from the machine it runs on: a window, a page or
// a test harness standing in for one, its input and a clock.

#include <cstdint>
#include <exception>

#include "core/keys.hpp"
#include "core/screen.hpp"

namespace slingshot {

// How the program came to an end. end_program() and a closed window both
// unwind to the entry point by throwing this, so that the window is shut
// down properly and a test can look at what was on the screen.
enum class EndReason { end_program, window_closed, script_ended, signalled };

struct ProgramEnded : std::exception {
    explicit ProgramEnded(EndReason why) : reason(why) {}
    const char* what() const noexcept override { return "the program ended"; }

    EndReason reason;
};

enum class WaitFor {
    key,     // until a key is in the buffer
    tick,    // until the clock's next tick is due
    refresh, // until the display can show another picture (a fast run's pace)
};

class Host {
public:
    virtual ~Host() = default;

    // Takes in the input that has arrived, without waiting.
    virtual void pump(KeyQueue& keys) = 0;

    // Shows what changed on the screen, then gives the processor back until
    // what is waited for has come, taking in input meanwhile. Input alone
    // does not end a wait for a tick or a refresh; a wait for a key returns
    // at once when one is already in the buffer. A wait may also return
    // early: callers check what they waited for and wait again.
    virtual void wait(Screen& screen, KeyQueue& keys, WaitFor what) = 0;

    // Ticks of the PC's time-of-day clock since the host started. Never
    // decreases.
    virtual std::uint64_t clock_ticks() = 0;

    // Where the text the program writes is to be told as it is written,
    // or nowhere (most hosts show only the screen's pixels).
    virtual TextListener* text_listener() { return nullptr; }
};

} // namespace slingshot
