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
#include "files/wav_file.hpp"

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
    "  .txt  that run told in words, a sentence a line: its questions and\n"
    "        answers, its start, its moments and its end, as --describe says\n"
    "        them in the window\n"
    "  .wav  that run's sound, as the window plays it with --sound: mono,\n"
    "        16-bit, 24,000 samples a second, pauses left out\n"
    "With --match, checks instead that CAPTURE.png shows exactly the screen\n"
    "(the text cursor drawn as the window draws it).\n"
    "\n"
    "OUT is replaced whole once every byte is written, keeping its owner,\n"
    "mode, ACLs and other attributes; through a link, the file it leads to is\n"
    "replaced. Where it cannot be replaced but can be written (its folder is\n"
    "not yours to change, it is another user's in a sticky folder such as\n"
    "/tmp, it is mounted on its own, it has other hard links, or it is\n"
    "/dev/stdout), it is written in place, as a shell's > writes it. A device or a pipe is written to; a\n"
    "write-protected file is refused.\n"
    "\n"
    "KEY is one character (in UTF-8), or Return, Escape, BackSpace, Tab, space, or F1 to\n"
    "F12; each is pressed when the program next waits for a key. @N:KEY is\n"
    "pressed during the run, once frame N has been drawn; with --match, @?:KEY\n"
    "tries every frame and prints the one that matches. Every KEY must be\n"
    "pressed; '--' ends the options.\n"
    "\n"
    "Exit status: 0 done, 1 a file could not be read or written, 2 a wrong\n"
    "command line (or keys that start no run, for a .gif, .csv, .txt or .wav,\n"
    "or keys never pressed).\n";

enum class Output { png, gif, csv, txt, wav };

std::optional<Output> output_kind(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == "png") return Output::png;
    if (extension == "gif") return Output::gif;
    if (extension == "csv") return Output::csv;
    if (extension == "txt") return Output::txt;
    if (extension == "wav") return Output::wav;
    return std::nullopt;
}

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

} // namespace

int main(int argc, char** argv) {
    // A reader that goes away early is a failed write, said as such, not
    // an end without a word.
    std::signal(SIGPIPE, SIG_IGN);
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
        if (args[i] == "--") {
            ++i;
            break;
        }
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
        return usage_error("cannot tell what to write to '" + path +
                           "': OUT must end in .png, .gif, .csv, .txt or .wav");
    }
    if (match && *kind != Output::png) return usage_error("--match compares with a .png capture, not '" + path + "'");
    if (cursor && (*kind == Output::csv || *kind == Output::txt || *kind == Output::wav)) {
        const char* extension = *kind == Output::csv ? "csv" : *kind == Output::txt ? "txt" : "wav";
        return usage_error("--cursor draws the cursor into a picture; a ." + std::string(extension) + " has none");
    }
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
        case Output::png: {
            const Outcome outcome = run_script(presses, 0);
            if (!outcome.unused.empty()) {
                error = unused_keys_message(outcome);
                return failed(2);
            }
            if (!encode_png(outcome.screen, cursor, bytes, &error)) return failed(1);
            break;
        }
        case Output::gif: {
            ProgressLine progress_line(path);
            const int status =
                animate_last_run(presses, bytes, error, [&](int frame) { progress_line.frame(frame); });
            progress_line.clear();
            if (status == 1) error = path + ": " + error;
            if (status != 0) return failed(status);
            break;
        }
        case Output::csv:
        case Output::txt:
        case Output::wav: {
            LastRunKept kept(*kind == Output::txt, *kind == Output::wav);
            RunFollower last(&kept);
            const Outcome outcome = run_script(presses, 0, {}, last.listener());
            if (!outcome.unused.empty()) {
                error = unused_keys_message(outcome);
                return failed(2);
            }
            if (!last.has_run()) {
                error = *kind == Output::csv   ? "the keys start no run, so there are no figures to write"
                        : *kind == Output::txt ? "the keys start no run, so there are no words to write"
                                               : "the keys start no run, so there is no sound to write";
                return failed(2);
            }
            if (*kind == Output::csv) {
                const std::string csv = last.table().csv();
                bytes.assign(csv.begin(), csv.end());
            } else if (*kind == Output::txt) {
                for (const std::string& sentence : kept.words()) {
                    bytes.insert(bytes.end(), sentence.begin(), sentence.end());
                    bytes.push_back('\n');
                }
            } else if (!encode_wav(kept.samples(), sound_rate, bytes, &error)) {
                error = path + ": " + error;
                return failed(1);
            }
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
    std::optional<Outcome> keys_left;
    bool compared = false;
    for (int frame = first; frame <= last; ++frame) {
        Outcome outcome = run_script(presses, frame);
        // A frame where some key is never pressed is not the one searched for.
        if (!outcome.unused.empty()) {
            keys_left = std::move(outcome);
            continue;
        }
        compared = true;
        const std::vector<unsigned char> want = screen_rgb(outcome.screen, true);
        std::size_t differ = 0;
        for (std::size_t p = 0; p < want.size(); p += 3) differ += std::memcmp(&want[p], &capture[p], 3) != 0;
        if (differ == 0) return search ? print_to_stdout(program, std::to_string(frame) + "\n") : 0;
        fewest = std::min(fewest, differ);
    }
    if (!compared) {
        error = unused_keys_message(*keys_left);
        return failed(2);
    }
    std::cerr << program << ": " << path << " differs from the screen in " << fewest << " pixels\n";
    return 1;
}
