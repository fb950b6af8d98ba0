#pragma once
// A run's screen drawn again as it stood after any of its frames: the model
// run again from the run's start, each frame drawn as the run drew it, and
// the single-step label written and blanked after the frames it was. What
// a page shows when it takes a run back to a frame; the run itself, its
// screen and its cycle are untouched.

#include <string>

#include "app/cycle_progress.hpp"
#include "core/screen.hpp"

namespace slingshot {

// What a run's screen depends on beyond its frames, kept by following the
// cycle: the answers (the header), the start, and after which frames the
// single-step label came and went.
class RunHistory {
public:
    // Hears every event the cycle tells, in order; a run's start begins
    // the history afresh.
    void follow(CycleEvent event, const CycleProgress& at);

    bool has_run() const { return frames_ > 0; }
    // The frames the run has drawn so far.
    int frames() const { return frames_; }

    // The run drawn again from its start on `screen`, whatever it held
    // before: the screen cleared, the header, labels and marker, then a
    // frame a call, each as the run drew it, with the single-step label's
    // changes after it. The history must outlive it.
    class Redrawing {
    public:
        Redrawing(const RunHistory& history, Screen& screen);
        // Draws the next frame; false, drawing nothing, once the frames
        // the run has drawn so far are all drawn again.
        bool next();
        const ModelRun& model() const { return model_; }

    private:
        const RunHistory& history_;
        Screen& screen_;
        ModelRun model_;
        std::size_t change_ = 0;
    };

    const ScenarioStart& start() const { return start_; }

private:
    void note_label(int after_frame, bool shown);

    RunOptions options_;
    ScenarioStart start_;
    // The label's changes in order, each the frame it came after, twice
    // over, plus 1 where it was written: an int's bytes each, in a string,
    // whose code the page has anyway, where a vector would add its own.
    std::string label_changes_;
    int frames_ = 0;
};

} // namespace slingshot
