#include "hosts/web/browser_host.hpp"

#include <emscripten.h>

#include <array>
#include <utility>
#include <vector>

#include "core/pc_clock.hpp"
#include "view/scaler.hpp"

// The page's side of each call is in web/page.js (slingshotPage). A wait
// returns at once: the page calls the program back (web_main.cpp) once what
// is waited for has come.

// The next key the page took, its bytes in buffer: their number, plus 256
// for a held key's repeat; -1 when no key is waiting.
EM_JS(int, slingshot_page_take_key, (std::uint8_t* buffer, int size), {
    return slingshotPage.takeKey(buffer, size);
});
EM_JS(void, slingshot_page_wait_for_key, (), { slingshotPage.waitForKey(); });
EM_JS(void, slingshot_page_sleep_until, (double due_ms), { slingshotPage.sleepUntil(due_ms); });
EM_JS(void, slingshot_page_wait_for_refresh, (), { slingshotPage.waitForRefresh(); });
// The page calls back with 1 once the user asks for a new start, with 0
// when the picture must be drawn again meanwhile.
EM_JS(void, slingshot_page_wait_for_restart, (), { slingshotPage.waitForRestart(); });
// The display pixels the picture may fill and the scale rule: width, height
// and 1 for whole numbers.
EM_JS(void, slingshot_page_display_area, (int* out), { slingshotPage.displayArea(out); });
// Shows the part (x, y, width, height) of the picture, whose pixels are at
// `picture`, image_width x image_height, row after row; the picture is
// placed at (left, top) of its area.
EM_JS(void, slingshot_page_put_display,
      (const std::uint32_t* picture, int image_width, int image_height, int left, int top, int x, int y, int width,
       int height),
      { slingshotPage.putDisplay(picture, image_width, image_height, left, top, x, y, width, height); });
EM_JS(double, slingshot_page_now_ms, (), { return performance.now(); });
// The font the page unpacked before the program started: its size, and
// its bytes copied to `to`.
EM_JS(int, slingshot_page_font_size, (), { return Module['font'] ? Module['font'].length : 0; });
EM_JS(void, slingshot_page_copy_font, (std::uint8_t* to), {
    HEAPU8.set(Module['font'], to);
    Module['font'] = null;
});
// The message and its kind, as BrowserHost::Words numbers them.
EM_JS(void, slingshot_page_say, (const char* text, int kind), {
    slingshotPage.say(UTF8ToString(text),
                      ['question', 'answer', 'hint', 'start', 'progress', 'encounter', 'report'][kind]);
});
EM_JS(void, slingshot_page_ask, (const char* text), { slingshotPage.ask(UTF8ToString(text)); });
EM_JS(void, slingshot_page_echo, (const char* text), { slingshotPage.echo(UTF8ToString(text)); });
// The moment the cycle has come to, as BrowserHost::Moment numbers them.
EM_JS(void, slingshot_page_follow, (int stage, int n, int count), {
    slingshotPage.follow(['question', 'start', 'run', 'paused', 'end'][stage], n, count);
});
EM_JS(void, slingshot_page_describe, (const char* text), { slingshotPage.describe(UTF8ToString(text)); });
// The screen as shown is at `colours` from now on, a colour number a pixel,
// and the palette's colours at `palette`, red, green, blue and alpha bytes
// a colour (neither ever moves).
EM_JS(void, slingshot_page_screen_at, (const std::uint8_t* colours, const std::uint32_t* palette), {
    slingshotPage.screenAt(colours, palette);
});

namespace slingshot {
namespace {

// Little-endian words whose bytes are the canvas's R, G, B, A.
constexpr PixelFormat32 canvas_format{0, 8, 16, 0xFF000000u};

constexpr int repeat_flag = 256;

} // namespace

BrowserHost::BrowserHost()
    : shown_colours_(new std::uint8_t[static_cast<std::size_t>(screen_width) * screen_height]),
      start_ms_(slingshot_page_now_ms()) {
    for (std::size_t i = 0; i < palette.size(); ++i) {
        shown_palette_[i] = canvas_format.pack(palette[i].r, palette[i].g, palette[i].b);
    }
    std::vector<std::uint8_t> font(static_cast<std::size_t>(slingshot_page_font_size()));
    slingshot_page_copy_font(font.data());
    use_packed_font(font.data(), font.size());
}

std::uint64_t BrowserHost::clock_ticks() {
    const double elapsed = slingshot_page_now_ms() - start_ms_;
    return elapsed > 0.0 ? ticks_after_ms(static_cast<std::uint64_t>(elapsed)) : 0;
}

void BrowserHost::pump(KeyQueue& keys) {
    std::array<std::uint8_t, 8> bytes{};
    for (;;) {
        const int taken = slingshot_page_take_key(bytes.data(), static_cast<int>(bytes.size()));
        if (taken < 0) return;
        const int length = taken & (repeat_flag - 1);
        keys.push(std::string(reinterpret_cast<const char*>(bytes.data()), static_cast<std::size_t>(length)),
                  (taken & repeat_flag) ? Press::repeat : Press::first);
    }
}

void BrowserHost::keep_shown(const Screen& screen, const ChangedArea& changed) {
    if (&screen != shown_) {
        screen.shown_rect({0, 0, screen_width, screen_height}, shown_colours_.get(), screen_width);
        if (!shown_) slingshot_page_screen_at(shown_colours_.get(), shown_palette_.data());
        shown_ = &screen;
        return;
    }
    for (const PixelRect& r : changed.rects()) {
        screen.shown_rect(r, shown_colours_.get() + static_cast<std::ptrdiff_t>(r.y) * screen_width + r.x, screen_width);
    }
}

void BrowserHost::show(Screen& own) {
    Screen& screen = instead_ ? *instead_ : own;
    const bool other = &screen != shown_;
    const ChangedArea changed = screen.take_changes();
    keep_shown(screen, changed);

    std::array<int, 3> area{};
    slingshot_page_display_area(area.data());
    const ScaleRule rule = area[2] != 0 ? ScaleRule::whole : ScaleRule::fit;
    const bool resized = !display_ || area[0] != display_area_[0] || area[1] != display_area_[1] || rule != display_rule_;
    if (resized) {
        display_area_ = {area[0], area[1]};
        display_rule_ = rule;
        display_layout_ = layout_in(area[0], area[1], rule);
        display_.emplace(display_layout_.picture.width, display_layout_.picture.height);
        const auto size = static_cast<std::size_t>(display_layout_.picture.area());
        if (size != display_image_size_) {
            display_image_.reset(); // freed first: the page's memory need not hold both
            display_image_.reset(new std::uint32_t[size]);
            display_image_size_ = size;
        }
    }
    const PixelRect& place = display_layout_.picture;
    if (place.empty()) return;
    const Surface32 picture{display_image_.get(), place.width, place.width, place.height};
    const auto put = [&](const PixelRect& p) {
        display_->draw(screen, p, canvas_format, picture);
        slingshot_page_put_display(display_image_.get(), place.width, place.height, place.x, place.y, p.x, p.y, p.width,
                                   p.height);
    };
    if (resized || other) {
        put({0, 0, place.width, place.height});
        return;
    }
    for (const PixelRect& r : changed.rects()) put(display_->picture_rect(r));
}

void BrowserHost::follow(Moment moment, int question, int questions) {
    slingshot_page_follow(static_cast<int>(moment), question, questions);
}

void BrowserHost::say(const std::string& message, Words kind) {
    slingshot_page_say(message.c_str(), static_cast<int>(kind));
}

void BrowserHost::ask(const std::string& question) {
    slingshot_page_ask(question.c_str());
    say(question, Words::question);
}

void BrowserHost::tell_page(bool frames_running) {
    if (echo_.typed() != echoed_) {
        echoed_ = echo_.typed();
        slingshot_page_echo(echoed_.c_str());
    }
    // While frames follow each other at the display's rate, the picture's
    // name (its frame number) changes a few times a second, not every
    // frame: no one hears it faster, and each change costs the page a new
    // name in its accessibility tree. Any other wait names it at once.
    if (!picture_ || picture_->changes() == description_changes_) return;
    const double now = slingshot_page_now_ms();
    if (frames_running && now - described_ms_ < describe_every_ms) return;
    description_changes_ = picture_->changes();
    if (std::string text = picture_->text(); text != described_) {
        described_ = std::move(text);
        described_ms_ = now;
        slingshot_page_describe(described_.c_str());
    }
}

void BrowserHost::wait(Screen& screen, KeyQueue& keys, WaitFor what) {
    pump(keys);
    show(screen);
    echo_.waiting(what);
    tell_page(what == WaitFor::refresh);
    calls_back_ = true;
    switch (what) {
    case WaitFor::key:
        if (keys.empty()) {
            slingshot_page_wait_for_key();
        } else {
            calls_back_ = false;
        }
        break;
    case WaitFor::tick:
        // Keys that come meanwhile do not end a wait for the clock.
        slingshot_page_sleep_until(start_ms_ + static_cast<double>(ms_of_tick(clock_ticks() + 1)));
        break;
    case WaitFor::refresh:
        slingshot_page_wait_for_refresh();
        break;
    }
}

void BrowserHost::woken(KeyQueue& keys) { pump(keys); }

void BrowserHost::show_instead(Screen* other, Screen& own) {
    instead_ = other;
    show(own);
}

void BrowserHost::wait_for_restart(Screen& screen) {
    show(screen);
    echo_.program_ended();
    if (picture_) picture_->program_ended();
    tell_page(false);
    slingshot_page_wait_for_restart();
}

void BrowserHost::restart_waited(Screen& screen) {
    // Drawn again meanwhile whenever the page's area changes.
    show(screen);
    slingshot_page_wait_for_restart();
}

} // namespace slingshot
