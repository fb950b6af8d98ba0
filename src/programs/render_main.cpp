// slingshot-render: runs the program without a window on a script of keys
// and writes what it leads to: the screen as a PNG, the run as an animated
// GIF or its figures as CSV; or checks that a capture of the real window
// shows exactly that screen.

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "programs/command_line.hpp"
#include "programs/key_script.hpp"
#include "files/output_file.hpp"
#include "files/png_file.hpp"
#include "follower/run_follower.hpp"
#include "files/run_drawings.hpp"
#include "words/words.hpp"
#include "files/wav_file.hpp"
#include "explore/sweep.hpp"
#include "explore/sweep_plot.hpp"

#ifndef SLINGSHOT_VERSION
#define SLINGSHOT_VERSION "0"
#endif

namespace {

using namespace slingshot;

constexpr const char* program = "slingshot-render";

// A line on standard error that says how far the animation has come,
// rewritten in place; only where standard error is a terminal.
class ProgressLine {
public:
    // Standard error is tested once, here. When it is not a terminal, frame and clear both do
    // nothing, so a log gets no carriage returns.
    explicit ProgressLine(std::string what) : what_(std::move(what)), on_(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressLine() { clear(); }

    void frame(int n) {
        show(n, Words::render_progress, {{"path", what_}, {"frame", std::to_string(n)},
                                         {"frames", std::to_string(frames_per_run)}});
    }
    // A sweep's runs, the line rewritten each hundredth of them.
    void run(int n, int of) {
        if (n != of && n * 100 / of == (n - 1) * 100 / of) return;
        show(n, Words::render_progress_run, {{"path", what_}, {"run", std::to_string(n)}, {"runs", std::to_string(of)}});
    }
    void show(int n, Word word, std::initializer_list<Figure> figures) {
        if (!on_ || n == shown_) return;
        shown_ = n;
        const std::string text = "\r" + std::string(program) + ": " + say(word, figures);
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

// What a kind of output fails with: its message and the exit status.
struct Failure {
    int status;
    std::string error;
};
using Written = std::optional<Failure>; // nullopt: the bytes are made

// The screen once the keys are used up.
Written render_png(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    const Outcome outcome = run_script(c.keys, 0, {}, {}, c.explored);
    if (!outcome.unused.empty()) return Failure{2, unused_keys_message(outcome)};
    std::string error;
    if (!encode_png(outcome.screen, c.cursor, bytes, &error)) return Failure{1, error};
    return std::nullopt;
}

// The last run the keys start, animated.
Written render_gif(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    ProgressLine progress_line(c.path);
    std::string error;
    const int status =
        animate_last_run(c.keys, bytes, error, [&](int frame) { progress_line.frame(frame); }, c.explored);
    progress_line.clear();
    if (status == 0) return std::nullopt;
    return Failure{status, status == 1 ? c.path + ": " + error : error};
}

// Runs the keys with `kept` as the last run's outlet; a failure when some
// key is never pressed or no run starts (`no_run` says what there is then
// nothing of).
std::optional<Failure> follow_last_run(const RenderCommand& c, RunFollower& last, Word no_run,
                                       CycleProgress* where = nullptr) {
    const Outcome outcome = run_script(c.keys, 0, {}, last.listener(), c.explored);
    if (!outcome.unused.empty()) return Failure{2, unused_keys_message(outcome)};
    if (!last.has_run()) return Failure{2, say(no_run)};
    if (where) *where = outcome.progress;
    return std::nullopt;
}

// That run's figures, a row a frame.
Written render_csv(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    RunFollower last;
    if (auto failed = follow_last_run(c, last, Words::render_no_run_figures)) return failed;
    const std::string csv = last.table().csv();
    bytes.assign(csv.begin(), csv.end());
    return std::nullopt;
}

// That run told in words, a sentence a line.
Written render_txt(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    LastRunKept kept(true, false);
    RunFollower last(&kept);
    if (auto failed = follow_last_run(c, last, Words::render_no_run_words)) return failed;
    for (const std::string& sentence : kept.words()) {
        bytes.insert(bytes.end(), sentence.begin(), sentence.end());
        bytes.push_back('\n');
    }
    return std::nullopt;
}

// That run's sound.
Written render_wav(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    LastRunKept kept(false, true);
    RunFollower last(&kept);
    if (auto failed = follow_last_run(c, last, Words::render_no_run_sound)) return failed;
    std::string error;
    if (!encode_wav(kept.samples(), sound_rate, bytes, &error)) return Failure{1, c.path + ": " + error};
    return std::nullopt;
}

// A sweep from the answers the keys give (those of the last dialog they
// complete; without keys, the first choices): its table, or its plot as
// SVG or PNG.
Written render_sweep(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    RunOptions base;
    if (!c.keys.empty()) {
        bool answered = false;
        const Outcome outcome = run_script(c.keys, 0, {}, [&](CycleEvent event, const CycleProgress& at) {
            if (event != CycleEvent::start_wait) return;
            base = at.options;
            answered = true;
        });
        if (!outcome.unused.empty()) return Failure{2, unused_keys_message(outcome)};
        if (!answered) return Failure{2, say(Words::render_no_answers)};
    }
    base.explored = c.explored;
    ProgressLine progress_line(c.path);
    const std::vector<SweepRow> rows =
        run_sweep(base, c.sweep, [&](int done) { progress_line.run(done, c.sweep.runs()); });
    progress_line.clear();
    if (c.output == RenderOutput::csv) {
        const std::string csv = sweep_csv(c.sweep, rows);
        bytes.assign(csv.begin(), csv.end());
        return std::nullopt;
    }
    const SweepPlot plot = plot_sweep(c.sweep, rows, sweep_base_words(base, c.sweep.which));
    if (c.output == RenderOutput::svg) {
        const std::string svg = plot_svg(plot);
        bytes.assign(svg.begin(), svg.end());
        return std::nullopt;
    }
    std::string error;
    if (!encode_rgb_png(plot_width, plot_height, plot_rgb(plot), bytes, &error)) return Failure{1, c.path + ": " + error};
    return std::nullopt;
}

// A drawing of that run, as far as it went: its frames are the model's
// from the run's start again.
Written render_svg(const RenderCommand& c, std::vector<unsigned char>& bytes) {
    RunFollower last;
    CycleProgress end;
    if (auto failed = follow_last_run(c, last, Words::render_no_run_drawing, &end)) return failed;
    // Where the keys leave the cycle, it still holds the last run's start
    // (the next run's start is where it would change).
    const ScenarioStart start{end.scenario, end.start};
    const int frames = last.table().rows();
    const std::string svg =
        c.drawing == RenderDrawing::energy ? energy_svg(start, frames) : seen_from_m2_svg(start, frames);
    bytes.assign(svg.begin(), svg.end());
    return std::nullopt;
}

// Whether the capture shows exactly the screen the keys lead to; with
// @?:KEY, the frame after which it does, printed.
int match_capture(const RenderCommand& c) {
    std::vector<unsigned char> capture;
    std::string error;
    if (!read_png_rgb(c.path, capture, &error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    const int first = c.search ? 1 : 0, last = c.search ? frames_per_run : 0;
    std::size_t fewest = capture.size();
    std::optional<Outcome> keys_left;
    bool compared = false;
    for (int frame = first; frame <= last; ++frame) {
        Outcome outcome = run_script(c.keys, frame, {}, {}, c.explored);
        // A frame where some key is never pressed is not the one searched for.
        if (!outcome.unused.empty()) {
            keys_left = std::move(outcome);
            continue;
        }
        compared = true;
        const std::vector<unsigned char> want = screen_rgb(outcome.screen, true);
        std::size_t differ = 0;
        for (std::size_t p = 0; p < want.size(); p += 3) differ += std::memcmp(&want[p], &capture[p], 3) != 0;
        if (differ == 0) return c.search ? print_to_stdout(program, std::to_string(frame) + "\n") : 0;
        fewest = std::min(fewest, differ);
    }
    if (!compared) {
        std::cerr << program << ": " << unused_keys_message(*keys_left) << "\n";
        return 2;
    }
    std::cerr << program << ": " << say(Words::render_differs, {{"path", c.path}, {"pixels", std::to_string(fewest)}})
              << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away early is a failed write, said as such, not
    // an end without a word.
    std::signal(SIGPIPE, SIG_IGN);
    choose_language_from_environment();
    const RenderCommand command = parse_render_command({argv + 1, argv + argc});
    if (!command.error.empty()) {
        std::cerr << program << ": " << command.error << "\n"
                  << render_usage() << say(Words::cli_more, {{"program", program}}) << "\n";
        return 2;
    }
    switch (command.ask) {
    case RenderCommand::Ask::help:
        return print_to_stdout(program, render_usage() + "\n" + render_help() + start_options_help());
    case RenderCommand::Ask::version:
        return print_to_stdout(program, std::string(program) + " " SLINGSHOT_VERSION "\n");
    case RenderCommand::Ask::match:
        return match_capture(command);
    case RenderCommand::Ask::render:
    case RenderCommand::Ask::sweep:
        break;
    }
    using Render = Written (*)(const RenderCommand&, std::vector<unsigned char>&);
    // By the output's kind (a .svg a drawing of a run); a sweep is its own.
    const Render render[] = {render_png, render_gif, render_csv, render_txt, render_wav, render_svg};
    std::vector<unsigned char> bytes;
    std::string error;
    const Render make = command.ask == RenderCommand::Ask::sweep ? render_sweep : render[static_cast<int>(command.output)];
    if (const Written failed = make(command, bytes)) {
        std::cerr << program << ": " << failed->error << "\n";
        return failed->status;
    }
    if (!replace_file(command.path, bytes, &error)) {
        std::cerr << program << ": " << error << "\n";
        return 1;
    }
    return 0;
}
