#pragma once
// What the console needs from the machine it runs on: a window (or a test
// harness standing in for one), its input and a clock.

#include <cstdint>

#include "platform/keys.hpp"
#include "platform/screen.hpp"

namespace slingshot {

// How the program came to an end. end_program() and a closed window both
// unwind to the entry point by throwing this, so that the window is shut
// down properly and a test can look at what was on the screen.
enum class EndReason { end_program, window_closed, script_ended };

struct ProgramEnded {
    EndReason reason;
};

enum class WaitFor { key, tick };

class Host {
public:
    virtual ~Host() = default;

    // Takes in the input that has arrived, without waiting. Shows the
    // screen when it changed, at most once per display refresh.
    virtual void pump(const Screen& screen, KeyQueue& keys) = 0;

    // Shows the screen if it changed, then gives the processor back until
    // input arrives (or, waiting for a tick, until the next clock tick is
    // due) and takes that input in.
    virtual void wait(const Screen& screen, KeyQueue& keys, WaitFor what) = 0;

    // Ticks of the PC's time-of-day clock, 65536 / 1193180 s each, since the
    // host started. Never decreases.
    virtual std::uint64_t clock_ticks() = 0;
};

inline constexpr double seconds_per_tick = 65536.0 / 1193180.0;

} // namespace slingshot
