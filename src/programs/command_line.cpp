/*
 * Turns the argument lists of the window program and the render tool into command records, and
 * builds and prints text for both. Each parser walks its arguments from left to right and stops at
 * the first mistake, leaving a message in the record's error field, so a caller has to look at
 * error before using the other fields. Both pass the start values' options to one helper, which
 * moves the caller's index when a value is a separate argument. The render parser gathers its
 * options first, then checks them against each other and the output's extension, and reads the
 * script of keys last.
 */
#include "programs/command_line.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/keys.hpp"
#include "core/utf8.hpp"
#include "words/words.hpp"
#include "physics/model.hpp"

namespace slingshot {
namespace {

// A whole number and nothing else.
std::optional<int> whole_number(const std::string& text) {
    // from_chars stops at the first character that does not fit, so the end is checked too: 12a
    // yields 12 but leaves the a, and is refused. A number too large for int is an error as well.
    // A minus sign is accepted, so callers check the range.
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
    // pos moves past the decoded character, so it reaches the end only when nothing follows: é
    // takes two bytes and passes, éa has one left over.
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
    // A lone F is the letter, hence the size check. F5 gives f1 + 4, while F11 and F12 have codes
    // of their own; F13 or Fx names no key.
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

// Whether args[i] is one of the four start values' options, --NAME VALUE
// or --NAME=VALUE; if so, i is left at its last argument and the value is
// in `values`, or why it is not in `error`.
bool start_value_option(const std::vector<std::string>& args, std::size_t& i, StartValues& values,
                        std::string& error) {
    const std::string& arg = args[i];
    if (arg.rfind("--", 0) != 0) return false;
    const auto equals = arg.find('=');
    // equals counts from the start of the argument, so the two dashes come off the length: in
    // --m2-angle=30 it is 10, and 8 characters from position 2 give m2-angle.
    const std::optional<StartValue> which = start_value_named(arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2));
    if (!which) return false;
    std::string text;
    if (equals != std::string::npos) {
        text = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
        // The next argument is the value even if it starts with a dash. Moving i onto it lets the
        // caller's loop step past both.
        text = args[++i];
    } else {
        error = say(Words::cli_needs_value, {{"option", arg}, {"range", range_words(*which)}});
        // True even on failure, because the option was recognised. Callers learn of a bad value
        // from error alone, so it must be empty when passed in.
        return true;
    }
    const TakenValue taken = take_start_value(*which, text);
    if (taken.value) {
        value_of(values, *which) = taken.value;
    } else {
        error = taken.error;
    }
    return true;
}

bool asks_help(const std::string& arg) { return arg == "--help" || arg == "-h"; }
bool asks_version(const std::string& arg) { return arg == "--version" || arg == "-V"; }

std::optional<RenderOutput> output_kind(const std::string& path) {
    const auto dot = path.rfind('.');
    // A slash after the last dot means that the dot belongs to a directory, as in out.d/run, and
    // the file has no extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    if (extension == "png") return RenderOutput::png;
    if (extension == "gif") return RenderOutput::gif;
    if (extension == "csv") return RenderOutput::csv;
    if (extension == "txt") return RenderOutput::txt;
    if (extension == "wav") return RenderOutput::wav;
    if (extension == "svg") return RenderOutput::svg;
    return std::nullopt;
}

} // namespace

std::string window_usage() { return say(Words::cli_window_usage); }

std::string window_help() { return say(Words::cli_window_help); }

std::string render_usage() { return say(Words::cli_render_usage); }

std::string render_help() { return say(Words::cli_render_help); }

// Options come in any order, but help or version must be the last argument: --sound --help is
// accepted, --help --sound is not. The loop leaves next at the first argument it does not know,
// and the code after it judges that one.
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
                c.error = say(Words::cli_needs_file, {{"option", "--runs"}});
                return c;
            }
            // The separate form takes the next argument as the file whatever it looks like. Either
            // form can yield an empty path, which is refused below.
            c.runs_path = arg == "--runs" ? args[++next] : arg.substr(7);
            if (c.runs_path.empty()) {
                c.error = say(Words::cli_needs_file, {{"option", "--runs"}});
                return c;
            }
        } else if (arg == "--describe") {
            c.describe = true;
        } else if (arg == "--speak") {
            c.speak = true;
        } else if (start_value_option(args, next, c.explored, c.error)) {
            if (!c.error.empty()) return c;
        } else {
            break;
        }
    }
    if (next == args.size()) return c;
    const std::string& first = args[next];
    if (!asks_help(first) && !asks_version(first)) {
        c.error = say(first.size() > 1 && first[0] == '-' ? Words::cli_unknown_option : Words::cli_unexpected,
                      {{"argument", first}});
    } else if (next + 1 < args.size()) {
        c.error = say(Words::cli_unexpected_after, {{"argument", args[next + 1]}, {"option", first}});
    } else {
        c.ask = asks_help(first) ? WindowCommand::Ask::help : WindowCommand::Ask::version;
    }
    return c;
}

std::optional<ScriptedKey> parse_key(const std::string& argument) {
    ScriptedKey p;
    p.argument = argument;
    std::string name = argument;
    // @ is itself a key, so only a longer argument is read as having a frame. The first colon
    // splits it: @12:Return is Return at frame 12, and @5:: is the colon key at frame 5.
    if (argument.size() > 2 && argument[0] == '@') {
        const auto colon = argument.find(':');
        if (colon == std::string::npos) return std::nullopt;
        const std::string frame = argument.substr(1, colon - 1);
        if (frame == "?") {
            p.frame = -1;
        } else {
            const auto n = whole_number(frame);
            // A typed 0 or -1 is refused, since p.frame uses those values for a key without a
            // frame and for the search.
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
    if (args.empty()) return wrong(say(Words::cli_no_output));
    if (asks_help(args[0]) || asks_version(args[0])) {
        if (args.size() > 1) return wrong(say(Words::cli_unexpected_after, {{"argument", args[1]}, {"option", args[0]}}));
        c.ask = asks_version(args[0]) ? RenderCommand::Ask::version : RenderCommand::Ask::help;
        return c;
    }
    bool match = false, sweep = false;
    std::size_t i = 0;
    // A lone dash ends the options, and so does --, which is stepped over so that the path after
    // it may begin with a dash.
    for (; i < args.size() && args[i].size() > 1 && args[i][0] == '-'; ++i) {
        if (args[i] == "--") {
            ++i;
            break;
        }
        if (args[i] == "--cursor") {
            c.cursor = true;
        } else if (args[i] == "--match") {
            match = true;
        } else if (args[i] == "--sweep" || args[i].rfind("--sweep=", 0) == 0) {
            if (args[i] == "--sweep" && i + 1 >= args.size()) return wrong(say(Words::cli_sweep_needs));
            const SweepParse parsed = parse_sweep(args[i] == "--sweep" ? args[++i] : args[i].substr(8));
            if (!parsed.range) return wrong(parsed.error);
            c.sweep = *parsed.range;
            sweep = true;
        } else if (start_value_option(args, i, c.explored, c.error)) {
            if (!c.error.empty()) return c;
        } else if (args[i] == "--seen-from-m2" || args[i] == "--energy") {
            const RenderDrawing chosen = args[i] == "--energy" ? RenderDrawing::energy : RenderDrawing::seen_from_m2;
            if (c.drawing != RenderDrawing::none && c.drawing != chosen) {
                return wrong(say(Words::cli_two_drawings));
            }
            c.drawing = chosen;
        } else {
            return wrong(say(Words::cli_unknown_option, {{"argument", args[i]}}));
        }
    }
    if (match && sweep) return wrong(say(Words::cli_sweep_match));
    if (sweep && c.drawing != RenderDrawing::none) return wrong(say(Words::cli_sweep_drawing));
    if (match) c.ask = RenderCommand::Ask::match;
    if (sweep) c.ask = RenderCommand::Ask::sweep;
    if (i >= args.size()) return wrong(say(match ? Words::cli_no_capture : Words::cli_no_output));
    c.path = args[i++];
    const std::optional<RenderOutput> kind = output_kind(c.path);
    // kind may still be empty here. An empty optional differs from all three kinds, so a sweep
    // with an unknown extension gets this message and not the general one below.
    if (sweep && kind != RenderOutput::csv && kind != RenderOutput::svg && kind != RenderOutput::png) {
        return wrong(say(Words::cli_sweep_output, {{"path", c.path}}));
    }
    if (!kind) return wrong(say(Words::cli_unknown_output, {{"path", c.path}}));
    c.output = *kind;
    if (sweep && c.cursor) return wrong(say(Words::cli_sweep_cursor));
    if (match && c.output != RenderOutput::png) {
        return wrong(say(Words::cli_match_png, {{"path", c.path}}));
    }
    if (c.cursor && c.output != RenderOutput::png && c.output != RenderOutput::gif) {
        const char* extension = c.output == RenderOutput::csv   ? "csv"
                                : c.output == RenderOutput::txt ? "txt"
                                : c.output == RenderOutput::wav ? "wav"
                                                                : "svg";
        return wrong(say(Words::cli_cursor_no_picture, {{"extension", extension}}));
    }
    if (!sweep && c.output == RenderOutput::svg && c.drawing == RenderDrawing::none) {
        return wrong(say(Words::cli_which_drawing, {{"path", c.path}}));
    }
    // This also refuses a drawing together with --match, whose path has to be a png by now.
    if (c.output != RenderOutput::svg && c.drawing != RenderDrawing::none) {
        return wrong(say(Words::cli_drawing_not_svg,
                         {{"option", c.drawing == RenderDrawing::energy ? "--energy" : "--seen-from-m2"},
                          {"path", c.path}}));
    }
    // Everything after the path is read as a key, so an option placed here is refused, while a
    // lone dash is the dash key.
    for (; i < args.size(); ++i) {
        const auto p = parse_key(args[i]);
        if (!p) return wrong(say(Words::cli_not_a_key, {{"argument", args[i]}}));
        c.search = c.search || p->frame == -1;
        c.keys.push_back(*p);
    }
    // Checked once all keys are read, as a single @? key anywhere sets search. A match without one
    // is allowed.
    if (c.search && !match) return wrong(say(Words::cli_search_needs_match));
    return c;
}

std::string start_options_help() {
    // Picked by the enumerator's number, so the order here has to follow StartValue's.
    constexpr const char* placeholders[] = {"DEG", "FACTOR", "M", "M"};
    constexpr std::size_t column = 29, width = 78;
    std::string text;
    for (const StartValue which : every_start_value) {
        const StartValueInfo& v = info(which);
        std::string line = "      --" + std::string(v.name) + " " + placeholders[static_cast<int>(which)];
        // For m2-angle the line is 20 characters long and gets 9 blanks. The sizes are unsigned,
        // so an option with its placeholder must fit in the column, or the difference would wrap
        // round to a huge count.
        line += std::string(column - line.size(), ' ');
        const std::string words = say(Words::cli_start_option, {{"range", range_words(which)}});
        // Wrapped at a blank, the rest under the first line's words.
        std::size_t from = 0;
        while (from < words.size()) {
            std::size_t end = words.size();
            // With 29 of 78 places taken, 49 are left. The search runs back from from + 49, one
            // past the last place, because the blank found there is not printed. It relies on a
            // blank after from, so no word may be longer than the room.
            if (line.size() + (end - from) > width) end = words.rfind(' ', from + (width - line.size()));
            line += words.substr(from, end - from);
            text += line + "\n";
            line = std::string(column, ' ');
            // Steps over the blank at the break. At the end of the words there is none, so 0 is
            // added and the loop ends.
            from = end + (end < words.size());
        }
    }
    return text;
}

int print_to_stdout(std::string_view program, std::string_view text) {
    // Cleared so that a reason left by an earlier call is not reported for this write.
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Buffered output meets a full disk only when it is flushed.
    if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    // Saved before the calls below can change errno. It may be 0 when ferror reports a failure
    // from an earlier write, hence the message without a reason.
    const int why = errno;
    const std::string said =
        why != 0 ? say(Words::cli_write_error_why, {{"why", std::strerror(why)}}) : say(Words::cli_write_error);
    std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(program.size()), program.data(), said.c_str());
    return 1;
}

} // namespace slingshot
