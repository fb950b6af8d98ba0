#pragma once
// Paces a run, ends the program on ESC, and runs single-step mode: S pauses
// and then advances one frame per S; any other key resumes.

#include "app/cycle_progress.hpp"
#include "app/run_options.hpp"
#include "core/console.hpp"

#include <string_view>

namespace slingshot {

// Written over the header while a run is paused.
inline constexpr std::string_view single_step_label = "Single Step Mode";

// Writes the label over the header (shown) or blanks its places (not
// shown), as a pause and a resume do; the header under it is not redrawn.
void write_single_step_label(Screen& screen, bool shown);

// What frame control keeps through a run; a new cycle starts from a fresh one.
struct FrameControl {
    bool single_step = false;
    float last_clock = 0.0f; // clock_seconds() after the last frame's pacing
};

// Taken just before frame 1.
void record_clock(Console& console, FrameControl& control);

// After each frame has been drawn, frame 625 included. A slow run waits for
// the clock's next tick; a fast run waits for the display, so that every
// frame is shown (on a host without a display it does not wait at all).
// Tells `progress`, if given, of each pause, step and resume.
Task<> frame_control(Console& console, FrameControl& control, const RunOptions& options,
                     CycleProgress* progress = nullptr);

} // namespace slingshot
