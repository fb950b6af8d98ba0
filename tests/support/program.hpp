#pragma once
// Runs the whole program headlessly with scripted keys and reports how and
// where it ended.

#include <functional>
#include <optional>
#include <vector>

#include "app/main_cycle.hpp"
#include "physics/model.hpp"
#include "core/console.hpp"
#include "hosts/headless/headless_host.hpp"

namespace slingshot::testing {

struct HeadlessProgram {
    HeadlessHost host;
    Console console{host};
    CycleProgress progress;
    // The values each run starts with beyond the answers.
    StartValues explored;

    // Runs main_cycle until it ends and returns why.
    EndReason run();
    const Screen& screen() const { return console.screen(); }
};

// The keys that answer the four questions: "n" for each flag given as
// true, Enter alone otherwise.
void answer(HeadlessHost& host, const RunOptions& options);

// Runs one cycle of the given scenario with fast update and returns the
// screen as it stands after frame `frame` has been drawn (625: the report
// is not printed yet).
Screen screen_after_frame(const RunOptions& options, int frame);

// The model's state and observables after each frame of a run, computed
// without drawing anything.
struct ModelTrace {
    Scenario scenario;
    std::vector<BodyState> states;        // [frame], [0] the start
    std::vector<FrameObservables> frames; // [frame], [0] unused
};
ModelTrace model_trace(const ScenarioChoice& choice);

// The eight scenarios of the three answers that change the physics.
RunOptions scenario_options(bool speed_down, bool large_scale, bool heavy_m3, bool slow_update = false);

} // namespace slingshot::testing
