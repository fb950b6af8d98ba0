// The window, on SDL: the screen drawn on the processor into the window's
// own pixels (X shared memory underneath on X11), only what changed sent to
// the display; keys from SDL's keyboard events; the clock from SDL's.
//
// No GPU path: the picture is 640 x 480 in 16 colours at 18 frames a second
// at most (60 in a fast run), and a frame changes a few dozen pixels. On the
// processor those cost microseconds at any window size, while merely loading
// a GL driver costs a tenth of a second and tens of megabytes.

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hosts/sdl/sdl_keys.hpp"
#include "view/window_drawing.hpp"
#include "hosts/sdl/window_host.hpp"
#include "hosts/sdl/window_icon.hpp"
#include "hosts/sdl/x_error_filter.hpp"

namespace slingshot {
namespace {

constexpr const char* window_title = "Sling shot";
// Where SDL does not know the display's rate.
constexpr int default_refresh_hz = 60;
// The longest a wait sleeps in one go, so that it never depends on a
// single wake-up arriving.
constexpr std::uint64_t longest_sleep_ms = 500;

std::string sdl_error(const std::string& what) { return what + ": " + SDL_GetError(); }

template <auto release>
struct Release {
    template <class T>
    void operator()(T* p) const {
        release(p);
    }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, Release<SDL_FreeSurface>>;

// The X window behind an SDL window; 0 when it has none.
unsigned long x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return info.info.x11.window;
    }
    return 0;
}

struct DestroyWindow {
    void operator()(SDL_Window* window) const {
        XErrorFilter::window_destroyed(x_window_of(window));
        SDL_DestroyWindow(window);
    }
};
using OwnedWindow = std::unique_ptr<SDL_Window, DestroyWindow>;

// A variable set to nothing counts as not set, as it does for SDL and Xlib.
const char* set_in_environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// SDL's video and events, from SDL_Init to SDL_Quit.
class SdlVideo {
public:
    SdlVideo() {
        // SDL falls back silently to its offscreen driver when no display is
        // reachable; the program would then wait for keys nobody can press.
        // A driver chosen on purpose with SDL_VIDEODRIVER is taken as it is.
        const bool driver_chosen = set_in_environment("SDL_VIDEODRIVER") != nullptr;
        const char* x_display = set_in_environment("DISPLAY");
        const bool wayland = set_in_environment("WAYLAND_DISPLAY") != nullptr;
        if (!driver_chosen) {
            if (!wayland && !x_display) {
                throw WindowError("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)");
            }
            // Probing for Wayland where there is none only adds noise on stderr.
            if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        }
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::string why = "cannot open a window";
            if (!driver_chosen && !wayland) why += std::string(" on X display ") + x_display;
            why = sdl_error(why);
            SDL_Quit();
            throw WindowError(why);
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver_chosen && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_Quit();
            throw WindowError("cannot open a window: no display could be reached");
        }
        // On X11 the window's own surface is X shared memory; by default SDL
        // would put a GL texture behind it and load a GL driver for that.
        // Other drivers (Wayland) have no surface of their own and keep
        // SDL's choice. Read when the window's surface is first made.
        if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

// The largest whole-number scale of the screen that fits the usable part of
// the display, leaving room for the window's title bar.
int initial_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    constexpr int title_bar_allowance = 48;
    const int s = std::min(usable.w / screen_width, (usable.h - title_bar_allowance) / screen_height);
    return std::max(1, s);
}

PixelLut lut_for(const SDL_PixelFormat* format) {
    PixelLut lut{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        lut[i] = SDL_MapRGB(format, palette[i].r, palette[i].g, palette[i].b);
    }
    return lut;
}

void set_icon(SDL_Window* window) {
    // SDL copies the pixels into the window's icon property at once.
    const OwnedSurface icon(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(window_icon_argb), window_icon_width, window_icon_height, 32,
        window_icon_width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (icon) SDL_SetWindowIcon(window, icon.get());
}

class SdlHost final : public Host {
public:
    SdlHost();

    void pump(KeyQueue& keys) override;
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override;
    std::uint64_t clock_ticks() override { return ticks_after_ms(SDL_GetTicks64() - start_ms_); }

private:
    void handle(const SDL_Event& event, KeyQueue& keys);
    void take_events(KeyQueue& keys);
    // Takes in events until the given time on SDL's clock.
    void sleep_until(std::uint64_t due_ms, KeyQueue& keys);
    void show(Screen& screen);
    // The window's surface as it is now; false when there is none to draw on.
    bool prepare_surface();
    void toggle_fullscreen();
    void read_refresh_rate();

    // In this order: the filter outlives SDL, SDL outlives the window.
    XErrorFilter x_errors_;
    SdlVideo video_;
    OwnedWindow window_;
    SDL_Surface* surface_ = nullptr; // the window's own; SDL frees it
    // Where the window's pixels are not 32-bit: drawn here, then converted.
    OwnedSurface shadow_;
    WindowLayout layout_;
    PixelLut lut_{};
    bool whole_window_ = true;

    KeyTranslator translator_;
    std::uint64_t start_ms_ = 0;
    std::uint64_t last_pump_ms_ = 0;
    std::uint64_t refresh_period_us_ = 1'000'000 / default_refresh_hz;
    std::uint64_t next_refresh_us_ = 0;
};

SdlHost::SdlHost() {
    const int scale = initial_scale();
    // Hidden until its minimum size and icon are set, so that the window
    // manager sees them when it first places the window.
    window_.reset(SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   screen_width * scale, screen_height * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN));
    if (!window_) throw WindowError(sdl_error("cannot open a window"));
    SDL_SetWindowMinimumSize(window_.get(), screen_width, screen_height);
    set_icon(window_.get());
    SDL_ShowWindow(window_.get());
    if (!SDL_GetWindowSurface(window_.get())) throw WindowError(sdl_error("cannot draw in the window"));
    read_refresh_rate();
    SDL_StartTextInput();
    start_ms_ = SDL_GetTicks64();
}

void SdlHost::read_refresh_rate() {
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_.get());
    const int hz = display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                       ? mode.refresh_rate
                       : default_refresh_hz;
    refresh_period_us_ = 1'000'000 / static_cast<std::uint64_t>(hz);
}

void SdlHost::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    whole_window_ = true;
}

void SdlHost::handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
    case SDL_QUIT:
        throw ProgramEnded{EndReason::window_closed};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: case SDL_WINDOWEVENT_SIZE_CHANGED:
            whole_window_ = true;
            break;
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            read_refresh_rate();
            break;
        default:
            break;
        }
        return;
    case SDL_KEYDOWN: {
        // F11 and Alt+Enter belong to the window, not to the program.
        const SDL_Keysym& k = event.key.keysym;
        if (k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT))) {
            if (!event.key.repeat) toggle_fullscreen();
            return;
        }
        translator_.key_down({k.sym, k.scancode, k.mod, event.key.repeat != 0}, keys);
        return;
    }
    case SDL_TEXTINPUT:
        translator_.text_input(event.text.text, keys);
        return;
    default:
        return;
    }
}

void SdlHost::take_events(KeyQueue& keys) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, keys);
}

bool SdlHost::prepare_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_.get());
    if (!s) return false;
    if (s == surface_ && s->w == layout_.width && s->h == layout_.height) return true;
    surface_ = s;
    layout_ = layout_in(s->w, s->h);
    whole_window_ = true;
    if (s->format->BytesPerPixel == 4) {
        shadow_.reset();
        lut_ = lut_for(s->format);
        return true;
    }
    // A display of 16 or 24 bits a pixel: SDL converts from 32 bits.
    shadow_.reset(SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888));
    if (!shadow_) {
        surface_ = nullptr;
        return false;
    }
    lut_ = lut_for(shadow_->format);
    return true;
}

void SdlHost::show(Screen& screen) {
    const ChangedArea changes = screen.take_changes();
    if (changes.empty() && !whole_window_) return;
    if (!prepare_surface()) {
        // What changed is not drawn now; all of it is, once there is a surface.
        whole_window_ = true;
        return;
    }
    SDL_Surface* target = shadow_ ? shadow_.get() : surface_;
    if (SDL_MUSTLOCK(target) && SDL_LockSurface(target) != 0) {
        whole_window_ = true;
        return;
    }
    const Surface32 pixels{static_cast<std::uint32_t*>(target->pixels), target->pitch / 4, target->w, target->h};
    const WindowRects drawn = draw_changes(screen, changes, whole_window_, lut_, pixels, layout_);
    if (SDL_MUSTLOCK(target)) SDL_UnlockSurface(target);

    std::array<SDL_Rect, ChangedArea::max_rects> rects{};
    int count = 0;
    for (const PixelRect& r : drawn.rects()) {
        SDL_Rect rect{r.x, r.y, r.width, r.height};
        if (shadow_) {
            SDL_Rect to = rect;
            SDL_BlitSurface(shadow_.get(), &rect, surface_, &to);
        }
        rects[static_cast<std::size_t>(count++)] = rect;
    }
    if (count > 0 && SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), count) != 0) {
        // The surface went with a change of size not yet reported: start again.
        surface_ = nullptr;
        whole_window_ = true;
        return;
    }
    whole_window_ = false;
}

void SdlHost::pump(KeyQueue& keys) {
    // Polled once a frame: asking X for events at most once a millisecond
    // keeps the window from slowing the model.
    const std::uint64_t now = SDL_GetTicks64();
    if (now != last_pump_ms_) {
        last_pump_ms_ = now;
        take_events(keys);
    }
}

void SdlHost::sleep_until(std::uint64_t due_ms, KeyQueue& keys) {
    for (std::uint64_t now = SDL_GetTicks64(); now < due_ms; now = SDL_GetTicks64()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min(due_ms - now, longest_sleep_ms)))) {
            handle(event, keys);
            take_events(keys);
        }
    }
}

void SdlHost::wait(Screen& screen, KeyQueue& keys, WaitFor what) {
    take_events(keys);
    show(screen);
    switch (what) {
    case WaitFor::key: {
        SDL_Event event;
        if (keys.empty() && SDL_WaitEventTimeout(&event, static_cast<int>(longest_sleep_ms))) {
            handle(event, keys);
            take_events(keys);
        }
        return;
    }
    case WaitFor::tick:
        // Keys waiting in the buffer do not end a wait for the clock.
        sleep_until(start_ms_ + ms_of_tick(clock_ticks() + 1), keys);
        return;
    case WaitFor::refresh: {
        // One picture a refresh period, kept in microseconds so that a 60 Hz
        // display gets 60 frames a second, not 1000 / 16. A frame that took
        // longer than a period, or a pause, starts the count afresh.
        const std::uint64_t now_us = SDL_GetTicks64() * 1000;
        if (next_refresh_us_ + refresh_period_us_ < now_us) next_refresh_us_ = now_us;
        sleep_until((next_refresh_us_ + 999) / 1000, keys);
        next_refresh_us_ += refresh_period_us_;
        return;
    }
    }
}

} // namespace

std::unique_ptr<Host> open_window() { return std::make_unique<SdlHost>(); }

} // namespace slingshot
