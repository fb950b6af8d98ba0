// The window's drawing path without a window: what one frame of a run
// changes on the screen, converted and scaled into a window's pixels in
// memory, and a whole-window redraw (after an expose or a resize).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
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
        console.finish(run(console, control, options, progress));
        return host.frames;
    }();
    return frames;
}

struct WindowPixels {
    WindowPixels(int width, int height, ScaleRule rule)
        : drawing(width, height, rule), pixels(static_cast<std::size_t>(width) * height),
          surface{pixels.data(), width, width, height} {}
    WindowDrawing drawing;
    std::vector<std::uint32_t> pixels;
    Surface32 surface;
};

constexpr PixelFormat32 format{16, 8, 0, 0};

// Arguments: the window's width and height, and 1 for whole-number scales.
WindowPixels window_of(const benchmark::State& st) {
    return {static_cast<int>(st.range(0)), static_cast<int>(st.range(1)),
            st.range(2) != 0 ? ScaleRule::whole : ScaleRule::fit};
}

// One frame's changes drawn into a window of the size given.
// The window sizes (width, height, whole-number rule) a frame's changes and
// whole redraws are measured at; each case and its floor take the same.
void frame_window_sizes(benchmark::internal::Benchmark* b) {
    for (const auto& size : {std::array<int, 3>{640, 480, 0}, {1280, 960, 0}, {1920, 1440, 0}, {1024, 768, 0},
                             {1440, 1080, 0}, {1024, 768, 1}, {1440, 1080, 1}}) {
        b->Args({size[0], size[1], size[2]});
    }
}
void whole_window_sizes(benchmark::internal::Benchmark* b) {
    for (const auto& size : {std::array<int, 3>{1280, 960, 0}, {1920, 1440, 0}, {1366, 768, 0}, {1920, 1080, 0},
                             {3840, 2160, 0}, {1366, 768, 1}, {1920, 1080, 1}, {3840, 2160, 1}}) {
        b->Args({size[0], size[1], size[2]});
    }
}

void BM_FrameChangesToWindow(benchmark::State& st) {
    const auto& frames = encounter_frames();
    WindowPixels window = window_of(st);
    std::size_t i = 0;
    long long pixels = 0, rects = 0;
    for (auto _ : st) {
        const RecordedFrame& f = frames[i];
        const WindowRects sent = window.drawing.draw_changes(f.screen, f.changes, false, format, window.surface);
        for (const PixelRect& r : sent.rects()) pixels += r.area();
        rects += static_cast<long long>(sent.rects().size());
        benchmark::DoNotOptimize(window.pixels.data());
        i = (i + 1) % frames.size();
    }
    // A label, not counters: the CSV report stops at a counter that the
    // first benchmark it printed did not have.
    const auto iterations = static_cast<double>(st.iterations());
    st.SetLabel(std::to_string(std::lround(static_cast<double>(rects) / iterations)) + " rects, " +
                std::to_string(std::lround(static_cast<double>(pixels) / iterations)) + " window pixels a frame");
}
// Scales 1, 2 and 3, and the in-between scales 1.6 (a 1024 x 768 projector)
// and 2.25 (1920 x 1080 full screen), sharp and by whole numbers.
BENCHMARK(BM_FrameChangesToWindow)
    ->Apply(frame_window_sizes)
    ->Unit(benchmark::kMicrosecond);

// The floor of a frame's drawing: a plain nearest-neighbour copy of the same
// picture rectangles the scaler draws, from tables made once per size,
// each picture pixel the colour of the screen pixel its top left corner
// falls in.
struct NearestCopy {
    explicit NearestCopy(const WindowPixels& window)
        : place(window.drawing.layout().picture), scaler(place.width, place.height) {
        for (int x = 0; x < place.width; ++x) from_x.push_back(x * screen_width / place.width);
        for (int y = 0; y < place.height; ++y) from_y.push_back(y * screen_height / place.height);
        for (std::size_t c = 0; c < lut.size(); ++c) lut[c] = format.pack(palette[c].r, palette[c].g, palette[c].b);
    }
    void copy(const Screen& screen, const PixelRect& p, const Surface32& to) const {
        const std::uint8_t* pixels = screen.pixels().data();
        for (int y = p.y; y < p.bottom(); ++y) {
            const std::uint8_t* row = pixels + from_y[static_cast<std::size_t>(y)] * screen_width;
            std::uint32_t* out = to.pixels + static_cast<std::ptrdiff_t>(place.y + y) * to.pitch + place.x;
            for (int x = p.x; x < p.right(); ++x) out[x] = lut[row[from_x[static_cast<std::size_t>(x)]] & 15];
        }
    }
    PixelRect place;
    Scaler scaler; // for the picture rectangles alone
    std::vector<int> from_x, from_y;
    std::array<std::uint32_t, 16> lut{};
};

void BM_FrameChangesNearestCopy(benchmark::State& st) {
    const auto& frames = encounter_frames();
    WindowPixels window = window_of(st);
    const NearestCopy nearest(window);
    std::size_t i = 0;
    for (auto _ : st) {
        const RecordedFrame& f = frames[i];
        for (const PixelRect& r : f.changes.rects()) nearest.copy(f.screen, nearest.scaler.picture_rect(r), window.surface);
        benchmark::DoNotOptimize(window.pixels.data());
        i = (i + 1) % frames.size();
    }
}
BENCHMARK(BM_FrameChangesNearestCopy)
    ->Apply(frame_window_sizes)
    ->Unit(benchmark::kMicrosecond);

// The whole window drawn again, borders and all, at the size given.
void BM_WholeWindowRedraw(benchmark::State& st) {
    const RecordedFrame& f = encounter_frames().back();
    WindowPixels window = window_of(st);
    for (auto _ : st) {
        const WindowRects sent = window.drawing.draw_changes(f.screen, f.changes, true, format, window.surface);
        benchmark::DoNotOptimize(sent);
        benchmark::DoNotOptimize(window.pixels.data());
    }
}
BENCHMARK(BM_WholeWindowRedraw)
    ->Apply(whole_window_sizes)
    ->Unit(benchmark::kMillisecond);

// Its floor: the whole picture copied nearest-neighbour, the borders
// cleared.
void BM_WholeWindowNearestCopy(benchmark::State& st) {
    const RecordedFrame& f = encounter_frames().back();
    WindowPixels window = window_of(st);
    const NearestCopy nearest(window);
    for (auto _ : st) {
        std::fill(window.pixels.begin(), window.pixels.end(), format.pack(0, 0, 0));
        nearest.copy(f.screen, {0, 0, nearest.place.width, nearest.place.height}, window.surface);
        benchmark::DoNotOptimize(window.pixels.data());
    }
}
BENCHMARK(BM_WholeWindowNearestCopy)
    ->Apply(whole_window_sizes)
    ->Unit(benchmark::kMillisecond);

} // namespace
