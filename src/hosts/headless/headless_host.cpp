#include "hosts/headless/headless_host.hpp"

#include <string>

namespace slingshot {

void HeadlessHost::deliver(KeyQueue& keys, std::string key, Press press) {
    const bool escape = is_key(key, key_escape);
    if (keys.push(std::move(key), press) && escape) ++escapes_delivered_;
}

void HeadlessHost::take_input(KeyQueue& keys) {
    if (on_input) on_input(*this);
    if (closed_) throw ProgramEnded{EndReason::window_closed};
    while (!ahead_.empty()) {
        deliver(keys, std::move(ahead_.front().key), ahead_.front().press);
        ahead_.pop_front();
    }
}

void HeadlessHost::show(Screen& screen) {
    // Only what changed is drawn again, as a window does: a change the
    // screen does not report stays unseen here too.
    // Kept by name: a range-for over the temporary's rects() would read
    // them after the temporary has gone.
    const ChangedArea changes = screen.take_changes();
    for (const PixelRect& r : changes.rects()) screen.shown_rect(r, shown_.data() + r.y * screen_width + r.x, screen_width);
}

void HeadlessHost::count_poll() {
    if (++polls_since_wait_ > busy_poll_limit) {
        throw BusyLoop("the program polled the keyboard or the clock " + std::to_string(polls_since_wait_ - 1) +
                       " times without waiting");
    }
}

bool HeadlessHost::wakes_early(int& early_so_far) {
    if (early_so_far < early_wakeups) {
        ++early_so_far;
        return true;
    }
    early_so_far = 0;
    return false;
}

void HeadlessHost::pump(KeyQueue& keys) {
    count_poll();
    take_input(keys);
}

std::uint64_t HeadlessHost::clock_ticks() {
    count_poll();
    return ticks_;
}

void HeadlessHost::wait(Screen& screen, KeyQueue& keys, WaitFor what) {
    polls_since_wait_ = 0;
    show(screen);
    if (on_show) on_show(*this);
    take_input(keys);
    switch (what) {
    case WaitFor::key:
        // A key already in the buffer ends the wait at once.
        if (!keys.empty()) return;
        ++key_waits_;
        if (wakes_early(early_key_wakeups_)) return;
        if (on_wait_.empty()) throw ProgramEnded{EndReason::script_ended};
        deliver(keys, std::move(on_wait_.front()));
        on_wait_.pop_front();
        return;
    case WaitFor::tick:
        // Keys in the buffer do not stop the clock: the pacing wait goes on
        // until the tick, and frame control takes them after it.
        ++tick_waits_;
        if (tick_waits_ > tick_wait_limit) throw ProgramEnded{EndReason::script_ended};
        if (wakes_early(early_tick_wakeups_)) return;
        ++ticks_;
        return;
    case WaitFor::refresh:
        // No display to keep pace with: a fast run goes as fast as it computes.
        return;
    }
}

} // namespace slingshot
