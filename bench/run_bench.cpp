#include <benchmark/benchmark.h>

#include "physics/model.hpp"

namespace {

using namespace slingshot;

// One whole run of the model: 625 frames of 20 substeps.
void BM_ModelRun(benchmark::State& st) {
    for (auto _ : st) {
        auto [scenario, state] = make_scenario(RunOptions{});
        FrameObservables last{};
        for (int f = 1; f <= frames_per_run; ++f) last = advance_frame(scenario, state, f);
        benchmark::DoNotOptimize(last);
        benchmark::DoNotOptimize(state);
    }
}
BENCHMARK(BM_ModelRun)->Unit(benchmark::kMillisecond);

} // namespace
