#pragma once
// A host without a window, for tests and tools: keys come from a script, the
// clock moves only when the program waits for it, and the screen is read
// straight from the console.

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>

#include "core/host.hpp"

namespace slingshot {

// The program kept asking for input or the time without ever waiting: on a
// real host that is a core kept busy, and here it would never end.
struct BusyLoop : std::logic_error {
    using std::logic_error::logic_error;
};

class HeadlessHost : public Host {
public:
    // A key pressed when the program next waits for a key: each wait for a
    // key takes the next one. Once they are used up, a wait for a key ends
    // the program (EndReason::script_ended).
    void type(std::string key) { on_wait_.push_back(std::move(key)); }
    void type_each(std::initializer_list<std::string> keys) {
        for (const auto& k : keys) type(k);
    }
    // A key pressed ahead of time: it is in the keyboard buffer at the next
    // poll, whatever the program is doing. A repeat is what the keyboard
    // sends while a key is held down.
    void type_ahead(std::string key, Press press = Press::first) { ahead_.push_back({std::move(key), press}); }

    // Called whenever the program takes in input, before any key is
    // delivered; a test can type or close the window from here.
    std::function<void(HeadlessHost&)> on_input;
    // Called at every wait once the changes are shown, before input is
    // taken; shown() is then what a window would show.
    std::function<void(HeadlessHost&)> on_show;

    // The window is closed: the next time the program takes in input it ends.
    void close_window() { closed_ = true; }

    void advance_clock(std::uint64_t ticks) { ticks_ += ticks; }

    // A window's wait also wakes for events that are none of the program's
    // business (a mouse move, a redraw), before the tick is due or a key is
    // pressed. Here every wait for a tick or a key returns this many times
    // with nothing come, for each time it brings what was waited for, so a
    // caller that does not check and wait again is caught.
    int early_wakeups = 1;

    // A program that polls the keyboard or reads the clock this many times
    // in a row without waiting is in a busy loop: BusyLoop is thrown.
    std::uint64_t busy_poll_limit = 100'000;

    // Counts of what the program asked of its host.
    std::uint64_t key_waits() const { return key_waits_; }
    std::uint64_t tick_waits() const { return tick_waits_; }
    bool script_empty() const { return on_wait_.empty() && ahead_.empty(); }
    // Keys given with type() and not yet delivered.
    std::size_t typed_pending() const { return on_wait_.size(); }
    // ESC keys that went into the keyboard buffer.
    std::uint64_t escapes_delivered() const { return escapes_delivered_; }

    // Stops a program that would otherwise wait for the clock for ever.
    std::uint64_t tick_wait_limit = 10'000'000;

    // What a window that draws only the changed parts would show, as of
    // the last wait: colour numbers, the text cursor drawn in.
    const Pixels& shown() const { return shown_; }

    void pump(KeyQueue& keys) override;
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override;
    std::uint64_t clock_ticks() override;

private:
    struct Keystroke {
        std::string key;
        Press press;
    };
    void take_input(KeyQueue& keys);
    void deliver(KeyQueue& keys, std::string key, Press press = Press::first);
    void show(Screen& screen);
    void count_poll();
    // True when this wait is one that wakes early; counts them.
    bool wakes_early(int& early_so_far);

    std::deque<std::string> on_wait_;
    std::deque<Keystroke> ahead_;
    bool closed_ = false;
    std::uint64_t ticks_ = 0;
    std::uint64_t key_waits_ = 0;
    std::uint64_t tick_waits_ = 0;
    std::uint64_t escapes_delivered_ = 0;
    std::uint64_t polls_since_wait_ = 0;
    // Early returns since the last wait that brought what it waited for.
    int early_tick_wakeups_ = 0;
    int early_key_wakeups_ = 0;
    Pixels shown_ = Pixels(static_cast<std::size_t>(screen_width) * screen_height);
};

} // namespace slingshot
