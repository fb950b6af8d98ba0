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
        const RunFigures figures = console.finish(run(console, control, options, progress));
        benchmark::DoNotOptimize(figures);
        benchmark::DoNotOptimize(console.screen().pixels().data());
    }
}
BENCHMARK(BM_DrawnRun)->Unit(benchmark::kMillisecond);

} // namespace

#include "programs/key_script.hpp"

namespace {

// The animation of the last of N cycles: the runs before it must cost
// about what they cost without pictures, so the time grows with N by
// little more than a headless run a cycle, not by an encoded GIF a cycle.
void BM_GifOfTheLastOfManyCycles(benchmark::State& st) {
    std::vector<ScriptedKey> keys;
    for (int cycle = 0; cycle < st.range(0); ++cycle) {
        for (const char* k : {"Return", "Return", "n", "Return", "Return", "space", "x"}) keys.push_back(*parse_key(k));
    }
    for (auto _ : st) {
        std::vector<unsigned char> bytes;
        std::string error;
        if (animate_last_run(keys, bytes, error) != 0) st.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_GifOfTheLastOfManyCycles)->Arg(1)->Arg(30)->Unit(benchmark::kMillisecond);

} // namespace
