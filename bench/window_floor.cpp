// The least SDL programs the window is measured against, by
// tests/e2e/window_test.py --measure: each does only what the window must,
// the cheapest way SDL offers (its own X shared memory, no GL).
//
//   slingshot_window_floor fill WIDTH HEIGHT
//     opens a window of that size, centred, fills it with the first
//     question's grey and waits for its end: the window's first pixels;
//   slingshot_window_floor show PICTURE.bgra WIDTH HEIGHT
//     opens a window of that size, centred, shows the picture (WIDTH x HEIGHT
//     pixels, blue, green, red and a byte more each), read straight into the
//     window's pixels, and waits for its end: the window's memory;
//   slingshot_window_floor ticks
//     opens a window over the whole screen and, at each tick of the PC's
//     clock, presents the window rectangles that a run's next frame changes
//     at that size: the areas the window presents in a slow run.

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/frame_control.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "core/pc_clock.hpp"
#include "view/window_drawing.hpp"

namespace {

using namespace slingshot;

int fail(const char* what) {
    std::fprintf(stderr, "slingshot_window_floor: %s: %s\n", what, SDL_GetError());
    return 1;
}

// A host that keeps what each frame of a fast run changes on the screen.
class ChangesHost : public Host {
public:
    void pump(KeyQueue&) override {}
    void wait(Screen& screen, KeyQueue&, WaitFor what) override {
        if (what == WaitFor::refresh) frames.push_back({screen, screen.take_changes()});
    }
    std::uint64_t clock_ticks() override { return 0; }

    struct Frame {
        Screen screen;
        ChangedArea changes;
    };
    std::vector<Frame> frames;
};

// The window rectangles each frame of the default run changes in a window
// of that size, worked out before the window opens.
std::vector<WindowRects> rects_of_a_run(int width, int height) {
    ChangesHost host;
    Console console(host);
    RunOptions options;
    options.slow_update = false;
    FrameControl control;
    CycleProgress progress;
    console.finish(run(console, control, options, progress));
    WindowDrawing drawing(width, height, ScaleRule::fit);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const Surface32 surface{pixels.data(), width, width, height};
    std::vector<WindowRects> rects;
    for (const auto& f : host.frames) {
        rects.push_back(drawing.draw_changes(f.screen, f.changes, false, PixelFormat32{16, 8, 0, 0}, surface));
    }
    return rects;
}

bool quit_asked() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT) return true;
    }
    return false;
}

// Opens a window of that size, centred, gives its pixels to `draw`, shows
// them and waits for the window's end.
template <typename Draw>
int window_of(int width, int height, Draw draw) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, SDL_WINDOW_SHOWN);
    if (!window) return fail("SDL_CreateWindow");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return fail("SDL_GetWindowSurface");
    draw(*surface);
    SDL_UpdateWindowSurface(window);
    while (!quit_asked()) SDL_WaitEventTimeout(nullptr, 500);
    SDL_Quit();
    return 0;
}

int fill(int width, int height) {
    return window_of(width, height, [](SDL_Surface& surface) {
        SDL_FillRect(&surface, nullptr, SDL_MapRGB(surface.format, 0xAA, 0xAA, 0xAA));
    });
}

int show(const char* path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    return window_of(width, height, [&](SDL_Surface& surface) {
        const auto row = static_cast<std::streamsize>(std::min(width, surface.w)) * 4;
        for (int y = 0; y < height && y < surface.h; ++y) {
            in.read(static_cast<char*>(surface.pixels) + y * surface.pitch, row);
            in.ignore(static_cast<std::streamsize>(width) * 4 - row);
        }
    });
}

int ticks() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return fail("SDL_Init");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect bounds{};
    SDL_GetDisplayBounds(0, &bounds);
    const std::vector<WindowRects> rects = rects_of_a_run(bounds.w, bounds.h);
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, bounds.w, bounds.h, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!window) return fail("SDL_CreateWindow");
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return fail("SDL_GetWindowSurface");
    SDL_UpdateWindowSurface(window);
    const std::uint64_t start = SDL_GetTicks64();
    std::uint64_t tick = 0;
    for (std::size_t frame = 0; !quit_asked(); frame = (frame + 1) % rects.size()) {
        std::vector<SDL_Rect> present;
        for (const PixelRect& r : rects[frame].rects()) {
            // Pixels of some colour, written as the window writes them.
            for (int y = r.y; y < r.bottom(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(static_cast<char*>(surface->pixels) + y * surface->pitch);
                std::fill(row + r.x, row + r.x + r.width, 0xAAAAAAu * (frame & 1));
            }
            present.push_back({r.x, r.y, r.width, r.height});
        }
        if (!present.empty()) SDL_UpdateWindowSurfaceRects(window, present.data(), static_cast<int>(present.size()));
        ++tick;
        const std::uint64_t due = start + ms_of_tick(tick);
        bool quit = false;
        for (std::uint64_t now = SDL_GetTicks64(); now < due && !quit; now = SDL_GetTicks64()) {
            SDL_Event event;
            if (SDL_WaitEventTimeout(&event, static_cast<int>(due - now))) quit = event.type == SDL_QUIT;
        }
        if (quit) break;
    }
    SDL_Quit();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "fill" && argc == 4) return fill(std::atoi(argv[2]), std::atoi(argv[3]));
    if (mode == "show" && argc == 5) return show(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    if (mode == "ticks" && argc == 2) return ticks();
    std::fprintf(stderr, "usage: slingshot_window_floor fill WIDTH HEIGHT\n"
                         "       slingshot_window_floor show PICTURE.bgra WIDTH HEIGHT\n"
                         "       slingshot_window_floor ticks\n");
    return 2;
}
