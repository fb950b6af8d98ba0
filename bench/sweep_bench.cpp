#include <benchmark/benchmark.h>

#include <vector>

#include "explore/sweep.hpp"
#include "physics/model.hpp"

namespace {

using namespace slingshot;

// The 400 runs of a sweep of m2's start angle, 98.60 to 102.59 degrees.
const SweepRange& four_hundred() {
    static const SweepRange range = *parse_sweep("m2-angle=98.60:102.59:0.01").range;
    return range;
}

// The sweep as the render tool and the page make it: each run's figures,
// its closest approach and its value's text.
void BM_SweepOf400Runs(benchmark::State& st) {
    for (auto _ : st) {
        const std::vector<SweepRow> rows = run_sweep(ScenarioChoice{}, four_hundred());
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_SweepOf400Runs)->Unit(benchmark::kMillisecond);

// The same 400 runs of the model alone, the floor the sweep is held to.
void BM_ModelAloneFor400Runs(benchmark::State& st) {
    const SweepRange& range = four_hundred();
    for (auto _ : st) {
        for (int k = 0; k < range.runs(); ++k) {
            ScenarioChoice c;
            c.explored.m2_angle = range.value(k);
            ModelRun model(c);
            while (!model.over()) model.advance();
            RunFigures figures = model.figures();
            benchmark::DoNotOptimize(figures);
        }
    }
}
BENCHMARK(BM_ModelAloneFor400Runs)->Unit(benchmark::kMillisecond);

} // namespace
