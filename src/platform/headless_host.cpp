#include "platform/headless_host.hpp"

namespace slingshot {

void HeadlessHost::deliver(KeyQueue& keys, std::string key) {
    const bool escape = key == std::string(1, key_escape);
    if (keys.push(std::move(key)) && escape) ++escapes_delivered_;
}

void HeadlessHost::take_input(KeyQueue& keys) {
    if (on_input) on_input(*this);
    if (closed_) throw ProgramEnded{EndReason::window_closed};
    while (!ahead_.empty()) {
        deliver(keys, std::move(ahead_.front()));
        ahead_.pop_front();
    }
}

void HeadlessHost::pump(const Screen&, KeyQueue& keys) {
    ++pumps_;
    take_input(keys);
}

void HeadlessHost::wait(const Screen&, KeyQueue& keys, WaitFor what) {
    take_input(keys);
    if (what == WaitFor::key) {
        // A key already in the buffer ends the wait at once.
        if (!keys.empty()) return;
        ++key_waits_;
        if (on_wait_.empty()) throw ProgramEnded{EndReason::script_ended};
        deliver(keys, std::move(on_wait_.front()));
        on_wait_.pop_front();
    } else {
        // Keys in the buffer do not stop the clock: the pacing wait goes on
        // until the tick, and frame control takes them after it.
        ++tick_waits_;
        if (tick_waits_ > tick_wait_limit) throw ProgramEnded{EndReason::script_ended};
        ++ticks_;
    }
}

} // namespace slingshot
