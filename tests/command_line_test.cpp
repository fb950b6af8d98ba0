// The programs' command lines: every spelling their --help lists does what
// it says, every key name the render tool's script takes is the key it
// names, and a wrong command line says why.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/keys.hpp"
#include "programs/command_line.hpp"

namespace slingshot {
namespace {

// Each option spelling a help text lists at the start of a line, as
// "  -w, --whole-scale  ..." or "      --runs FILE    ...".
std::set<std::string> listed_options(const std::string& help) {
    // A set, because the comparison is about which spellings are listed, not about their order or
    // how often they appear.
    std::set<std::string> found;
    // Both groups are optional: "  -w, --whole-scale" fills the two of them, while "      --runs
    // FILE" leaves the first unmatched. Without multiline, the caret would not stand for the start
    // of every line.
    const std::regex line("^ {2,}(-[A-Za-z])?(?:, )?(--[a-z0-9-]+)?", std::regex::multiline);
    for (auto it = std::sregex_iterator(help.begin(), help.end(), line); it != std::sregex_iterator(); ++it) {
        for (int group : {1, 2}) {
            // An indented line of plain text matches the pattern with neither group filled, and
            // would put an empty spelling into the set if this were not asked.
            if ((*it)[group].matched) found.insert((*it)[group].str());
        }
    }
    return found;
}

// Each option spelling a usage line names in brackets or alone.
std::set<std::string> usage_options(const std::string& usage) {
    std::set<std::string> found;
    // The dash must come at the start or after a blank, a bracket or a bar, so the hyphen inside
    // "m2-angle" begins no option. From "[-w|--sound]" it takes "-w" and "--sound". A letter has
    // to follow the dashes, so a bare "--" is passed over.
    const std::regex option("(^|[ \\[|])(--?[A-Za-z][a-z0-9-]*)");
    for (auto it = std::sregex_iterator(usage.begin(), usage.end(), option); it != std::sregex_iterator(); ++it) {
        // The second group leaves out the blank, bracket or bar that the match had to take in with
        // the option.
        found.insert((*it)[2].str());
    }
    return found;
}

// The arguments as a shell would show them, for a case's trace.
std::string command_line(const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& a : args) line += " " + a;
    return line;
}

// Holds the help, the usage line and the parser to one table. Both listings must name exactly the
// table's spellings, and each spelling is then parsed alone with the arguments it needs. A new
// option therefore has to be added to the help, the usage and this table together, or the test
// fails.
TEST(WindowCommandLine, EverySpellingTheHelpListsDoesWhatItSays) {
    using Check = std::function<bool(const WindowCommand&)>;
    // Each spelling, what follows it, and what it asks for.
    const std::map<std::string, std::pair<std::vector<std::string>, Check>> spellings = {
        {"-w", {{}, [](const WindowCommand& c) { return c.whole_scale; }}},
        {"--whole-scale", {{}, [](const WindowCommand& c) { return c.whole_scale; }}},
        {"--runs", {{"runs.csv"}, [](const WindowCommand& c) { return c.runs_path == "runs.csv"; }}},
        {"--sound", {{}, [](const WindowCommand& c) { return c.sound; }}},
        {"--describe", {{}, [](const WindowCommand& c) { return c.describe; }}},
        {"--speak", {{}, [](const WindowCommand& c) { return c.speak; }}},
        {"-h", {{}, [](const WindowCommand& c) { return c.ask == WindowCommand::Ask::help; }}},
        {"--help", {{}, [](const WindowCommand& c) { return c.ask == WindowCommand::Ask::help; }}},
        {"-V", {{}, [](const WindowCommand& c) { return c.ask == WindowCommand::Ask::version; }}},
        {"--version", {{}, [](const WindowCommand& c) { return c.ask == WindowCommand::Ask::version; }}},
        {"--m2-angle", {{"98.6"}, [](const WindowCommand& c) { return c.explored.m2_angle == 98.6; }}},
        {"--launch-speed", {{"1.02"}, [](const WindowCommand& c) { return c.explored.launch_speed == 1.02; }}},
        {"--m2-mass", {{"200"}, [](const WindowCommand& c) { return c.explored.m2_mass == 200.0; }}},
        {"--m3-mass", {{"0"}, [](const WindowCommand& c) { return c.explored.m3_mass == 0.0; }}},
    };
    std::set<std::string> known;
    for (const auto& [spelling, _] : spellings) known.insert(spelling);
    // The start values' options are listed from their own table, after the rest.
    EXPECT_EQ(listed_options(window_help() + start_options_help()), known) << "the options --help lists";
    EXPECT_EQ(usage_options(window_usage()), known) << "the options the usage names";
    // The command with no arguments is what each option's effect is measured against.
    const WindowCommand plain = parse_window_command({});
    for (const auto& [spelling, how] : spellings) {
        SCOPED_TRACE(spelling);
        std::vector<std::string> args = {spelling};
        args.insert(args.end(), how.first.begin(), how.first.end());
        const WindowCommand c = parse_window_command(args);
        EXPECT_EQ(c.error, "");
        // The start values are compared with == on doubles, so the parser has to arrive at the
        // very number the compiler makes of the same digits, such as 98.6.
        EXPECT_TRUE(how.second(c));
        // The check must fail on the plain command, else it would prove nothing about the option.
        // For "--m3-mass 0" this holds only while the start mass of m3 is something other than 0.
        EXPECT_FALSE(how.second(plain)) << "without it";
    }
}

// Options in combination, values given after a blank or an equals sign, and the exact message for
// each mistake. The word after an option that needs a value is its value even if it looks like an
// option: "--launch-speed --sound" complains of '--sound' as a number. Help may follow other
// options, but nothing may follow help. In "--m3-mass=inf --help" the bad value is what gets
// reported, although help is asked for later.
TEST(WindowCommandLine, OptionsTogetherAndWhatIsWrong) {
    const struct {
        std::vector<std::string> args;
        std::string error; // empty: taken
        // The rows give these four as bare true and false in this order, so swapping two names
        // here would still compile and would quietly change what the rows expect.
        bool whole_scale, sound, describe, speak;
        std::string runs;
        WindowCommand::Ask ask;
    } cases[] = {
        {{"-w", "--sound", "--describe", "--speak", "--runs", "r.csv"}, "", true, true, true, true, "r.csv",
         WindowCommand::Ask::run},
        {{"--runs=r.csv"}, "", false, false, false, false, "r.csv", WindowCommand::Ask::run},
        {{"--whole-scale", "--help"}, "", true, false, false, false, "", WindowCommand::Ask::help},
        {{"--runs"}, "'--runs' needs a file", false, false, false, false, "", WindowCommand::Ask::run},
        {{"--runs="}, "'--runs' needs a file", false, false, false, false, "", WindowCommand::Ask::run},
        {{"--fast"}, "unknown option '--fast'", false, false, false, false, "", WindowCommand::Ask::run},
        {{"-x"}, "unknown option '-x'", false, false, false, false, "", WindowCommand::Ask::run},
        {{"runs.csv"}, "unexpected argument 'runs.csv'", false, false, false, false, "", WindowCommand::Ask::run},
        {{"-"}, "unexpected argument '-'", false, false, false, false, "", WindowCommand::Ask::run},
        {{"--help", "-w"}, "unexpected argument '-w' after '--help'", false, false, false, false, "",
         WindowCommand::Ask::run},
        {{"-V", "x"}, "unexpected argument 'x' after '-V'", false, false, false, false, "", WindowCommand::Ask::run},
        {{"--m2-angle=98.6", "-w", "--m3-mass", "5"}, "", true, false, false, false, "", WindowCommand::Ask::run},
        {{"--m2-angle"}, "'--m2-angle' needs a value: a number from 0 to 360 (m2's start angle in degrees)", false,
         false, false, false, "", WindowCommand::Ask::run},
        {{"--m2-angle="}, "m2-angle must be a number from 0 to 360 (m2's start angle in degrees), not empty", false,
         false, false, false, "", WindowCommand::Ask::run},
        {{"--m2-mass", "-5"}, "m2-mass must be a number from 0 to 1000 (m2's mass), not '-5'", false, false, false,
         false, "", WindowCommand::Ask::run},
        {{"--launch-speed", "--sound"},
         "launch-speed must be a number from 0 to 3 (m3's launch speed as a multiple of the escape speed), not "
         "'--sound'",
         false, false, false, false, "", WindowCommand::Ask::run},
        {{"--m3-mass=inf", "--help"}, "m3-mass must be a number from 0 to 1000 (m3's mass), not 'inf'", false, false,
         false, false, "", WindowCommand::Ask::run},
        {{"--m2-angles=5"}, "unknown option '--m2-angles=5'", false, false, false, false, "", WindowCommand::Ask::run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(command_line(c.args));
        const WindowCommand got = parse_window_command(c.args);
        EXPECT_EQ(got.error, c.error);
        // For a refused command line only the message is laid down. What the other fields hold
        // then is left open, and those columns of the row are not read.
        if (!c.error.empty()) continue;
        EXPECT_EQ(got.whole_scale, c.whole_scale);
        EXPECT_EQ(got.sound, c.sound);
        EXPECT_EQ(got.describe, c.describe);
        EXPECT_EQ(got.speak, c.speak);
        EXPECT_EQ(got.runs_path, c.runs);
        EXPECT_EQ(got.ask, c.ask);
    }
}

// The names the render tool's help gives for keys, in the order given:
// "Return, Escape, BackSpace, Tab, space, or F1 to F12".
std::vector<std::string> listed_key_names() {
    // Kept in a named string because the match results point into it and are read until the end of
    // the function.
    const std::string help = render_help();
    std::smatch m;
    // The three groups are the list of names and the two ends of the F keys. For the wording above
    // they are "Return, Escape, BackSpace, Tab, space", "1" and "12". Any white space may stand
    // between "to" and the last F key, so the help can break its line there.
    const std::regex names("KEY is one character \\(in UTF-8\\), or ([A-Za-z, ]+), or F([0-9]+) to\\s+F([0-9]+);");
    if (!std::regex_search(help, m, names)) {
        // ADD_FAILURE notes the failure and goes on, which a function returning a value needs: the
        // FAIL and ASSERT macros return without one. The empty list then also fails the caller's
        // comparison of sizes.
        ADD_FAILURE() << "the help does not list the key names";
        return {};
    }
    std::vector<std::string> found;
    // A copy with a name, since the iterator below points into the string and a temporary one
    // would be gone after the first statement.
    const std::string list = m[1].str();
    const std::regex name("[A-Za-z]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it) {
        found.push_back(it->str());
    }
    // Spells out the range the help only gives the ends of: F1 to F12 adds twelve names to the
    // five words, seventeen in all.
    for (int n = std::stoi(m[2].str()); n <= std::stoi(m[3].str()); ++n) found.push_back("F" + std::to_string(n));
    return found;
}

// Goes from the help's text to the parser: the names are read out of the help, and each is parsed
// bare and with both kinds of frame prefix. Rewording that sentence of the help means changing the
// pattern that reads it as well.
TEST(RenderKeyNames, EveryNameTheHelpGivesIsTheKeyItNames) {
    // F1 to F10 are taken as a run of codes, F10 being f1 + 9. F11 and F12 go by constants of
    // their own instead of carrying the run on.
    const std::map<std::string, std::string> keys = {
        {"Return", std::string(1, key_enter)},
        {"Escape", std::string(1, key_escape)},
        {"BackSpace", std::string(1, key_backspace)},
        {"Tab", std::string(1, key_tab)},
        {"space", " "},
        {"F1", extended_key(key_code::f1)},
        {"F2", extended_key(key_code::f1 + 1)},
        {"F3", extended_key(key_code::f1 + 2)},
        {"F4", extended_key(key_code::f1 + 3)},
        {"F5", extended_key(key_code::f1 + 4)},
        {"F6", extended_key(key_code::f1 + 5)},
        {"F7", extended_key(key_code::f1 + 6)},
        {"F8", extended_key(key_code::f1 + 7)},
        {"F9", extended_key(key_code::f1 + 8)},
        {"F10", extended_key(key_code::f1 + 9)},
        {"F11", extended_key(key_code::f11)},
        {"F12", extended_key(key_code::f12)},
    };
    const std::vector<std::string> listed = listed_key_names();
    // The loop visits only names the help lists, so a name that dropped out of the help shows up
    // here, in the count.
    EXPECT_EQ(listed.size(), keys.size());
    for (const std::string& name : listed) {
        SCOPED_TRACE(name);
        // Has to stop the test, not just note a failure: keys.at below throws for a name the table
        // lacks.
        ASSERT_EQ(keys.count(name), 1u) << "a name the help gives that the test does not know";
        for (const std::string& form : {name, "@7:" + name, "@?:" + name}) {
            const auto key = parse_key(form);
            ASSERT_TRUE(key) << form;
            EXPECT_EQ(key->key, keys.at(name)) << form;
            // The argument is kept as it was typed, prefix and all, while the key has the prefix
            // taken off.
            EXPECT_EQ(key->argument, form);
            // For "F1", "@7:F1" and "@?:F1" the frames are 0, 7 and -1: no frame given, the
            // seventh, and one left to be found.
            EXPECT_EQ(key->frame, form[0] != '@' ? 0 : form[1] == '?' ? -1 : 7) << form;
        }
    }
}

// The edges of what a key may be. One character may be several bytes of UTF-8, but a second
// character makes it no key. Names count capitals, so "return" is refused, and the F keys end at
// F1 and F12. A frame runs from 1 to 625, with 0 and 626 both refused. The first colon ends the
// prefix, so "@12::" is the colon key at frame 12, and a lone "@" is just that character.
TEST(RenderKeyNames, OneCharacterIsItselfAndAnythingElseIsNoKey) {
    const struct {
        const char* argument;
        bool taken;
        std::string key;
        int frame;
    } cases[] = {
        {"a", true, "a", 0},
        {"S", true, "S", 0},
        {"\xc3\xa9", true, "\xc3\xa9", 0},         // é
        {"\xe2\x82\xac", true, "\xe2\x82\xac", 0}, // €
        {"\xff", true, "\xff", 0},                 // a byte taken as it is
        {"@", true, "@", 0},
        {"@1:S", true, "S", 1},
        {"@625:x", true, "x", 625},
        {"@?:Return", true, "\r", -1},
        {"@12::", true, ":", 12},
        {"ab", false, "", 0},
        {"", false, "", 0},
        {"Enter", false, "", 0},
        {"return", false, "", 0},
        {"F0", false, "", 0},
        {"F13", false, "", 0},
        {"F1x", false, "", 0},
        {"\xc3\xa9x", false, "", 0},
        {"@0:S", false, "", 0},
        {"@626:S", false, "", 0},
        {"@-1:S", false, "", 0},
        {"@x:S", false, "", 0},
        {"@5", false, "", 0},
        {"@5:", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        const auto key = parse_key(c.argument);
        // An assertion, so that a key wrongly refused ends the test here instead of being read
        // below.
        ASSERT_EQ(key.has_value(), c.taken);
        if (!key) continue;
        EXPECT_EQ(key->key, c.key);
        EXPECT_EQ(key->frame, c.frame);
    }
}

// The render tool's whole command line: what the output's ending selects, which options go
// together, and the message for each that do not. The ending counts in capitals or small letters,
// but only at the very end, so "dir.png/a" is refused. A drawing named twice is still one drawing,
// while two different ones are an error. After "--" nothing is an option: "-x.png" is the output
// and "-" a key.
TEST(RenderCommandLine, EveryOptionAndWhatIsWrong) {
    // Exactly these five: the parser also takes the start values' options, such as --m2-angle, but
    // this usage line does not name them.
    EXPECT_EQ(usage_options(render_usage()),
              (std::set<std::string>{"--cursor", "--energy", "--match", "--seen-from-m2", "--sweep"}));
    const struct {
        std::vector<std::string> args;
        std::string error;
        RenderCommand::Ask ask;
        RenderOutput output;
        bool cursor;
        // How many keys were taken, not which. For "--sweep=m2-mass=0:1000:10 --launch-speed 1.1
        // s.PNG n Return" it is 2, as the option's value and the output are no keys.
        std::size_t keys;
        // Rows that leave this out expect none, so an accepted render or sweep among them also
        // shows that no drawing was picked by mistake.
        RenderDrawing drawing = RenderDrawing::none;
    } cases[] = {
        {{"out.png", "Return"}, "", RenderCommand::Ask::render, RenderOutput::png, false, 1},
        {{"--cursor", "OUT.PNG"}, "", RenderCommand::Ask::render, RenderOutput::png, true, 0},
        {{"--cursor", "a.gif", "n"}, "", RenderCommand::Ask::render, RenderOutput::gif, true, 1},
        {{"a.csv"}, "", RenderCommand::Ask::render, RenderOutput::csv, false, 0},
        {{"a.Txt"}, "", RenderCommand::Ask::render, RenderOutput::txt, false, 0},
        {{"a.wav", "space"}, "", RenderCommand::Ask::render, RenderOutput::wav, false, 1},
        {{"--seen-from-m2", "a.svg", "n"}, "", RenderCommand::Ask::render, RenderOutput::svg, false, 1,
         RenderDrawing::seen_from_m2},
        {{"--energy", "--energy", "A.SVG"}, "", RenderCommand::Ask::render, RenderOutput::svg, false, 0,
         RenderDrawing::energy},
        {{"--match", "c.png", "@?:S"}, "", RenderCommand::Ask::match, RenderOutput::png, false, 1},
        {{"--", "-x.png", "-"}, "", RenderCommand::Ask::render, RenderOutput::png, false, 1},
        {{"--help"}, "", RenderCommand::Ask::help, RenderOutput::png, false, 0},
        {{"-h"}, "", RenderCommand::Ask::help, RenderOutput::png, false, 0},
        {{"--version"}, "", RenderCommand::Ask::version, RenderOutput::png, false, 0},
        {{"-V"}, "", RenderCommand::Ask::version, RenderOutput::png, false, 0},
        {{}, "no output file given", {}, {}, false, 0},
        {{"--cursor"}, "no output file given", {}, {}, false, 0},
        {{"--match"}, "no capture to match given", {}, {}, false, 0},
        {{"--help", "x"}, "unexpected argument 'x' after '--help'", {}, {}, false, 0},
        {{"--fast", "a.png"}, "unknown option '--fast'", {}, {}, false, 0},
        {{"a.jpg"}, "cannot tell what to write to 'a.jpg': OUT must end in .png, .gif, .csv, .txt, .wav or .svg", {},
         {}, false, 0},
        {{"dir.png/a"},
         "cannot tell what to write to 'dir.png/a': OUT must end in .png, .gif, .csv, .txt, .wav or .svg",
         {},
         {},
         false,
         0},
        {{"a.svg"}, "say which drawing to write to 'a.svg': --seen-from-m2 or --energy", {}, {}, false, 0},
        {{"--energy", "--seen-from-m2", "a.svg"}, "--seen-from-m2 and --energy are two drawings; give one", {}, {},
         false, 0},
        {{"--seen-from-m2", "a.csv"}, "--seen-from-m2 draws into a .svg, not 'a.csv'", {}, {}, false, 0},
        {{"--energy", "a.png"}, "--energy draws into a .svg, not 'a.png'", {}, {}, false, 0},
        {{"--cursor", "--energy", "a.svg"}, "--cursor draws the cursor into a picture; a .svg has none", {}, {},
         false, 0},
        {{"--match", "c.gif"}, "--match compares with a .png capture, not 'c.gif'", {}, {}, false, 0},
        {{"--cursor", "a.csv"}, "--cursor draws the cursor into a picture; a .csv has none", {}, {}, false, 0},
        {{"--cursor", "a.txt"}, "--cursor draws the cursor into a picture; a .txt has none", {}, {}, false, 0},
        {{"--cursor", "a.wav"}, "--cursor draws the cursor into a picture; a .wav has none", {}, {}, false, 0},
        {{"a.png", "Enter"}, "not a key: 'Enter'", {}, {}, false, 0},
        {{"a.png", "@?:S"}, "@?: needs --match", {}, {}, false, 0},
        {{"--m2-angle", "98.6", "--m3-mass=5", "a.gif", "n"}, "", RenderCommand::Ask::render, RenderOutput::gif,
         false, 1},
        {{"--sweep", "m2-angle=98.6:100.2:0.01", "s.svg"}, "", RenderCommand::Ask::sweep, RenderOutput::svg, false, 0},
        {{"--sweep=m2-mass=0:1000:10", "--launch-speed", "1.1", "s.PNG", "n", "Return"}, "",
         RenderCommand::Ask::sweep, RenderOutput::png, false, 2},
        {{"--sweep", "m3-mass=0:5:1", "s.csv"}, "", RenderCommand::Ask::sweep, RenderOutput::csv, false, 0},
        {{"--sweep"}, "'--sweep' needs NAME=FROM:TO:STEP", {}, {}, false, 0},
        {{"--sweep", "m2-angle=1:0:1", "s.csv"}, "the sweep's FROM, 1, is above its TO, 0", {}, {}, false, 0},
        {{"--sweep", "m2-mass=0:1:1", "s.gif"},
         "cannot tell what to write to 's.gif': a sweep's OUT must end in .csv, .svg or .png", {}, {}, false, 0},
        {{"--sweep", "m2-mass=0:1:1", "--cursor", "s.png"},
         "--cursor draws the cursor into the screen; a sweep's plot has none", {}, {}, false, 0},
        {{"--match", "--sweep", "m2-mass=0:1:1", "s.png"},
         "--match compares a capture with a screen; a sweep has none", {}, {}, false, 0},
        {{"--sweep", "m2-mass=0:1:1", "--energy", "s.svg"},
         "--sweep draws its own plot; --seen-from-m2 and --energy draw a run", {}, {}, false, 0},
        {{"--energy", "--m2-angle", "120", "e.svg", "space"}, "", RenderCommand::Ask::render, RenderOutput::svg, false,
         1, RenderDrawing::energy},
        {{"--m2-angle", "x", "a.png"}, "m2-angle must be a number from 0 to 360 (m2's start angle in degrees), not 'x'",
         {}, {}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(command_line(c.args));
        const RenderCommand got = parse_render_command(c.args);
        EXPECT_EQ(got.error, c.error);
        // The rows with a message give {} for ask and output, which only fills the place and is
        // not compared.
        if (!c.error.empty()) continue;
        EXPECT_EQ(got.ask, c.ask);
        // Help and version need no output file, so the output, cursor and keys in those rows say
        // nothing about the parser.
        if (c.ask == RenderCommand::Ask::help || c.ask == RenderCommand::Ask::version) continue;
        EXPECT_EQ(got.output, c.output);
        EXPECT_EQ(got.cursor, c.cursor);
        EXPECT_EQ(got.keys.size(), c.keys);
        EXPECT_EQ(got.drawing, c.drawing);
    }
}

} // namespace
} // namespace slingshot
