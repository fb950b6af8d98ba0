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

// The PC's clock ticks each time its timer, counting at 1,193,180 Hz, has
// counted 65,536: about 18.2 times a second.
inline constexpr std::uint64_t timer_hz = 1'193'180;
inline constexpr std::uint64_t timer_counts_per_tick = 65'536;
inline constexpr double seconds_per_tick = static_cast<double>(timer_counts_per_tick) / timer_hz;
// The PC's count of ticks since midnight goes back to 0 after this many, a
// day of them.
inline constexpr std::uint64_t ticks_per_day = 0x1800B0;

// The ticks that have passed after ms milliseconds.
constexpr std::uint64_t ticks_after_ms(std::uint64_t ms) { return ms * timer_hz / (timer_counts_per_tick * 1000); }
// The first whole millisecond at which tick number `tick` has passed.
constexpr std::uint64_t ms_of_tick(std::uint64_t tick) {
    return (tick * timer_counts_per_tick * 1000 + timer_hz - 1) / timer_hz;
}
static_assert(ticks_after_ms(ms_of_tick(1)) == 1 && ticks_after_ms(ms_of_tick(1) - 1) == 0);
static_assert(ticks_after_ms(ms_of_tick(100'000)) == 100'000 && ticks_after_ms(ms_of_tick(100'000) - 1) == 99'999);

} // namespace slingshot
