#pragma once
// The window: shows the screen buffer scaled by whole numbers, takes in the
// keyboard, and gives the clock. The only part of the program that sees SDL.

#include <SDL.h>

#include <cstdint>
#include <stdexcept>

#include "platform/host.hpp"
#include "platform/sdl_keys.hpp"

namespace slingshot {

// The window could not be opened; what() says why in one line.
class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SdlHost : public Host {
public:
    SdlHost(); // throws WindowError
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    void pump(const Screen& screen, KeyQueue& keys) override;
    void wait(const Screen& screen, KeyQueue& keys, WaitFor what) override;
    std::uint64_t clock_ticks() override;

private:
    void handle(const SDL_Event& event, KeyQueue& keys);
    void show(const Screen& screen);
    bool out_of_date(const Screen& screen) const;
    void toggle_fullscreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    KeyTranslator translator_;
    std::uint64_t start_ms_ = 0;
    std::uint64_t last_pump_ms_ = 0;
    std::uint64_t last_show_ms_ = 0;
    std::uint64_t refresh_ms_ = 16;
    // What the window shows now, to tell when it needs redrawing.
    std::uint64_t shown_generation_ = ~std::uint64_t{0};
    int shown_cursor_row_ = 0, shown_cursor_column_ = 0, shown_cursor_color_ = -1;
    bool shown_cursor_ = false;
    bool needs_redraw_ = true;
};

} // namespace slingshot
