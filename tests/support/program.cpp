/*
 * Drives the program headlessly from a set of options, and steps the bare model through the same
 * scenarios. Answers are queued on the host before run(), which then plays them until the program
 * ends by exception.
 */
#include "support/program.hpp"

#include <optional>

namespace slingshot::testing {

EndReason HeadlessProgram::run() {
    try {
        console.finish(main_cycle(console, &progress, &explored));
    } catch (const ProgramEnded& ended) {
        return ended.reason;
    }
    return EndReason::script_ended; // the cycle never ends of itself
}

void answer(HeadlessHost& host, const RunOptions& o) {
    // True means the question is answered no, and Enter alone means yes; speed down with fast
    // update types n Enter, Enter, n Enter, Enter.
    const bool flags[4] = {o.speed_down, o.large_scale, !o.slow_update, o.heavy_m3};
    for (bool no : flags) {
        if (no) host.type("n");
        host.type("\r");
    }
}

RunOptions scenario_options(bool speed_down, bool large_scale, bool heavy_m3, bool slow_update) {
    RunOptions o;
    o.speed_down = speed_down;
    o.large_scale = large_scale;
    o.heavy_m3 = heavy_m3;
    o.slow_update = slow_update;
    return o;
}

ModelTrace model_trace(const ScenarioChoice& choice) {
    ModelRun run(choice);
    // Both lists begin with the state before any advance, so entry N belongs to frame N.
    ModelTrace t{run.scenario(), {run.state()}, {run.last_frame()}};
    while (!run.over()) {
        t.frames.push_back(run.advance());
        t.states.push_back(run.state());
    }
    return t;
}

Screen screen_after_frame(const RunOptions& options, int frame) {
    HeadlessProgram p;
    answer(p.host, options);
    p.host.type(" ");
    std::optional<Screen> seen;
    // Frame N's drawing is complete when frame control polls after it.
    p.host.on_input = [&](HeadlessHost& host) {
        if (!seen && p.progress.stage == Stage::run && p.progress.frame == frame) {
            seen = p.console.screen();
            host.close_window();
        }
    };
    p.run();
    // A frame that never comes gives a fresh Screen, not an error.
    return seen ? *seen : Screen{};
}

} // namespace slingshot::testing
