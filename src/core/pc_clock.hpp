#pragma once
// The PC's time-of-day clock, whose ticks pace a slow run: the hosts count
// them, and the run's sound makes a slow frame last one.

#include <cstdint>

namespace slingshot {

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
