// The window's drawing path without a window: what one frame of a run
// changes on the screen, converted and scaled into a window's pixels in
// memory, and a whole-window redraw (after an expose or a resize).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/frame_control.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "view/window_drawing.hpp"

namespace {

using namespace slingshot;

struct RecordedFrame {
    Screen screen;       // as it was when the frame was to be shown
    ChangedArea changes; // what the frame changed
};

// A host that keeps the screen of some frames of a fast run, with what each
// changed, for the benchmarks to draw again and again.
class RecordingHost : public Host {
public:
    RecordingHost(int first, int last) : first_(first), last_(last) {}
    void pump(KeyQueue&) override {}
    void wait(Screen& screen, KeyQueue&, WaitFor what) override {
        if (what != WaitFor::refresh) {
            screen.take_changes();
            return;
        }
        ++frame_;
        if (frame_ >= first_ && frame_ <= last_) {
            RecordedFrame f{screen, screen.take_changes()};
            frames.push_back(std::move(f));
        } else {
            screen.take_changes();
        }
    }
    std::uint64_t clock_ticks() override { return 0; }

    std::vector<RecordedFrame> frames;

private:
    int first_, last_;
    int frame_ = 0;
};

// Frames 240 to 279 of the default run, fast update: the encounter, where
// the magnified view draws as well as the tracks, graphs and counter.
const std::vector<RecordedFrame>& encounter_frames() {
    static const std::vector<RecordedFrame> frames = [] {
        RecordingHost host(240, 279);
        Console console(host);
        RunOptions options;
        options.slow_update = false;
        FrameControl control;
        CycleProgress progress;
        run(console, control, options, progress);
        return host.frames;
    }();
    return frames;
}

struct WindowPixels {
    explicit WindowPixels(int scale)
        : layout(layout_in(screen_width * scale, screen_height * scale)),
          pixels(static_cast<std::size_t>(layout.width) * layout.height),
          surface{pixels.data(), layout.width, layout.width, layout.height} {}
    WindowLayout layout;
    std::vector<std::uint32_t> pixels;
    Surface32 surface;
};

const PixelLut lut = palette_lut(16, 8, 0, 0);

// One frame's changes drawn at the window's scale (argument).
void BM_FrameChangesToWindow(benchmark::State& st) {
    const auto& frames = encounter_frames();
    WindowPixels window(static_cast<int>(st.range(0)));
    std::size_t i = 0;
    long long pixels = 0;
    for (auto _ : st) {
        const RecordedFrame& f = frames[i];
        const WindowRects sent = draw_changes(f.screen, f.changes, false, lut, window.surface, window.layout);
        for (const PixelRect& r : sent.rects()) pixels += r.area();
        benchmark::DoNotOptimize(window.pixels.data());
        i = (i + 1) % frames.size();
    }
    st.counters["window_pixels_a_frame"] =
        benchmark::Counter(static_cast<double>(pixels) / static_cast<double>(st.iterations()));
}
BENCHMARK(BM_FrameChangesToWindow)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

// The whole window drawn again, borders and all, at the scale given.
void BM_WholeWindowRedraw(benchmark::State& st) {
    const RecordedFrame& f = encounter_frames().back();
    WindowPixels window(static_cast<int>(st.range(0)));
    for (auto _ : st) {
        const WindowRects sent = draw_changes(f.screen, f.changes, true, lut, window.surface, window.layout);
        benchmark::DoNotOptimize(sent);
        benchmark::DoNotOptimize(window.pixels.data());
    }
}
BENCHMARK(BM_WholeWindowRedraw)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
