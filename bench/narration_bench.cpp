// What telling a run in words costs: the narrator's work for one frame (the
// magnified view's bounds, the closest approach and m2's reach kept up to
// date, most frames saying nothing), the report (which runs the same start
// without m2 to say what m2 gave), and a whole run told from start to
// report.

#include <benchmark/benchmark.h>

#include <vector>

#include "narration/narration.hpp"

namespace {

using namespace slingshot;

struct TracedRun {
    Scenario scenario;
    BodyState start;
    std::vector<FrameObservables> frames;
    std::vector<BodyState> states;
};

TracedRun traced_run() {
    TracedRun t;
    ModelRun model(ScenarioChoice{});
    t.scenario = model.scenario();
    t.start = model.state();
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
    progress.start = progress.state = run.start;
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

// The report: the verdict, what m2 gave against the same start without
// m2, and the report in words.
void BM_NarratorReport(benchmark::State& state) {
    const TracedRun run = traced_run();
    CycleProgress progress;
    progress.scenario = run.scenario;
    progress.start = progress.state = run.start;
    Narrator narrator;
    benchmark::DoNotOptimize(narrator.tell(CycleEvent::run_start, progress));
    progress.state = run.states.back();
    progress.frame = frames_per_run;
    progress.figures = run_figures(run.scenario, run.states.back());
    for (auto _ : state) {
        const std::vector<std::string> said = narrator.tell(CycleEvent::report, progress);
        if (said.size() != 3) state.SkipWithError("the report is not three sentences");
        benchmark::DoNotOptimize(said.data());
    }
}
BENCHMARK(BM_NarratorReport)->Unit(benchmark::kMicrosecond);

// A whole run's frames, start and report, as one listener hears them.
void BM_NarratorWholeRun(benchmark::State& state) {
    const TracedRun run = traced_run();
    CycleProgress progress;
    progress.scenario = run.scenario;
    progress.start = progress.state = run.start;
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
