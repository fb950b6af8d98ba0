#include "support/key_stream.hpp"

#include <algorithm>

#include "app/main_cycle.hpp"
#include "physics/model.hpp"
#include "core/console.hpp"
#include "hosts/headless/headless_host.hpp"
#include "core/keys.hpp"

namespace slingshot::testing {
namespace {

struct Event {
    enum Kind { press, close, clock } kind;
    std::string key;
    bool ahead = false; // typed ahead rather than at the next wait for a key
    std::uint64_t ticks = 0;
};

Event press_event(std::string key, bool ahead) { return {Event::press, std::move(key), ahead, 0}; }

// A byte's low seven bits say what happens, its top bit whether a key is
// typed ahead. Enter is common so that streams get past the dialog.
std::vector<Event> decode(const std::uint8_t* data, std::size_t size) {
    static const char* const samples[] = {"\xc3\xa9", "\xe2\x82\xac", "\xe4\xb8\xad", "\xf0\x9f\x98\x80",
                                          "\xff",     "\x7f",          "\t",           "\x1f"};
    std::vector<Event> events;
    std::size_t i = 0;
    const auto next = [&]() -> std::uint8_t { return i < size ? data[i++] : 0; };
    while (i < size) {
        const std::uint8_t b = data[i++];
        const bool ahead = (b & 0x80) != 0;
        const int v = b & 0x7F;
        if (v < 16) {
            events.push_back(press_event(std::string(1, key_enter), ahead));
        } else if (v < 24) {
            events.push_back(press_event(v % 2 ? "N" : "n", ahead));
        } else if (v < 30) {
            events.push_back(press_event(v % 2 ? "S" : "s", ahead));
        } else if (v == 30) {
            events.push_back(press_event(std::string(1, key_escape), ahead));
        } else if (v == 31) {
            events.push_back(press_event(std::string(1, key_backspace), ahead));
        } else if (v < 36) {
            events.push_back(press_event(extended_key(next()), ahead));
        } else if (v == 36) {
            events.push_back({Event::close, {}, false, 0});
        } else if (v == 37) {
            events.push_back({Event::clock, {}, false, next()});
        } else if (v == 38) {
            // Any bytes at all as one key.
            std::string raw;
            for (int n = next() % 8 + 1; n > 0 && i < size; --n) raw += static_cast<char>(next());
            events.push_back(press_event(raw.empty() ? std::string("x") : raw, ahead));
        } else if (v < 47) {
            events.push_back(press_event(samples[v - 39], ahead));
        } else {
            events.push_back(press_event(std::string(1, static_cast<char>(32 + (v - 47))), ahead));
        }
    }
    return events;
}

// True when picture is the screen as a window shows it, the cursor drawn in:
// what picture == screen.shown_pixels() says, a row at a time rather than
// with a copy of the screen at every check (the seeded streams make hundreds
// of thousands of them).
bool shows_screen(const Pixels& picture, const Screen& screen) {
    std::array<std::uint8_t, screen_width> shown;
    for (int y = 0; y < screen_height; ++y) {
        screen.shown_row(y, 0, screen_width, shown.data());
        if (!std::equal(shown.begin(), shown.end(), picture.begin() + static_cast<std::ptrdiff_t>(y) * screen_width)) {
            return false;
        }
    }
    return true;
}

} // namespace

StreamOutcome drive_key_stream(const std::uint8_t* data, std::size_t size, long max_frames) {
    const std::vector<Event> events = decode(data, size);
    HeadlessHost host;
    host.tick_wait_limit = 100'000;
    Console console(host);
    CycleProgress progress;
    StreamOutcome out;
    std::size_t next = 0;
    int last_cycle = 0;
    int last_frame = 0;
    Stage last_stage = Stage::dialog;
    int escape_cycle = -1, escape_frame = 0;
    Stage stage_at_last_show = Stage::dialog;
    int cycle_at_last_show = 0;
    std::uint64_t shows = 0;

    const auto violate = [&](std::string what) {
        if (out.violations.size() < 20) out.violations.push_back(std::move(what));
    };
    const auto check = [&] {
        const Screen& s = console.screen();
        if (s.cursor_row() < 1 || s.cursor_row() > text_rows || s.cursor_column() < 1 ||
            s.cursor_column() > text_columns) {
            violate("cursor off the grid");
        }
        if (s.text_color() < 0 || s.text_color() > 15) violate("text colour out of range");
        if (progress.cycle != last_cycle) {
            last_cycle = progress.cycle;
            last_frame = 0;
        }
        if (progress.frame < last_frame || progress.frame > last_frame + 1 || progress.frame > frames_per_run) {
            violate("frames did not advance one at a time");
        }
        if ((progress.stage == Stage::report || progress.stage == Stage::end_wait) && progress.frame != frames_per_run) {
            violate("a report after " + std::to_string(progress.frame) + " frames");
        }
        if (progress.stage == Stage::end_wait && last_stage != Stage::end_wait) ++out.reports;
        last_stage = progress.stage;
        last_frame = progress.frame;
        // ESC in the keyboard buffer is the next key taken, whatever waits
        // ahead of it: the program computes no more than the frame it is in.
        if (escape_cycle < 0 && host.escapes_delivered() > 0) {
            escape_cycle = progress.cycle;
            escape_frame = progress.frame;
        } else if (escape_cycle >= 0 && (progress.cycle != escape_cycle || progress.frame > escape_frame + 1)) {
            violate("the program went on after an ESC");
        }
    };
    // What a window that draws only the changed rectangles shows must be
    // the screen itself, cursor and all. A wrong picture stays wrong until
    // that part is drawn again, so checking every 16th wait, and the first
    // of each stage, finds it at a fraction of the cost of checking all.
    host.on_show = [&](HeadlessHost& h) {
        const bool new_stage = progress.stage != stage_at_last_show || progress.cycle != cycle_at_last_show;
        stage_at_last_show = progress.stage;
        cycle_at_last_show = progress.cycle;
        if (!new_stage && ++shows % 16 != 0) return;
        if (!shows_screen(h.shown(), console.screen())) violate("a window would not show what is on the screen");
    };
    host.on_input = [&](HeadlessHost& h) {
        check();
        out.frames = static_cast<long>(std::max(0, progress.cycle - 1)) * frames_per_run + progress.frame;
        if (out.frames >= max_frames) {
            h.close_window();
            return;
        }
        // Release events up to the next key that waits for a wait.
        for (int released = 0; next < events.size() && released < 4; ++released) {
            const Event& e = events[next];
            if (e.kind == Event::press) {
                if (e.ahead) {
                    h.type_ahead(e.key);
                    ++next;
                    continue;
                }
                if (h.typed_pending() == 0) {
                    h.type(e.key);
                    ++next;
                }
                break;
            }
            ++next;
            if (e.kind == Event::close) {
                h.close_window();
                break;
            }
            h.advance_clock(e.ticks);
        }
    };

    try {
        console.finish(main_cycle(console, &progress));
    } catch (const ProgramEnded& ended) {
        out.reason = ended.reason;
    }
    check();
    out.cycles = progress.cycle;
    for (std::uint8_t p : console.screen().pixels()) {
        if (p > 15) {
            violate("a pixel outside the palette");
            break;
        }
    }
    if (out.reason == EndReason::end_program && host.escapes_delivered() == 0) {
        violate("the program ended without an ESC");
    }
    if (out.reason == EndReason::script_ended && host.escapes_delivered() > 0) {
        violate("an ESC was taken without ending the program");
    }
    return out;
}

} // namespace slingshot::testing
