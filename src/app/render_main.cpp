// slingshot-render: runs the program without a window on a script of keys
// and writes what it leads to: the screen as a PNG, the run as an animated
// GIF or its figures as CSV; or checks that a capture of the real window
// shows exactly that screen.

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.hpp"
#include "app/main_cycle.hpp"
#include "files/run_table.hpp"
#include "files/gif_file.hpp"
#include "hosts/headless/headless_host.hpp"
#include "files/output_file.hpp"
#include "files/png_file.hpp"

#ifndef SLINGSHOT_VERSION
#define SLINGSHOT_VERSION "0"
#endif

namespace {

using namespace slingshot;

constexpr const char* program = "slingshot-render";

constexpr const char* usage_lines =
    "Usage: slingshot-render [--cursor] OUT KEY...\n"
    "       slingshot-render --match CAPTURE.png KEY...\n";

constexpr const char* help =
    "Runs slingshot without a window on the keys given and writes what they\n"
    "lead to; OUT's extension says what:\n"
    "  .png  the screen once the keys are used up and the program waits for\n"
    "        another (with --cursor, the text cursor drawn in)\n"
    "  .gif  the last run the keys start, animated: every frame from the\n"
    "        first to the report, 1/50 s each, the report held 3 s\n"
    "  .csv  that run's figures, one row a frame: frame, time, x2, y2, x3, y3,\n"
    "        speed2, speed3, d23, d13, radial3, escape3, escape_fraction\n"
    "With --match, checks instead that CAPTURE.png shows exactly the screen\n"
    "(the text cursor drawn as the window draws it).\n"
    "\n"
    "KEY is one character, or Return, Escape, BackSpace, Tab, space, or F1 to\n"
    "F12; each is pressed when the program next waits for a key. @N:KEY is\n"
    "pressed during the run, once frame N has been drawn; with --match, @?:KEY\n"
    "tries every frame and prints the one that matches.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong\n"
    "command line (or keys that start no run, for a .gif or .csv).\n";

// How long the animation shows each picture, in hundredths of a second.
constexpr int frame_delay_cs = 2;
constexpr int report_hold_cs = 300;

enum class Output { png, gif, csv };

std::optional<Output> output_kind(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == "png") return Output::png;
    if (extension == "gif") return Output::gif;
    if (extension == "csv") return Output::csv;
    return std::nullopt;
}

// A whole number and nothing else.
std::optional<int> whole_number(const std::string& text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

std::optional<std::string> key_named(const std::string& name) {
    if (name == "Return") return std::string(1, key_enter);
    if (name == "Escape") return std::string(1, key_escape);
    if (name == "BackSpace") return std::string(1, key_backspace);
    if (name == "Tab") return std::string(1, key_tab);
    if (name == "space") return std::string(" ");
    if (name.size() >= 2 && name[0] == 'F') {
        const auto n = whole_number(name.substr(1));
        if (n && *n >= 1 && *n <= 10) return extended_key(static_cast<unsigned char>(key_code::f1 + *n - 1));
        if (n && *n == 11) return extended_key(key_code::f11);
        if (n && *n == 12) return extended_key(key_code::f12);
        return std::nullopt;
    }
    if (name.size() == 1) return name;
    return std::nullopt;
}

struct ScriptedKey {
    std::string key;
    int frame = 0; // 0: at the next wait for a key; -1: the frame to search for
};

std::optional<ScriptedKey> parse_key(const std::string& arg) {
    ScriptedKey p;
    std::string name = arg;
    if (arg.size() > 2 && arg[0] == '@') {
        const auto colon = arg.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::string frame = arg.substr(1, colon - 1);
        if (frame == "?") {
            p.frame = -1;
        } else {
            const auto n = whole_number(frame);
            if (!n || *n < 1 || *n > frames_per_run) return std::nullopt;
            p.frame = *n;
        }
        name = arg.substr(colon + 1);
    }
    const auto key = key_named(name);
    if (!key) return std::nullopt;
    p.key = *key;
    return p;
}

// Called each time the program shows its screen, with what a window would
// show and where the cycle stands: every frame is shown once it is drawn,
// and again whenever something changes while it waits (the single-step
// label, for one).
using Watcher = std::function<void(const Pixels&, const CycleProgress&)>;

struct Outcome {
    Screen screen;          // once the keys are used up (or the program has ended)
    CycleProgress progress; // where the cycle stood then
};

Outcome run_program(const std::vector<ScriptedKey>& presses, int search_frame, const Watcher& watch = {}) {
    HeadlessHost host;
    Console console(host);
    CycleProgress progress;
    std::vector<ScriptedKey> during;
    for (const ScriptedKey& p : presses) {
        if (p.frame == 0) {
            host.type(p.key);
        } else {
            during.push_back({p.key, p.frame == -1 ? search_frame : p.frame});
        }
    }
    std::size_t next = 0;
    if (watch) host.on_show = [&](HeadlessHost& h) { watch(h.shown(), progress); };
    host.on_input = [&](HeadlessHost& h) {
        while (next < during.size() && progress.stage == Stage::run && progress.frame >= during[next].frame) {
            h.type_ahead(during[next++].key);
        }
    };
    try {
        main_cycle(console, &progress);
    } catch (const ProgramEnded&) {
    }
    return {console.screen(), progress};
}

// The run the figures and the animation are taken from: the last one the
// keys start. Its table holds the frames the program drew, each as it was
// shown.
struct LastRun {
    int cycle = 0; // 0: the keys start no run
    RunTable table;

    void watch(const CycleProgress& p) {
        if (p.stage != Stage::run) return;
        if (p.cycle != cycle) {
            cycle = p.cycle;
            table = RunTable{};
        }
        // A frame is shown at least once, more often while paused.
        if (p.frame > table.rows()) table.add(p.observed, p.state);
    }
};

// A line on standard error that says how far the animation has come,
// rewritten in place; only where standard error is a terminal.
class ProgressLine {
public:
    explicit ProgressLine(std::string what) : what_(std::move(what)), on_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() { clear(); }

    void frame(int n) {
        if (!on_ || n == shown_) return;
        shown_ = n;
        const std::string text = "\r" + std::string(program) + ": " + what_ + ": frame " + std::to_string(n) +
                                 " of " + std::to_string(frames_per_run);
        width_ = std::max(width_, text.size() - 1);
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    void clear() {
        if (!on_ || width_ == 0) return;
        std::fprintf(stderr, "\r%*s\r", static_cast<int>(width_), "");
        std::fflush(stderr);
        width_ = 0;
    }

private:
    std::string what_;
    bool on_;
    int shown_ = 0;
    std::size_t width_ = 0;
};

// The last run the keys start, every frame a picture, then the report (or
// the screen where the keys leave the run), held for a while. Returns the
// exit status: 0, 1 when the animation could not be made, 2 when the keys
// start no run.
int animate(const std::vector<ScriptedKey>& presses, const std::string& path, std::vector<unsigned char>& bytes,
            std::string& error) {
    std::optional<GifAnimation> gif;
    LastRun last;
    Pixels last_added;
    bool report_added = false;
    ProgressLine progress_line(path);
    const Outcome outcome = run_program(presses, 0, [&](const Pixels& shown, const CycleProgress& p) {
        if (p.stage == Stage::run) {
            if (p.cycle != last.cycle) {
                gif.emplace(); // a later run replaces an earlier one
                last_added.clear();
                report_added = false;
            }
            last.watch(p);
            // A wait that shows nothing new (a key wait in a pause, a
            // wake-up before the tick) adds nothing.
            if (shown != last_added) {
                gif->add(shown, frame_delay_cs);
                last_added = shown;
                progress_line.frame(p.frame);
            }
        } else if (p.stage == Stage::end_wait && p.cycle == last.cycle && gif && !report_added) {
            gif->add(shown, report_hold_cs);
            report_added = true;
        }
    });
    progress_line.clear();
    if (!gif) {
        error = "the keys start no run, so there is nothing to animate";
        return 2;
    }
    // A run the keys leave unfinished: its last picture, already shown,
    // stays on show as the report would.
    if (outcome.progress.cycle == last.cycle && outcome.progress.stage == Stage::run) gif->hold_last(report_hold_cs);
    if (!gif->finish(bytes, &error)) {
        error = path + ": " + error;
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const auto usage_error = [](const std::string& why) {
        std::cerr << program << ": " << why << "\n"
                  << usage_lines << "Try 'slingshot-render --help' for more.\n";
        return 2;
    };
    if (args.empty()) return usage_error("no output file given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "--version" || args[0] == "-V") {
        if (args.size() > 1) return usage_error("unexpected argument '" + args[1] + "' after '" + args[0] + "'");
        const bool version = args[0] == "--version" || args[0] == "-V";
        return print_to_stdout(program, version ? std::string(program) + " " SLINGSHOT_VERSION "\n"
                                                : std::string(usage_lines) + "\n" + help);
    }
    bool cursor = false;
    bool match = false;
    std::size_t i = 0;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        if (args[i] == "--cursor") {
            cursor = true;
        } else if (args[i] == "--match") {
            match = true;
        } else {
            return usage_error("unknown option '" + args[i] + "'");
        }
    }
    if (i >= args.size()) return usage_error(match ? "no capture to match given" : "no output file given");
    const std::string path = args[i++];
    const std::optional<Output> kind = output_kind(path);
    if (!kind) {
        return usage_error("cannot tell what to write to '" + path + "': OUT must end in .png, .gif or .csv");
    }
    if (match && *kind != Output::png) return usage_error("--match compares with a .png capture, not '" + path + "'");
    if (cursor && *kind == Output::csv) return usage_error("--cursor draws the cursor into a picture; a .csv has none");
    std::vector<ScriptedKey> presses;
    bool search = false;
    for (; i < args.size(); ++i) {
        const auto p = parse_key(args[i]);
        if (!p) return usage_error("not a key: '" + args[i] + "'");
        search = search || p->frame == -1;
        presses.push_back(*p);
    }
    if (search && !match) return usage_error("@?: needs --match");

    std::string error;
    const auto failed = [&](int status) {
        std::cerr << program << ": " << error << "\n";
        return status;
    };
    if (!match) {
        std::vector<unsigned char> bytes;
        switch (*kind) {
        case Output::png:
            if (!encode_png(run_program(presses, 0).screen, cursor, bytes, &error)) return failed(1);
            break;
        case Output::gif:
            if (const int status = animate(presses, path, bytes, error); status != 0) return failed(status);
            break;
        case Output::csv: {
            LastRun last;
            run_program(presses, 0, [&](const Pixels&, const CycleProgress& p) { last.watch(p); });
            if (last.cycle == 0) {
                error = "the keys start no run, so there are no figures to write";
                return failed(2);
            }
            bytes.assign(last.table.csv().begin(), last.table.csv().end());
            break;
        }
        }
        if (!replace_file(path, bytes, &error)) return failed(1);
        return 0;
    }

    std::vector<unsigned char> capture;
    if (!read_png_rgb(path, capture, &error)) return failed(1);
    const int first = search ? 1 : 0, last = search ? frames_per_run : 0;
    std::size_t fewest = capture.size();
    for (int frame = first; frame <= last; ++frame) {
        const std::vector<unsigned char> want = screen_rgb(run_program(presses, frame).screen, true);
        std::size_t differ = 0;
        for (std::size_t p = 0; p < want.size(); p += 3) differ += std::memcmp(&want[p], &capture[p], 3) != 0;
        if (differ == 0) return search ? print_to_stdout(program, std::to_string(frame) + "\n") : 0;
        fewest = std::min(fewest, differ);
    }
    std::cerr << program << ": " << path << " differs from the screen in " << fewest << " pixels\n";
    return 1;
}
