// What the page does when it takes a run back to a frame, but for scaling
// the screen into the picture (BM_WholeWindowRedraw, window_bench.cpp): the
// model run again from the start to that frame, every frame drawn on the
// screen, the page's views handed every frame, and the frame's figures.
// It has to answer within a display refresh, 16.7 ms at 60 Hz.

#include <benchmark/benchmark.h>

#include "app/run_again.hpp"
#include "hosts/web/page_views.hpp"

namespace {

using namespace slingshot;

// The history of a whole default run, with a pause after frame 200 and a
// resume after 210, as the cycle tells it.
RunHistory followed_run() {
    RunHistory history;
    CycleProgress at;
    ModelRun model(at.options);
    at.scenario = model.scenario();
    at.start = at.state = model.state();
    history.follow(CycleEvent::run_start, at);
    while (!model.over()) {
        at.observed = model.advance();
        at.frame = at.observed.frame;
        history.follow(CycleEvent::frame, at);
        if (at.frame == 200) history.follow(CycleEvent::pause, at);
        if (at.frame == 210) history.follow(CycleEvent::resume, at);
    }
    return history;
}

// The page's side, which only keeps what it is handed.
struct Kept : PageViews::Outlet {
    void started(double, double, double) override {}
    void frame(int f, double x, double, const Energy&) override {
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(x);
    }
    void encounter_end(bool, int, double, double, const Velocity&, const Velocity&, const Velocity&,
                       double) override {}
    void figures(const FrameObservables& f, const Energy&, int, double, double alone) override {
        benchmark::DoNotOptimize(f.speed3);
        benchmark::DoNotOptimize(alone);
    }
};

void BM_TakeBackToFrame(benchmark::State& state) {
    const RunHistory history = followed_run();
    const auto to = static_cast<int>(state.range(0));
    Screen screen;
    Kept kept;
    for (auto _ : state) {
        PageViews views(kept);
        views.start(history.start().scenario, history.start().state);
        RunHistory::Redrawing again(history, screen);
        while (again.model().last_frame().frame < to && again.next()) {
            views.add(again.model().last_frame(), again.model().state());
        }
        views.tell();
        benchmark::DoNotOptimize(screen.pixels().data());
    }
}
// Frame 625 is the dearest: every frame again, and the same start run
// without m2 for the energy at the end.
BENCHMARK(BM_TakeBackToFrame)->Arg(1)->Arg(258)->Arg(625)->Unit(benchmark::kMillisecond);

} // namespace
