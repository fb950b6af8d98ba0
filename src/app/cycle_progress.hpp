#pragma once
// Where the cycle stands, and what has just happened in it, for whoever
// follows a run from outside the screen: a test, the fuzzer, the render
// tool's files, and the words and sound that tell a run to those who do not
// see it. The cycle keeps it up to date and never reads it back.

#include <functional>
#include <string>

#include "app/run_options.hpp"
#include "physics/model.hpp"

namespace slingshot {

enum class Stage { dialog, start_wait, run, report, end_wait };

// Each moment the cycle tells of, in the order they come.
enum class CycleEvent {
    question,   // question `question` is about to be asked: its heading is written
    answer,     // its answer has been typed, in `answer`
    start_wait, // the hints are written; a key starts the run
    run_start,  // the run's header, labels and marker are drawn, the scenario made
    frame,      // frame `frame` is computed and drawn, not yet paced
    pause,      // S has paused the run after frame `frame`
    step,       // S in a pause: the next frame follows
    resume,     // another key in a pause: the run goes on after frame `frame`
    report,     // the report's four lines are written, its figures in `figures`
    end_wait,   // the report is on the screen; a key starts the next cycle
};

struct CycleProgress;
using CycleListener = std::function<void(CycleEvent, const CycleProgress&)>;

struct CycleProgress {
    Stage stage = Stage::dialog;
    int cycle = 0; // 1 for the first cycle
    int frame = 0; // frames computed in this cycle's run
    RunOptions options;
    // The model's figures of that frame and the bodies after it.
    FrameObservables observed;
    BodyState state;
    // The run's constants, and the bodies as it started, once it has; kept
    // until the next run starts.
    Scenario scenario;
    BodyState start;
    // During the dialog: the question asked last (from 1), and the answer
    // typed for it once it is in.
    int question = 0;
    std::string answer;
    // Whether the run is paused in single-step mode.
    bool paused = false;
    // The report's figures, once it is written.
    RunFigures figures;

    // Told of each event, after the state above has been brought up to it.
    CycleListener listener;

    void tell(CycleEvent event) const {
        if (listener) listener(event, *this);
    }
};

} // namespace slingshot
