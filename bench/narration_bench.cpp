// What telling a run in words costs: the narrator's work for one frame (the
// magnified view's bounds and the closest approach kept up to date, most
// frames saying nothing), beside a whole run told from start to report.

#include <benchmark/benchmark.h>

#include <vector>

#include "narration/narration.hpp"

namespace {

using namespace slingshot;

struct TracedRun {
    Scenario scenario;
    std::vector<FrameObservables> frames;
    std::vector<BodyState> states;
};

TracedRun traced_run() {
    TracedRun t;
    ModelRun model(ScenarioChoice{});
    t.scenario = model.scenario();
    while (!model.over()) {
        t.frames.push_back(model.advance());
        t.states.push_back(model.state());
    }
    return t;
}

void BM_NarratorFrame(benchmark::State& state) {
    const TracedRun run = traced_run();
    CycleProgress progress;
    progress.scenario = run.scenario;
    Narrator narrator;
    std::size_t next = 0;
    for (auto _ : state) {
        if (next == 0) benchmark::DoNotOptimize(narrator.tell(CycleEvent::run_start, progress));
        progress.observed = run.frames[next];
        progress.state = run.states[next];
        progress.frame = run.frames[next].frame;
        next = (next + 1) % run.frames.size();
        const std::vector<std::string> said = narrator.tell(CycleEvent::frame, progress);
        benchmark::DoNotOptimize(said.data());
    }
}
BENCHMARK(BM_NarratorFrame);

// A whole run's frames, start and report, as one listener hears them.
void BM_NarratorWholeRun(benchmark::State& state) {
    const TracedRun run = traced_run();
    CycleProgress progress;
    progress.scenario = run.scenario;
    for (auto _ : state) {
        Narrator narrator;
        std::size_t sentences = narrator.tell(CycleEvent::run_start, progress).size();
        for (std::size_t i = 0; i < run.frames.size(); ++i) {
            progress.observed = run.frames[i];
            progress.state = run.states[i];
            progress.frame = run.frames[i].frame;
            sentences += narrator.tell(CycleEvent::frame, progress).size();
        }
        sentences += narrator.tell(CycleEvent::report, progress).size();
        benchmark::DoNotOptimize(sentences);
    }
}
BENCHMARK(BM_NarratorWholeRun)->Unit(benchmark::kMicrosecond);

} // namespace
