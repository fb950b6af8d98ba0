#include <benchmark/benchmark.h>

#include "physics/model.hpp"

namespace {

using namespace slingshot;

// One whole run of the model: 625 frames of 20 substeps.
void BM_ModelRun(benchmark::State& st) {
    for (auto _ : st) {
        auto [scenario, state] = make_scenario(ScenarioChoice{});
        FrameObservables last{};
        for (int f = 1; f <= frames_per_run; ++f) last = advance_frame(scenario, state, f);
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_ModelRun)->Unit(benchmark::kMillisecond);

} // namespace

#include "app/frame_control.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "hosts/headless/headless_host.hpp"

namespace {

// One whole run as the program does it with fast update: the model, the
// drawing of every frame into the screen buffer, and frame control.
void BM_DrawnRun(benchmark::State& st) {
    HeadlessHost host;
    Console console(host);
    RunOptions options;
    options.slow_update = false;
    FrameControl control;
    CycleProgress progress;
    for (auto _ : st) {
        const RunFigures figures = run(console, control, options, progress);
        benchmark::DoNotOptimize(figures);
        benchmark::DoNotOptimize(console.screen().pixels().data());
    }
}
BENCHMARK(BM_DrawnRun)->Unit(benchmark::kMillisecond);

} // namespace
