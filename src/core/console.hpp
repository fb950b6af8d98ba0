#pragma once
// The keyboard and clock services the program is written against, and line
// input, which echoes on the console's screen. Drawing goes to the screen
// itself.

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/host.hpp"
#include "core/keys.hpp"
#include "core/screen.hpp"
#include "core/task.hpp"

namespace slingshot {

class Console {
public:
    explicit Console(Host& host) : host_(host) { screen_.set_text_listener(host.text_listener()); }

    Screen& screen() { return screen_; }
    const Screen& screen() const { return screen_; }

    // Writes the prompt, echoes what is typed and gives it when Enter is
    // pressed. Backspace takes back the last character; ESC ends the
    // program. Characters beyond the end of the row are not taken, so the
    // cursor never leaves it.
    Task<std::string> input_line(std::string prompt);

    // The next key pressed, or an empty string at once when there is none.
    std::string poll_key();
    // The next key pressed, waiting for one when there is none.
    Task<std::string> next_key();
    // The same, passing over the keyboard's repeats of a key held down: only
    // a new press is taken.
    Task<std::string> next_new_key();

    // Seconds since the day's tick count last began, in steps of a tick.
    float clock_seconds();

    class Ending;
    // Ends the program at once, awaited: what awaits it never goes on, and
    // the host's driver ends the program (ProgramEnded, where the host
    // waits: Console::finish).
    Ending end_program();

    class Idling;
    // The one place where the program waits, showing the screen first: the
    // loops that wait for a key, a clock tick or the display await this
    // between polls. The host's driver then shows the screen and waits (or
    // has the program resumed once what it waits for has come).
    Idling idle(WaitFor what);

    // Runs `step` to its end on a host whose wait returns once what is
    // waited for has come (the window, the headless host). ESC's end
    // throws ProgramEnded, as the host's own ends do.
    template <typename T>
    T finish(Task<T> step);

    // For a host that gives its thread back while the program waits (the
    // page): the program starts at `step`, or goes on from where it waits,
    // until it waits again, has ended (ended()) or is done.
    void start(const Task<void>& step) { resume_at_ = step.start_point(); }
    void go_on() {
        waiting_.reset();
        task_detail::run_from(std::exchange(resume_at_, {}));
    }
    // What the program waits for now; none while it runs, or once it has
    // ended or is done.
    const std::optional<WaitFor>& waiting() const { return waiting_; }
    bool ended() const { return ended_; }
    Host& host() { return host_; }
    KeyQueue& keys() { return keys_; }

private:
    Host& host_;
    Screen screen_;
    KeyQueue keys_;
    coro::coroutine_handle<> resume_at_;
    std::optional<WaitFor> waiting_;
    bool ended_ = false;
};

class Console::Idling {
public:
    Idling(Console& console, WaitFor what) : console_(console), what_(what) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<> waiting) const noexcept {
        console_.resume_at_ = waiting;
        console_.waiting_ = what_;
    }
    void await_resume() const noexcept {}

private:
    Console& console_;
    WaitFor what_;
};

class Console::Ending {
public:
    explicit Ending(Console& console) : console_(console) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(coro::coroutine_handle<>) const noexcept { console_.ended_ = true; }
    void await_resume() const noexcept {}

private:
    Console& console_;
};

inline Console::Idling Console::idle(WaitFor what) { return Idling(*this, what); }
inline Console::Ending Console::end_program() { return Ending(*this); }

template <typename T>
T Console::finish(Task<T> step) {
    resume_at_ = step.start_point();
    for (;;) {
        go_on();
        if (step.done()) return step.result();
        if (ended_) {
            // Only code with exceptions runs a host that waits: the page,
            // which has none, goes on from its waits itself (go_on).
#if __cpp_exceptions
            throw ProgramEnded{EndReason::end_program};
#else
            std::abort();
#endif
        }
        host_.wait(screen_, keys_, *waiting_);
    }
}

} // namespace slingshot
