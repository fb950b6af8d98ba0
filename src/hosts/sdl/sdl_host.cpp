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
#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/pc_clock.hpp"
#include "words/words.hpp"
#include "hosts/sdl/ending_signals.hpp"
#include "hosts/sdl/sdl_keys.hpp"
#include "view/window_drawing.hpp"
#include "hosts/sdl/window_host.hpp"
#include "hosts/sdl/window_icon.hpp"
#include "hosts/sdl/x_error_filter.hpp"

namespace slingshot {
namespace {

// How long the title bar says where a save went.
constexpr std::uint64_t saved_title_ms = 5000;
// Where SDL does not know the display's rate.
constexpr int default_refresh_hz = 60;
// The longest a wait sleeps in one go, so that it never depends on a
// single wake-up arriving.
constexpr std::uint64_t longest_sleep_ms = 500;

std::string sdl_error(const std::string& what) { return what + ": " + SDL_GetError(); }

std::string window_title() { return say(Words::window_title); }

template <auto release>
struct Release {
    template <class T>
    void operator()(T* p) const {
        release(p);
    }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, Release<SDL_FreeSurface>>;

// The X display and window behind an SDL window; both null when it is on
// no X display.
struct XWindow {
    Display* display = nullptr;
    Window window = 0;
    explicit operator bool() const { return display != nullptr; }
};
XWindow x_window_of(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        return {info.info.x11.display, info.info.x11.window};
    }
    return {};
}

using OwnedWindow = std::unique_ptr<SDL_Window, Release<SDL_DestroyWindow>>;

// A variable set to nothing counts as not set, as it does for SDL and Xlib.
const char* set_in_environment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// Whether a window manager runs on the X display (and so will frame the
// window); false on other displays and where it cannot be asked.
bool window_manager_running(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &data) == Success &&
                       type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return found;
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
                throw WindowError(say(Words::window_no_display));
            }
            // Probing for Wayland where there is none only adds noise on stderr.
            if (!wayland) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        }
        // SIGINT and SIGTERM are the program's own (EndingSignals).
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        const char* chosen = set_in_environment("SDL_VIDEODRIVER");
        if (x_display && (chosen ? SDL_strcasecmp(chosen, "x11") == 0 : !wayland)) look_at_x_display();
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::string why = !driver_chosen && !wayland ? say(Words::window_cannot_open_on, {{"display", x_display}})
                                                         : say(Words::window_cannot_open);
            why = sdl_error(why);
            SDL_Quit();
            throw WindowError(why);
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        if (!driver_chosen && driver &&
            (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
            SDL_Quit();
            throw WindowError(say(Words::window_no_display_reached));
        }
        // On X11 the window's own surface is X shared memory; by default SDL
        // would put a GL texture behind it and load a GL driver for that.
        // Other drivers (Wayland) have no surface of their own and keep
        // SDL's choice. Read when the window's surface is first made.
        if (driver && std::strcmp(driver, "x11") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        // X's own events, for the one SDL does not report: the window
        // destroyed by another client.
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Whether a window manager runs on the X display, and will frame the
    // window; false on other displays.
    bool window_manager() const {
        const char* driver = SDL_GetCurrentVideoDriver();
        return window_manager_ && driver && std::strcmp(driver, "x11") == 0;
    }

private:
    // Asked on a connection of its own before SDL opens the display, so
    // that the window can be made where it is to be. SDL takes every screen
    // of an X display for a display of its own, all at (0, 0), and puts the
    // window on the first: where DISPLAY names a screen of several
    // (":0.1"), SDL is told to leave XRandR aside and see only that one.
    void look_at_x_display() {
        Display* display = XOpenDisplay(nullptr);
        if (!display) return; // SDL says why
        window_manager_ = window_manager_running(display);
        if (ScreenCount(display) > 1) SDL_SetHint(SDL_HINT_VIDEO_X11_XRANDR, "0");
        XCloseDisplay(display);
    }

    bool window_manager_ = false;
};

// SDL's audio, from the first time the sound is turned on: a device fed
// from SDL's own queue, which its thread plays from. Nothing here waits
// for it.
class SdlAudio {
public:
    explicit SdlAudio(int rate) : rate_(rate) {}
    ~SdlAudio() {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    void turn(bool on) {
        on_ = on;
        if (on && device_ == 0 && !failed_) open();
        if (device_ == 0) return;
        if (!on) SDL_ClearQueuedAudio(device_);
        SDL_PauseAudioDevice(device_, on ? 0 : 1);
    }
    bool on() const { return on_; }
    bool heard() const { return on_ && device_ != 0; }

    void play(std::span<const std::int16_t> samples) {
        if (!heard() || samples.empty()) return;
        const std::uint32_t queued = SDL_GetQueuedAudioSize(device_) / sizeof(std::int16_t);
        // Frames that come faster than they play (a display faster than the
        // nominal 60 Hz of a fast run) would build up a lag: such samples go.
        if (queued > static_cast<std::uint32_t>(rate_ / 4)) return;
        // From silence, a twentieth of a second of it first, so that the
        // next frame's samples are in before these have played.
        if (queued == 0) {
            const std::vector<std::int16_t> lead(static_cast<std::size_t>(rate_ / 20), 0);
            SDL_QueueAudio(device_, lead.data(), static_cast<Uint32>(lead.size() * sizeof(std::int16_t)));
        }
        SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
    }

private:
    void open() {
        if (!initialised_) {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail();
            initialised_ = true;
        }
        SDL_AudioSpec want{};
        want.freq = rate_;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        // The device plays what is asked for; SDL converts if it must.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        if (device_ == 0) fail();
    }
    void fail() {
        failed_ = true;
        std::fprintf(stderr, "slingshot: %s\n", say(Words::window_no_sound, {{"why", SDL_GetError()}}).c_str());
    }

    int rate_;
    bool on_ = false;
    bool initialised_ = false;
    bool failed_ = false; // said once, not tried again
    SDL_AudioDeviceID device_ = 0;
};

// The frame a window manager puts round the window, until it says what its
// own is: a title bar and thin borders.
struct Frame {
    int top = 48, left = 8, bottom = 8, right = 8;
};

// The usable part of the desktop (without panels and docks) on the display
// the window is on, or the whole display where that is not known.
SDL_Rect work_area(int display) {
    SDL_Rect r{0, 0, screen_width, screen_height};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) SDL_GetDisplayBounds(display, &r);
    return r;
}

// The window's picture at its largest within the work area, frame and all:
// its size, and no smaller than it must be.
SDL_Rect first_place(const SDL_Rect& area, const Frame& frame, ScaleRule rule) {
    const WindowLayout l =
        layout_in(area.w - frame.left - frame.right, area.h - frame.top - frame.bottom, rule);
    const int w = std::max(1, l.picture.width), h = std::max(1, l.picture.height);
    return {area.x + frame.left + (area.w - frame.left - frame.right - w) / 2,
            area.y + frame.top + (area.h - frame.top - frame.bottom - h) / 2, w, h};
}

// Whether SDL is to draw the window's pixels through GL: where asked to
// (SDL_FRAMEBUFFER_ACCELERATION), or where the display's pixels are not
// 8 bits to each of red, green and blue (a 30-bit display), which SDL's X
// shared memory cannot fill. The window is then made for GL from the
// start, since SDL would otherwise make it again, somewhere else.
bool draws_through_gl(int display) {
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.format == SDL_PIXELFORMAT_UNKNOWN) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
    }
    const char* hint = SDL_GetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
    return hint && (std::strcmp(hint, "1") == 0 || SDL_strcasecmp(hint, "true") == 0 ||
                    SDL_strcasecmp(hint, "opengl") == 0);
}

// The window's 32-bit pixel format, when the display's is one the picture
// can be drawn in directly: 8 bits for each of red, green and blue.
std::optional<PixelFormat32> format_of(const SDL_PixelFormat* f) {
    if (f->BytesPerPixel != 4 || f->Rloss != 0 || f->Gloss != 0 || f->Bloss != 0) return std::nullopt;
    return PixelFormat32{f->Rshift, f->Gshift, f->Bshift, f->Amask};
}

void set_icon(SDL_Window* window) {
    // SDL copies the pixels into the window's icon property at once.
    const OwnedSurface icon(SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(window_icon_argb), window_icon_width, window_icon_height, 32,
        window_icon_width * 4, SDL_PIXELFORMAT_ARGB8888));
    if (icon) SDL_SetWindowIcon(window, icon.get());
}

class SdlHost final : public WindowHost {
public:
    SdlHost(ScaleRule rule, SaveRequest save, WindowSound sound, TypedEcho typed);
    ~SdlHost() override;

    void pump(KeyQueue& keys) override;
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override;
    std::uint64_t clock_ticks() override { return ticks_after_ms(SDL_GetTicks64() - start_ms_); }
    void play(std::span<const std::int16_t> samples) override { audio_.play(samples); }
    bool sound_heard() const override { return audio_.heard(); }

private:
    void handle(const SDL_Event& event, KeyQueue& keys);
    // Ends the program when a signal has asked for it.
    static void check_signals();
    // Why the window cannot be drawn in, in the user's terms where the
    // display's depth is the reason.
    std::string cannot_draw() const;
    void take_events(KeyQueue& keys);
    // Takes in events until the given time on SDL's clock; they have all
    // been taken in when it returns.
    void sleep_until(std::uint64_t due_ms, KeyQueue& keys);
    // Sleeps for up to `ms` milliseconds, until the display has something
    // for the window; false when the time ran out with nothing from it.
    bool display_wakes_within(int ms, KeyQueue& keys);
    void show(Screen& screen);
    // The window's surface as it is now; false when there is none to draw on.
    bool prepare_surface();
    void toggle_fullscreen();
    // Whether a key-down of F11 or Alt+Enter is a press, not the keyboard
    // repeating a held key.
    bool window_key_pressed(const SDL_KeyboardEvent& key);
    // Saves the screen, as shown, when Ctrl+S has asked for it; puts the
    // title back once the save's line has been shown long enough.
    void save_if_asked(const Screen& screen);
    void read_refresh_rate();
    // Fits the window, frame and all, into the work area once the window
    // manager's frame is known.
    void fit_to_work_area();

    // In this order: the signals and the filter outlive SDL, SDL outlives
    // the window.
    EndingSignals signals_;
    XErrorFilter x_errors_;
    SdlVideo video_;
    SdlAudio audio_;
    std::function<void(bool)> sound_switched_;
    TypedEcho typed_;
    OwnedWindow window_;
    SDL_Surface* surface_ = nullptr; // the window's own; SDL frees it
    // The window's X connection; null on other displays.
    Display* x_display_ = nullptr;
    // Whether SDL sends the window's pixels to X itself (not through GL),
    // and waits for X to have taken them: it then sends all else asked too.
    bool x_pixels_ = false;
    // Nothing has been asked of X since: there is nothing to send it.
    bool x_sent_ = false;
    // Where the window's pixels are not 32-bit: drawn here, then converted.
    OwnedSurface shadow_;
    ScaleRule rule_;
    std::optional<WindowDrawing> drawing_;
    PixelFormat32 format_{};
    bool whole_window_ = true;
    // When F11 or Alt+Enter was last taken as a press.
    std::optional<Uint32> window_key_ms_;
    bool placed_ = false; // the first size and place are final
    // The X window was destroyed by another client.
    bool window_gone_ = false;

    SaveRequest save_;
    bool save_asked_ = false;
    std::uint64_t title_until_ms_ = 0; // 0: the title is the window's own

    KeyTranslator translator_;
    std::uint64_t start_ms_ = 0;
    // The millisecond on SDL's clock by which all events were taken in.
    std::uint64_t last_pump_ms_ = 0;
    // When SDL last took in events: at least once a second, for what it
    // does besides (a change of focus it puts off for a moment, among others).
    std::uint64_t sdl_pump_ms_ = 0;
    std::uint64_t refresh_period_us_ = 1'000'000 / default_refresh_hz;
    std::uint64_t next_refresh_us_ = 0;
};

SdlHost::SdlHost(ScaleRule rule, SaveRequest save, WindowSound sound, TypedEcho typed)
    : audio_(sound.rate), sound_switched_(std::move(sound.switched)), typed_(std::move(typed)), rule_(rule),
      save_(std::move(save)) {
    if (sound.on) audio_.turn(true);
    // Made at its final size and place: once made, a window is moved and
    // resized only by round trips to the display. Without a window manager
    // there is no frame; with one, its frame is allowed for until it says
    // how large it is. Hidden until its minimum size and icon are set, so
    // that the window manager sees them when it first places the window.
    placed_ = !video_.window_manager();
    const int display = 0;
    const SDL_Rect place = first_place(work_area(display), placed_ ? Frame{0, 0, 0, 0} : Frame{}, rule_);
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
    x_pixels_ = !draws_through_gl(display);
    if (!x_pixels_) {
        window_.reset(
            SDL_CreateWindow(window_title().c_str(), place.x, place.y, place.w, place.h, flags | SDL_WINDOW_OPENGL));
    }
    // Where GL cannot be had, SDL finds another way when the surface is made.
    if (!window_) window_.reset(SDL_CreateWindow(window_title().c_str(), place.x, place.y, place.w, place.h, flags));
    if (!window_) throw WindowError(sdl_error(say(Words::window_cannot_open)));
    // No smaller than the screen's pixels, unless the desktop is.
    SDL_SetWindowMinimumSize(window_.get(), std::min(screen_width, place.w), std::min(screen_height, place.h));
    set_icon(window_.get());
    SDL_ShowWindow(window_.get());
    if (!SDL_GetWindowSurface(window_.get())) throw WindowError(cannot_draw());
    read_refresh_rate();
    SDL_StartTextInput();
    x_display_ = x_window_of(window_.get()).display;
    start_ms_ = SDL_GetTicks64();
}

void SdlHost::fit_to_work_area() {
    Frame frame;
    if (SDL_GetWindowBordersSize(window_.get(), &frame.top, &frame.left, &frame.bottom, &frame.right) != 0) return;
    // Not known until the window manager has framed the window.
    if (frame.top + frame.left + frame.bottom + frame.right == 0) return;
    placed_ = true;
    const SDL_Rect place = first_place(work_area(std::max(0, SDL_GetWindowDisplayIndex(window_.get()))), frame, rule_);
    int w = 0, h = 0;
    SDL_GetWindowSize(window_.get(), &w, &h);
    if (w != place.w || h != place.h) SDL_SetWindowSize(window_.get(), place.w, place.h);
    SDL_SetWindowPosition(window_.get(), place.x, place.y);
}

SdlHost::~SdlHost() {
    if (!window_gone_) return;
    // SDL 2.26 hides a window before destroying it and then waits for X to
    // say it is unmapped, which a window already destroyed never does: the
    // wait is given what it waits for.
    const XWindow x = x_window_of(window_.get());
    if (!x) return;
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.display = x.display;
    unmapped.xunmap.event = x.window;
    unmapped.xunmap.window = x.window;
    XPutBackEvent(x.display, &unmapped);
}

std::string SdlHost::cannot_draw() const {
    const std::string sdl_says = sdl_error(say(Words::window_cannot_draw));
    const XWindow x = x_window_of(window_.get());
    if (!x) return sdl_says;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.display, x.window, &attributes) == 0) return sdl_says;
    // Deeper displays fail for other reasons, which SDL's words give.
    if (attributes.depth >= 15) return sdl_says;
    return say(Words::window_too_shallow,
               {{"display", DisplayString(x.display)}, {"depth", std::to_string(attributes.depth)}});
}

void SdlHost::check_signals() {
    if (EndingSignals::received() != 0) throw ProgramEnded{EndReason::signalled};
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

bool SdlHost::window_key_pressed(const SDL_KeyboardEvent& key) {
    // On X, SDL takes a press that comes within 2 ms of the same key's
    // release for the keyboard's repeat; X gives it no other sign. A held
    // key first repeats only after a delay of a few hundred milliseconds,
    // so a "repeat" this soon after the last press is a quick second press.
    constexpr Uint32 quicker_than_repeat_ms = 150;
    const bool pressed = !key.repeat || (window_key_ms_ && key.timestamp - *window_key_ms_ < quicker_than_repeat_ms);
    if (pressed) window_key_ms_ = key.timestamp;
    return pressed;
}

void SdlHost::save_if_asked(const Screen& screen) {
    if (!save_asked_ && title_until_ms_ == 0) return;
    const std::uint64_t now = SDL_GetTicks64();
    if (save_asked_) {
        save_asked_ = false;
        const std::string said = say(Words::window_title_said, {{"title", window_title()}, {"said", save_(screen)}});
        SDL_SetWindowTitle(window_.get(), said.c_str());
        x_sent_ = false;
        title_until_ms_ = now + saved_title_ms;
    } else if (title_until_ms_ != 0 && now >= title_until_ms_) {
        SDL_SetWindowTitle(window_.get(), window_title().c_str());
        x_sent_ = false;
        title_until_ms_ = 0;
    }
}

void SdlHost::handle(const SDL_Event& event, KeyQueue& keys) {
    switch (event.type) {
    case SDL_QUIT:
        throw ProgramEnded{EndReason::window_closed};
    case SDL_SYSWMEVENT: {
        const SDL_SysWMmsg* m = event.syswm.msg;
        if (m && m->subsystem == SDL_SYSWM_X11 && m->msg.x11.event.type == DestroyNotify &&
            m->msg.x11.event.xdestroywindow.window == x_window_of(window_.get()).window) {
            window_gone_ = true;
            throw ProgramEnded{EndReason::window_closed};
        }
        return;
    }
    case SDL_WINDOWEVENT:
        if (!placed_) fit_to_work_area();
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
        // F11 and Alt+Enter belong to the window, not to the program; so
        // does F2, the sound's switch.
        const SDL_Keysym& k = event.key.keysym;
        if (k.sym == SDLK_F2) {
            if (!event.key.repeat) {
                audio_.turn(!audio_.on());
                if (sound_switched_) sound_switched_(audio_.on());
            }
            return;
        }
        if (k.sym == SDLK_F11 || ((k.sym == SDLK_RETURN || k.sym == SDLK_KP_ENTER) && (k.mod & KMOD_ALT))) {
            if (window_key_pressed(event.key)) toggle_fullscreen();
            return;
        }
        // Ctrl+S keeps what the window shows; a plain S is the program's.
        if (save_ && k.sym == SDLK_s && (k.mod & KMOD_CTRL) && !(k.mod & (KMOD_ALT | KMOD_GUI))) {
            if (!event.key.repeat) save_asked_ = true;
            return;
        }
        translator_.key_down({k.sym, k.scancode, k.mod, event.key.repeat != 0}, keys);
        return;
    }
    case SDL_TEXTINPUT:
        translator_.text_input(event.text.text, keys);
        if (typed_) typed_(event.text.text);
        return;
    default:
        return;
    }
}

void SdlHost::take_events(KeyQueue& keys) {
    // What SDL does for the events may ask things of X.
    x_sent_ = false;
    last_pump_ms_ = sdl_pump_ms_ = SDL_GetTicks64();
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event, keys);
}

bool SdlHost::prepare_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_.get());
    if (!s) return false;
    if (s == surface_ && drawing_ && s->w == drawing_->layout().width && s->h == drawing_->layout().height) {
        return true;
    }
    surface_ = s;
    drawing_.emplace(s->w, s->h, rule_);
    whole_window_ = true;
    if (const auto direct = format_of(s->format)) {
        shadow_.reset();
        format_ = *direct;
        return true;
    }
    // A display of 16 or 24 bits a pixel: SDL converts from 32 bits.
    shadow_.reset(SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_RGB888));
    if (!shadow_) {
        surface_ = nullptr;
        return false;
    }
    format_ = *format_of(shadow_->format);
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
    const WindowRects drawn = drawing_->draw_changes(screen, changes, whole_window_, format_, pixels);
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
    if (count > 0) x_sent_ = x_pixels_;
}

void SdlHost::pump(KeyQueue& keys) {
    check_signals();
    // Asking X for events at most once a millisecond keeps the window from
    // slowing the model; and a frame that follows a wait straight away asks
    // no more than the wait did.
    if (SDL_GetTicks64() != last_pump_ms_) take_events(keys);
}

bool SdlHost::display_wakes_within(int ms, KeyQueue& keys) {
    if (!x_display_) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, ms)) return false;
        handle(event, keys);
        return true;
    }
    // SDL's own wait reads the X connection five times over for each sleep,
    // a dozen system calls in all, more than a frame of a slow run makes to
    // be drawn. Here: what the window asked of the display goes out and what
    // has come in is read, once (after a frame SDL has done both); then the
    // sleep on the connection.
    if (SDL_GetTicks64() - sdl_pump_ms_ >= 1000) return true;
    if (!x_sent_) XFlush(x_display_);
    x_sent_ = true;
    if (XEventsQueued(x_display_, QueuedAlready) > 0 || SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return true;
    pollfd connection{ConnectionNumber(x_display_), POLLIN, 0};
    // A signal (-1) wakes it too, so that it is seen at once.
    return poll(&connection, 1, ms) != 0;
}

void SdlHost::sleep_until(std::uint64_t due_ms, KeyQueue& keys) {
    for (std::uint64_t now = SDL_GetTicks64(); now < due_ms; now = SDL_GetTicks64()) {
        check_signals();
        if (display_wakes_within(static_cast<int>(std::min(due_ms - now, longest_sleep_ms)), keys)) {
            take_events(keys);
        } else {
            // The wait ran out with nothing from the display: every event so
            // far is in.
            last_pump_ms_ = SDL_GetTicks64();
        }
    }
}

void SdlHost::wait(Screen& screen, KeyQueue& keys, WaitFor what) {
    pump(keys);
    show(screen);
    save_if_asked(screen);
    switch (what) {
    case WaitFor::key: {
        SDL_Event event;
        if (keys.empty() && SDL_WaitEventTimeout(&event, static_cast<int>(longest_sleep_ms))) {
            handle(event, keys);
            take_events(keys);
        }
        save_if_asked(screen);
        return;
    }
    case WaitFor::tick:
        // Keys waiting in the buffer do not end a wait for the clock.
        sleep_until(start_ms_ + ms_of_tick(clock_ticks() + 1), keys);
        save_if_asked(screen);
        return;
    case WaitFor::refresh: {
        // One picture a refresh period, kept in microseconds so that a 60 Hz
        // display gets 60 frames a second, not 1000 / 16. A frame that took
        // longer than a period, or a pause, starts the count afresh.
        const std::uint64_t now_us = SDL_GetTicks64() * 1000;
        if (next_refresh_us_ + refresh_period_us_ < now_us) next_refresh_us_ = now_us;
        sleep_until((next_refresh_us_ + 999) / 1000, keys);
        next_refresh_us_ += refresh_period_us_;
        save_if_asked(screen);
        return;
    }
    }
}

} // namespace

std::unique_ptr<WindowHost> open_window(ScaleRule rule, SaveRequest save, WindowSound sound, TypedEcho typed) {
    return std::make_unique<SdlHost>(rule, std::move(save), std::move(sound), std::move(typed));
}

int ending_status() {
    const int signal = EndingSignals::received();
    return signal == 0 ? 0 : status_for_signal(signal);
}

} // namespace slingshot
