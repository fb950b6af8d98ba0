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

    void pump(KeyQueue& keys) override;
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override;
    std::uint64_t clock_ticks() override;

private:
    void handle(const SDL_Event& event, KeyQueue& keys);
    void show(Screen& screen);
    // Takes in events until the given time on SDL's clock.
    void sleep_until(std::uint64_t due_ms, KeyQueue& keys);
    void toggle_fullscreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    KeyTranslator translator_;
    std::uint64_t start_ms_ = 0;
    std::uint64_t last_pump_ms_ = 0;
    std::uint64_t refresh_ms_ = 16;
    std::uint64_t next_refresh_ms_ = 0;
    bool needs_redraw_ = true;
};

} // namespace slingshot
