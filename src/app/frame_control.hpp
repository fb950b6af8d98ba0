#pragma once
// Paces a run to the clock, ends the program on ESC, and runs single-step
// mode: S pauses and then advances one frame per S; any other key resumes.

#include "physics/run_options.hpp"
#include "platform/console.hpp"

namespace slingshot {

class FrameControl {
public:
    // A new cycle starts in running mode.
    void reset() { single_step_ = false; }
    bool single_step() const { return single_step_; }

    // Taken just before frame 1.
    void record_clock(Console& console);

    // After each frame has been drawn, frame 625 included.
    void frame_control(Console& console, const RunOptions& options);

private:
    bool single_step_ = false;
    float last_clock_ = 0.0f;
};

} // namespace slingshot
