#include "app/frame_control.hpp"

#include <string>

namespace slingshot {
namespace {

bool is_step_key(const std::string& key) { return is_key(key, 'S') || is_key(key, 's'); }

constexpr int label_row = 1;
constexpr int label_column = 50;
constexpr std::string_view label = single_step_label;

} // namespace

void write_single_step_label(Screen& screen, bool shown) {
    screen.locate(label_row, label_column);
    if (shown) {
        screen.set_text_color(color::magenta);
        screen.print_line(label);
    } else {
        screen.print_line(std::string(label.size(), ' '));
    }
}

void record_clock(Console& console, FrameControl& control) { control.last_clock = console.clock_seconds(); }

Task<> frame_control(Console& console, FrameControl& control, const RunOptions& options, CycleProgress* progress) {
    const auto tell = [&](CycleEvent event) {
        if (!progress) return;
        progress->paused = control.single_step;
        progress->tell(event);
    };
    if (options.slow_update && console.clock_seconds() == control.last_clock) {
        while (console.clock_seconds() == control.last_clock) co_await console.idle(WaitFor::tick);
    } else {
        // A fast run keeps pace with the display. So does a slow run's frame
        // that has no tick to wait for, because the clock moved on while the
        // run was paused: without a wait it would never be shown.
        co_await console.idle(WaitFor::refresh);
    }
    control.last_clock = console.clock_seconds();

    Screen& screen = console.screen();
    // Running: one poll a frame, so keys typed ahead go one a frame.
    // Paused: wait for the key that says what comes next.
    for (std::string key = console.poll_key();; key = co_await console.next_key()) {
        if (is_key(key, key_escape)) co_await console.end_program();
        if (!control.single_step) {
            if (!is_step_key(key)) co_return;
            write_single_step_label(screen, true);
            control.single_step = true;
            tell(CycleEvent::pause);
        } else if (is_step_key(key)) {
            tell(CycleEvent::step);
            co_return; // exactly one frame
        } else if (!key.empty()) {
            write_single_step_label(screen, false);
            control.single_step = false;
            tell(CycleEvent::resume);
            co_return;
        }
    }
}

} // namespace slingshot
