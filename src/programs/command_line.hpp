#pragma once
// The two programs' command lines: what each asks for, or why it is wrong,
// and what both share.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explore/start_values.hpp"
#include "explore/sweep.hpp"

namespace slingshot {

// What the window's command line asks for.
struct WindowCommand {
    enum class Ask { run, help, version };
    Ask ask = Ask::run;
    bool whole_scale = false; // -w, --whole-scale
    std::string runs_path;    // --runs FILE, --runs=FILE
    bool sound = false;       // --sound
    bool describe = false;    // --describe
    bool speak = false;       // --speak
    // --m2-angle DEG, --launch-speed FACTOR, --m2-mass M, --m3-mass M (or
    // --NAME=VALUE): every run's start beyond the answers.
    StartValues explored;
    // A wrong command line: why, in a few words (the usage follows it).
    std::string error;
};

// What the window's --help prints: its usage, then what it does and its
// options, each spelling it takes.
std::string window_usage();
std::string window_help();

// The arguments after the program's name.
WindowCommand parse_window_command(const std::vector<std::string>& args);

// A key of the render tool's script.
struct ScriptedKey {
    std::string key;
    int frame = 0;        // 0: at the next wait for a key; -1: the frame to search for
    std::string argument; // as it was given, to name it in a message
};

// KEY or @N:KEY (@?:KEY); nullopt when the argument names no key.
std::optional<ScriptedKey> parse_key(const std::string& argument);

// What the render tool writes, by OUT's extension (.svg a sweep's plot, or
// with --seen-from-m2 or --energy a drawing of a run).
enum class RenderOutput { png, gif, csv, txt, wav, svg };

// Which drawing of a run a .svg is: --seen-from-m2 or --energy.
enum class RenderDrawing { none, seen_from_m2, energy };

// What the render tool's command line asks for.
struct RenderCommand {
    enum class Ask { render, match, sweep, help, version };
    Ask ask = Ask::render;
    bool cursor = false;             // --cursor
    StartValues explored;            // as for WindowCommand
    SweepRange sweep;                // --sweep NAME=FROM:TO:STEP
    std::string path;                // OUT, or the capture to match
    RenderOutput output = RenderOutput::png;
    RenderDrawing drawing = RenderDrawing::none;
    std::vector<ScriptedKey> keys;
    bool search = false;             // some key is @?:KEY
    std::string error;               // as for WindowCommand
};

// What the render tool's --help prints: its usage, a blank line, then what
// it writes, its options and the key names its script takes.
std::string render_usage();
std::string render_help();

RenderCommand parse_render_command(const std::vector<std::string>& args);

// The four start values' options for --help, a line or two each, from the
// values' own table: "      --m2-angle DEG         m2's start angle in
// degrees, from 0 to 360".
std::string start_options_help();

// Writes text to standard output and checks that it got there, as the GNU
// tools do: when it could not be written (a full disk, a closed output),
// says so on standard error. Returns the exit status, 0 or 1.
int print_to_stdout(std::string_view program, std::string_view text);

} // namespace slingshot
