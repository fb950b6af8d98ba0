// What the run's sound costs: a frame of the synthesiser, slow (a clock
// tick, 1,318 samples) and fast (a display refresh, 400 samples), over the
// figures of the default run.

#include <benchmark/benchmark.h>

#include <vector>

#include "sound/run_sound.hpp"

namespace {

using namespace slingshot;

void sound_frames(benchmark::State& state, bool slow) {
    std::vector<FrameObservables> frames;
    for (ModelRun model(ScenarioChoice{}); !model.over();) frames.push_back(model.advance());
    CycleProgress progress;
    progress.options.slow_update = slow;
    RunSound sound;
    sound.hear(CycleEvent::run_start, progress);
    std::size_t next = 0;
    std::int64_t samples = 0;
    for (auto _ : state) {
        progress.observed = frames[next];
        progress.frame = frames[next].frame;
        next = (next + 1) % frames.size();
        const auto heard = sound.hear(CycleEvent::frame, progress);
        benchmark::DoNotOptimize(heard.data());
        samples += static_cast<std::int64_t>(heard.size());
    }
    state.SetItemsProcessed(samples);
}

void BM_SoundSlowFrame(benchmark::State& state) { sound_frames(state, true); }
void BM_SoundFastFrame(benchmark::State& state) { sound_frames(state, false); }

} // namespace

BENCHMARK(BM_SoundSlowFrame);
BENCHMARK(BM_SoundFastFrame);
