#include <benchmark/benchmark.h>

#include "app/frame_control.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "hosts/headless/headless_host.hpp"
#include "physics/model.hpp"

namespace {

using namespace slingshot;

// One whole run of the model: 625 frames of 20 substeps.
void BM_ModelRun(benchmark::State& st) {
    for (auto _ : st) {
        ModelRun model(ScenarioChoice{});
        FrameObservables last{};
        while (!model.over()) last = model.advance();
        BodyState state = model.state();
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_ModelRun)->Unit(benchmark::kMillisecond);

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
