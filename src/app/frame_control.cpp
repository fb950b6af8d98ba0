#include "app/frame_control.hpp"

#include <string>

namespace slingshot {
namespace {

bool is_step_key(const std::string& key) { return key == "S" || key == "s"; }

constexpr int label_row = 1;
constexpr int label_column = 50;

} // namespace

void FrameControl::record_clock(Console& console) { last_clock_ = console.clock_seconds(); }

void FrameControl::frame_control(Console& console, const RunOptions& options) {
    if (options.slow_update) {
        while (console.clock_seconds() == last_clock_) console.idle(WaitFor::tick);
    }
    last_clock_ = console.clock_seconds();

    for (;;) {
        const std::string key = console.poll_key();
        if (key == std::string(1, key_escape)) console.end_program();
        if (!single_step_) {
            // Running: one poll a frame, so keys typed ahead go one a frame.
            if (is_step_key(key)) {
                console.locate(label_row, label_column);
                console.set_text_color(5);
                console.print_line("Single Step Mode");
                single_step_ = true;
                continue; // paused from now on
            }
            return;
        }
        if (key.empty()) {
            console.idle(WaitFor::key);
        } else if (is_step_key(key)) {
            return; // exactly one frame
        } else {
            // The header under the label is not redrawn.
            console.locate(label_row, label_column);
            console.print_line(std::string(16, ' '));
            single_step_ = false;
            return;
        }
    }
}

} // namespace slingshot
