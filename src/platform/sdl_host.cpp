#include "platform/sdl_host.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>


namespace slingshot {
namespace {

constexpr const char* window_title = "Sling shot";

std::string sdl_error(const char* what) { return std::string(what) + ": " + SDL_GetError(); }

// The largest whole-number scale of the screen that fits the usable part of
// the display, leaving room for the window's title bar.
int initial_scale() {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    constexpr int title_bar_allowance = 48;
    const int s = std::min(usable.w / screen_width, (usable.h - title_bar_allowance) / screen_height);
    return std::max(1, s);
}

// True when the renderer draws through OpenGL done on the processor
// (llvmpipe, softpipe): no faster than SDL's software renderer, and much
// dearer in processor time and memory.
bool is_software_gl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
    using GetString = const unsigned char* (*)(unsigned int);
    const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get_string) return false;
    constexpr unsigned int gl_renderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(get_string(gl_renderer));
    if (!name) return false;
    const std::string_view n(name);
    return n.find("llvmpipe") != n.npos || n.find("softpipe") != n.npos || n.find("Software Rasterizer") != n.npos;
}

} // namespace

SdlHost::SdlHost() {
    // SDL falls back silently to its offscreen driver when no display is
    // reachable; the program would then wait for keys nobody can press. A
    // driver chosen on purpose with SDL_VIDEODRIVER is taken as it is.
    const bool driver_chosen = std::getenv("SDL_VIDEODRIVER") != nullptr;
    const char* x_display = std::getenv("DISPLAY");
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    if (!driver_chosen) {
        if (!wayland && !x_display) {
            throw WindowError("cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)");
        }
        // Probing for Wayland where there is none only adds noise on stderr.
        if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::string why = "cannot open a window";
        if (!driver_chosen && !wayland) why += std::string(" on X display ") + x_display;
        throw WindowError(sdl_error(why.c_str()));
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver_chosen && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_Quit();
        throw WindowError("cannot open a window: no display could be reached");
    }

    const int scale = initial_scale();
    window_ = SDL_CreateWindow(window_title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screen_width * scale,
                               screen_height * scale, SDL_WINDOW_RESIZABLE);
    if (!window_) {
        const std::string why = sdl_error("cannot open a window");
        SDL_Quit();
        throw WindowError(why);
    }
    SDL_SetWindowMinimumSize(window_, screen_width, screen_height);

    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_ && std::getenv("SDL_RENDER_DRIVER") == nullptr && is_software_gl(renderer_)) {
        // Mesa's software GL spends a tenth of a core showing a slow run;
        // SDL's own software renderer does the same for a fraction of it.
        // On X11 SDL backs even that with a GL texture unless told not to.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    // SDL's renderers take no 8-bit palette textures, so the colour numbers
    // are turned into 32-bit pixels when shown.
    if (renderer_) {
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen_width,
                                     screen_height);
    }
    if (!renderer_ || !texture_) {
        const std::string why = sdl_error("cannot draw in the window");
        if (renderer_) SDL_DestroyRenderer(renderer_);
        SDL_DestroyWindow(window_);
        SDL_Quit();
        throw WindowError(why);
    }
    // Whole-number scaling, aspect kept, black borders round it.
    SDL_RenderSetLogicalSize(renderer_, screen_width, screen_height);
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);

    SDL_DisplayMode mode;
    if (SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 && mode.refresh_rate > 0) {
        refresh_ms_ = static_cast<std::uint64_t>(std::max(1, 1000 / mode.refresh_rate));
    }
    SDL_StartTextInput();
    start_ms_ = SDL_GetTicks64();
}

SdlHost::~SdlHost() {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_Quit();
}

std::uint64_t SdlHost::clock_ticks() { return ticks_after_ms(SDL_GetTicks64() - start_ms_); }

void SdlHost::toggle_fullscreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    needs_redraw_ = true;
}

void SdlHost::handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
    case SDL_QUIT:
        throw ProgramEnded{EndReason::window_closed};
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_EXPOSED: case SDL_WINDOWEVENT_SHOWN: case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: case SDL_WINDOWEVENT_MAXIMIZED:
            needs_redraw_ = true;
            break;
        default:
            break;
        }
        return;
    case SDL_RENDER_TARGETS_RESET: case SDL_RENDER_DEVICE_RESET:
        needs_redraw_ = true;
        return;
    case SDL_KEYDOWN: {
        // F11 and Alt+Enter belong to the window, not to the program.
        const SDL_Keysym& k = event.key.keysym;
        if (k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT))) {
            if (!event.key.repeat) toggle_fullscreen();
            return;
        }
        translator_.translate(event, keys);
        return;
    }
    case SDL_TEXTINPUT:
        translator_.translate(event, keys);
        return;
    default:
        return;
    }
}

void SdlHost::show(Screen& screen) {
    if (screen.take_changes().empty() && !needs_redraw_) return;
    void* raw = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &raw, &pitch) == 0) {
        static const auto argb = [] {
            std::array<Uint32, 16> lut{};
            for (std::size_t i = 0; i < palette.size(); ++i) {
                lut[i] = 0xFF000000u | (Uint32{palette[i].r} << 16) | (Uint32{palette[i].g} << 8) | palette[i].b;
            }
            return lut;
        }();
        const Pixels& px = screen.pixels();
        for (int y = 0; y < screen_height; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(raw) + static_cast<std::ptrdiff_t>(y) * pitch);
            const std::uint8_t* src = &px[static_cast<std::size_t>(y * screen_width)];
            for (int x = 0; x < screen_width; ++x) row[x] = argb[src[x] & 15];
        }
        if (screen.cursor_visible()) {
            const Screen::CursorBar bar = screen.cursor_bar();
            for (int y = bar.y; y < bar.y + bar.height; ++y) {
                auto* row = reinterpret_cast<Uint32*>(static_cast<unsigned char*>(raw) + static_cast<std::ptrdiff_t>(y) * pitch);
                for (int x = bar.x; x < bar.x + bar.width; ++x) row[x] = argb[static_cast<std::size_t>(screen.text_color())];
            }
        }
        SDL_UnlockTexture(texture_);
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);

    needs_redraw_ = false;
}

void SdlHost::pump(KeyQueue& keys) {
    // Polled once a frame: asking X for events at most once a millisecond
    // keeps the window from slowing the model.
    const std::uint64_t now = SDL_GetTicks64();
    if (now != last_pump_ms_) {
        last_pump_ms_ = now;
        SDL_Event event;
        while (SDL_PollEvent(&event)) handle(event, keys);
    }
}

void SdlHost::sleep_until(std::uint64_t due_ms, KeyQueue& keys) {
    for (std::uint64_t now = SDL_GetTicks64(); now < due_ms; now = SDL_GetTicks64()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<std::uint64_t>(due_ms - now, 500)))) {
            handle(event, keys);
            while (SDL_PollEvent(&event)) handle(event, keys);
        }
    }
}

void SdlHost::wait(Screen& screen, KeyQueue& keys, WaitFor what) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, keys);
    show(screen);
    switch (what) {
    case WaitFor::key:
        if (keys.empty() && SDL_WaitEventTimeout(&event, 500)) {
            handle(event, keys);
            while (SDL_PollEvent(&event)) handle(event, keys);
        }
        return;
    case WaitFor::tick:
        // Keys waiting in the buffer do not end a wait for the clock.
        sleep_until(start_ms_ + ms_of_tick(clock_ticks() + 1), keys);
        return;
    case WaitFor::refresh: {
        // A frame that took longer than a refresh starts the count afresh.
        const std::uint64_t now = SDL_GetTicks64();
        if (next_refresh_ms_ + refresh_ms_ < now) next_refresh_ms_ = now;
        sleep_until(next_refresh_ms_, keys);
        next_refresh_ms_ += refresh_ms_;
        return;
    }
    }
}

} // namespace slingshot
