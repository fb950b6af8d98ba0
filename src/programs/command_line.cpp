#include "programs/command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/keys.hpp"
#include "core/utf8.hpp"
#include "physics/model.hpp"

namespace slingshot {
namespace {

// A whole number and nothing else.
std::optional<int> whole_number(const std::string& text) {
    int n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return n;
}

// One character in UTF-8, as a window delivers what is typed: é as well as
// e. A single byte is taken as it is.
bool is_one_character(const std::string& name) {
    if (name.size() == 1) return true;
    std::size_t pos = 0;
    if (name.empty()) return false;
    next_code_point(name, pos);
    // A malformed sequence decodes one byte at a time.
    return pos == name.size();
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
    if (is_one_character(name)) return name;
    return std::nullopt;
}

bool asks_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool asks_version(const std::string& arg) { return arg == "--version" || arg == "-V"; }

std::optional<RenderOutput> output_kind(const std::string& path) {
    const auto dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == "png") return RenderOutput::png;
    if (extension == "gif") return RenderOutput::gif;
    if (extension == "csv") return RenderOutput::csv;
    if (extension == "txt") return RenderOutput::txt;
    if (extension == "wav") return RenderOutput::wav;
    return std::nullopt;
}

} // namespace

const char* const window_usage =
    "Usage: slingshot [-w | --whole-scale] [--runs FILE] [--sound] [--describe] [--speak]\n"
    "                 [-h | --help | -V | --version]\n";

const char* const window_help =
    "Shows the gravitational sling-shot effect with three bodies.\n"
    "\n"
    "Answer the four questions (Enter alone takes the first choice, a lone n\n"
    "the other), then press any key to start. During a run S pauses and steps\n"
    "one frame at a time, any other key resumes; ESC ends the program. F11 or\n"
    "Alt+Enter toggles full screen. Ctrl+S saves the screen as a PNG and the\n"
    "run's figures so far as a CSV in the Pictures folder (else the home\n"
    "folder), named by the date, the time and the scenario. F2 turns the\n"
    "sound on and off.\n"
    "\n"
    "The picture fills as much of the window as it can, sharply, at any scale.\n"
    "\n"
    "  -w, --whole-scale  scale the picture by whole numbers only (2 x 2 screen\n"
    "                     pixels for each, 3 x 3, ...), with wider black borders\n"
    "      --runs FILE    add a row to the table of runs in FILE at the end of\n"
    "                     each run: the scenario, the report's four figures and\n"
    "                     whether m3 escapes (FILE is made if it is new)\n"
    "      --sound        start with the sound on: a tone whose pitch follows\n"
    "                     m3's speed, a click that quickens as m2 and m3 close\n"
    "                     in, and two notes at the end, rising when m3\n"
    "                     escapes, falling when it falls back\n"
    "      --describe     tell the run in words on standard output, a sentence a\n"
    "                     line as it comes: the questions and answers, the start,\n"
    "                     the closest approach, pauses, and whether m3 escapes\n"
    "      --speak        say the same sentences through speech-dispatcher\n"
    "  -h, --help         print this help and exit\n"
    "  -V, --version      print the version and exit\n";

const char* const render_usage =
    "Usage: slingshot-render [--cursor] OUT KEY...\n"
    "       slingshot-render --match CAPTURE.png KEY...\n";

const char* const render_help =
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

WindowCommand parse_window_command(const std::vector<std::string>& args) {
    WindowCommand c;
    std::size_t next = 0;
    for (; next < args.size(); ++next) {
        const std::string& arg = args[next];
        if (arg == "--whole-scale" || arg == "-w") {
            c.whole_scale = true;
        } else if (arg == "--sound") {
            c.sound = true;
        } else if (arg == "--runs" || arg.rfind("--runs=", 0) == 0) {
            if (arg == "--runs" && next + 1 >= args.size()) {
                c.error = "'--runs' needs a file";
                return c;
            }
            c.runs_path = arg == "--runs" ? args[++next] : arg.substr(7);
            if (c.runs_path.empty()) {
                c.error = "'--runs' needs a file";
                return c;
            }
        } else if (arg == "--describe") {
            c.describe = true;
        } else if (arg == "--speak") {
            c.speak = true;
        } else {
            break;
        }
    }
    if (next == args.size()) return c;
    const std::string& first = args[next];
    if (!asks_help(first) && !asks_version(first)) {
        c.error = (first.size() > 1 && first[0] == '-' ? "unknown option '" : "unexpected argument '") + first + "'";
    } else if (next + 1 < args.size()) {
        c.error = "unexpected argument '" + args[next + 1] + "' after '" + first + "'";
    } else {
        c.ask = asks_help(first) ? WindowCommand::Ask::help : WindowCommand::Ask::version;
    }
    return c;
}

std::optional<ScriptedKey> parse_key(const std::string& argument) {
    ScriptedKey p;
    p.argument = argument;
    std::string name = argument;
    if (argument.size() > 2 && argument[0] == '@') {
        const auto colon = argument.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::string frame = argument.substr(1, colon - 1);
        if (frame == "?") {
            p.frame = -1;
        } else {
            const auto n = whole_number(frame);
            if (!n || *n < 1 || *n > frames_per_run) return std::nullopt;
            p.frame = *n;
        }
        name = argument.substr(colon + 1);
    }
    const auto key = key_named(name);
    if (!key) return std::nullopt;
    p.key = *key;
    return p;
}

RenderCommand parse_render_command(const std::vector<std::string>& args) {
    RenderCommand c;
    const auto wrong = [&c](std::string why) {
        c.error = std::move(why);
        return c;
    };
    if (args.empty()) return wrong("no output file given");
    if (asks_help(args[0]) || asks_version(args[0])) {
        if (args.size() > 1) return wrong("unexpected argument '" + args[1] + "' after '" + args[0] + "'");
        c.ask = asks_version(args[0]) ? RenderCommand::Ask::version : RenderCommand::Ask::help;
        return c;
    }
    bool match = false;
    std::size_t i = 0;
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        if (args[i] == "--") {
            ++i;
            break;
        }
        if (args[i] == "--cursor") {
            c.cursor = true;
        } else if (args[i] == "--match") {
            match = true;
        } else {
            return wrong("unknown option '" + args[i] + "'");
        }
    }
    if (match) c.ask = RenderCommand::Ask::match;
    if (i >= args.size()) return wrong(match ? "no capture to match given" : "no output file given");
    c.path = args[i++];
    const std::optional<RenderOutput> kind = output_kind(c.path);
    if (!kind) {
        return wrong("cannot tell what to write to '" + c.path + "': OUT must end in .png, .gif, .csv, .txt or .wav");
    }
    c.output = *kind;
    if (match && c.output != RenderOutput::png) {
        return wrong("--match compares with a .png capture, not '" + c.path + "'");
    }
    if (c.cursor && (c.output == RenderOutput::csv || c.output == RenderOutput::txt || c.output == RenderOutput::wav)) {
        const char* extension = c.output == RenderOutput::csv ? "csv" : c.output == RenderOutput::txt ? "txt" : "wav";
        return wrong("--cursor draws the cursor into a picture; a ." + std::string(extension) + " has none");
    }
    for (; i < args.size(); ++i) {
        const auto p = parse_key(args[i]);
        if (!p) return wrong("not a key: '" + args[i] + "'");
        c.search = c.search || p->frame == -1;
        c.keys.push_back(*p);
    }
    if (c.search && !match) return wrong("@?: needs --match");
    return c;
}

int print_to_stdout(std::string_view program, std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Buffered output meets a full disk only when it is flushed.
    if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int why = errno;
    std::fprintf(stderr, "%.*s: write error%s%s\n", static_cast<int>(program.size()), program.data(),
                 why != 0 ? ": " : "", why != 0 ? std::strerror(why) : "");
    return 1;
}

} // namespace slingshot
