/*
 * Checks the text side of the program: numbers as they are printed, the line editor behind each
 * question, and the dialog built on it. The tests queue keys in a headless host, let the console
 * run a question to its end, and then read the answer, the screen's cells and the cursor. Keys are
 * queued before the question is run, and a Return ends each answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/dialog.hpp"
#include "core/console.hpp"
#include "display/number_format.hpp"
#include "hosts/headless/headless_host.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::cell_char;
using testing::row_trimmed;

// A number that is not negative has a blank where the minus would stand, and minus zero counts as
// such: it prints as " 0 ".
TEST(PrintNumberLine, WholeNumbersWithSignBlankAndTrailingBlank) {
    struct Case {
        double v;
        const char* text;
    };
    for (const Case& c : {Case{0, " 0 "}, Case{20, " 20 "}, Case{625, " 625 "}, Case{-3, "-3 "}, Case{-0.0, " 0 "},
                          Case{1.5, " 1.5 "}}) {
        EXPECT_EQ(number_text(c.v), c.text) << c.v;
    }
}

// The field "####.##" is seven wide. 51.6398 rounds to "51.64" and gets two blanks in front, and a
// minus uses up one of the places. 123456.00 needs nine, so it is printed whole after a percent
// sign. A format without a field comes out as it is, and the value is dropped.
TEST(PrintUsingLine, ReportLinesAreRightAlignedInTheSevenCharacterField) {
    struct Case {
        const char* format;
        double v;
        const char* line;
    };
    const Case cases[] = {
        {"v3 str    ####.##", 51.63977794943222, "v3 str      51.64"},
        {"v3 end    ####.##", 44.8977, "v3 end      44.90"},
        {"v3 escape ####.##", 38.594, "v3 escape   38.59"},
        {"start angle m2 ####.##", 99.19999694824219, "start angle m2   99.20"},
        {"v ####.##", 0.004, "v    0.00"},
        {"v ####.##", -12.345678, "v  -12.35"},
        {"v ####.##", 9999.99, "v 9999.99"},
        {"v ####.##", 123456.0, "v %123456.00"},
        {"no field", 3.0, "no field"},
    };
    for (const Case& c : cases) EXPECT_EQ(using_text(c.format, c.v), c.line);

    HeadlessHost host;
    Console con(host);
    con.screen().locate(2, 1);
    print_using_line(con.screen(), "v3 str    ####.##", 51.64);
    EXPECT_EQ(row_trimmed(con.screen(), 2), "v3 str      51.64");
    EXPECT_EQ(con.screen().cursor_row(), 3);
    EXPECT_EQ(con.screen().cursor_column(), 1);
}

// Types keys into one input_line with prompt "Q? " and returns the answer.
std::string type_answer(HeadlessHost& host, Console& con, std::initializer_list<std::string> keys) {
    for (const auto& k : keys) host.type(k);
    return con.finish(con.input_line("Q? "));
}

TEST(InputLine, EchoesEditsAndEndsTheLine) {
    HeadlessHost host;
    Console con(host);
    con.screen().set_text_color(15);
    const std::string a = type_answer(host, con, {"y", "e", "x", "\b", "s", "\r"});
    EXPECT_EQ(a, "yes");
    EXPECT_EQ(row_trimmed(con.screen(), 1), "Q? yes");
    // The prompt fills columns 1 to 3, so column 4 holds the first letter of the answer.
    EXPECT_EQ(testing::cell_color(con.screen(), 1, 4), 15);
    EXPECT_EQ(con.screen().cursor_row(), 2);
    EXPECT_EQ(con.screen().cursor_column(), 1);
    EXPECT_FALSE(con.screen().cursor_visible());
}

TEST(InputLine, BackspaceAtTheStartLeavesThePromptAlone) {
    HeadlessHost host;
    Console con(host);
    // Only the third of the backspaces around the n has something to take: the first two come
    // before it and the last finds the line empty again.
    const std::string a = type_answer(host, con, {"\b", "\b", "n", "\b", "\b", "\r"});
    EXPECT_EQ(a, "");
    EXPECT_EQ(row_trimmed(con.screen(), 1), "Q?");
}

// The delete character \x7f is ignored too: it neither shows nor takes the "a" away.
TEST(InputLine, KeysWithoutACharacterAndControlCharactersAreNotTyped) {
    HeadlessHost host;
    Console con(host);
    const std::string a =
        type_answer(host, con, {extended_key(key_code::up), "\t", std::string(1, '\x03'), "a", "\x7f", "\r"});
    EXPECT_EQ(a, "a");
    EXPECT_EQ(row_trimmed(con.screen(), 1), "Q? a");
}

TEST(InputLine, OverLongAnswerStopsAtTheEndOfTheRow) {
    HeadlessHost host;
    Console con(host);
    con.screen().locate(5, 1);
    for (int i = 0; i < 500; ++i) host.type("k");
    // Takes off the 76th k, the last one kept, and not one of the 424 that found no room. The z
    // then lands in the cell set free, column 79.
    host.type("\b");
    host.type("z");
    host.type("\r");
    const std::string a = con.finish(con.input_line("Q? "));
    // "Q? " takes three cells; the answer fills 76 and the cursor keeps the last.
    EXPECT_EQ(a, std::string(75, 'k') + "z");
    EXPECT_EQ(cell_char(con.screen(), 5, 79), 'z');
    EXPECT_EQ(cell_char(con.screen(), 5, 80), ' ');
    EXPECT_EQ(con.screen().cursor_row(), 6);
}

// One backspace removes all three bytes of the euro sign and leaves the two of the é before it
// whole.
TEST(InputLine, NonAsciiCharactersAreOneCellEach) {
    HeadlessHost host;
    Console con(host);
    const std::string a = type_answer(host, con, {"\xc3\xa9", "\xe2\x82\xac", "\b", "\r"});
    EXPECT_EQ(a, "\xc3\xa9");
    EXPECT_EQ(con.screen().cursor_row(), 2);
}

TEST(InputLine, EscapeEndsTheProgram) {
    HeadlessHost host;
    Console con(host);
    host.type("a");
    host.type("\x1b");
    try {
        con.finish(con.input_line("Q? "));
        // Reached only if Escape was not turned into the exception, so a normal return counts as a
        // failure.
        FAIL() << "input_line returned";
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.reason, EndReason::end_program);
    }
}

// Gives each answer to one question at a time and a bare Return to the other three, so a "no" must
// move its own option and no other. The line is edited before it is judged: Y, backspace, n is a
// lone n, while "no" and " n" are not.
TEST(OptionDialog, AnswersCountAsNOnlyWhenTheyAreALoneN) {
    struct Case {
        std::vector<std::string> keys;
        bool no;
    };
    const Case answers[] = {
        {{}, false}, {{"y"}, false}, {{"n"}, true}, {{"N"}, true}, {{"n", "o"}, false}, {{" ", "n"}, false},
        {{"Y", "\b", "n"}, true},
    };
    for (int question = 0; question < 4; ++question) {
        for (const Case& c : answers) {
            HeadlessHost host;
            Console con(host);
            for (int q = 0; q < 4; ++q) {
                if (q == question)
                    for (const auto& k : c.keys) host.type(k);
                host.type("\r");
            }
            const RunOptions o = con.finish(option_dialog(con));
            // In the order of the questions, each true when the answer was no. slow_update is
            // turned round because there a no clears the option.
            const bool flags[4] = {o.speed_down, o.large_scale, !o.slow_update, o.heavy_m3};
            for (int q = 0; q < 4; ++q) {
                EXPECT_EQ(flags[q], q == question && c.no) << "question " << q + 1 << " answered \""
                                                          << ::testing::PrintToString(c.keys) << "\"";
            }
        }
    }
}

TEST(OptionDialog, HeadingsAndPromptsInTheirRowsAndColours) {
    HeadlessHost host;
    Console con(host);
    // Four empty answers leave each prompt alone in its row, so the rows can be compared with the
    // bare texts.
    host.type_each({"\r", "\r", "\r", "\r"});
    con.finish(option_dialog(con));
    print_start_hints(con.screen());
    struct Row {
        int row;
        const char* text;
        int color;
    };
    const Row rows[] = {
        {1, "Select between speed up or speed down", 7},
        {2, "Sling shot speed up ? (Y or N)", 15},
        {3, "Select between small scale or large scale effect", 7},
        {4, "Small scale effect ?(Y or N)", 15},
        {5, "Select between Slow or Fast update", 7},
        {6, "Slow update ? (Y or N)", 15},
        {7, "Select mass of m3 = 0 or = 20", 7},
        {8, "Mass of m3 = 0 ? (Y or N)", 15},
        {9, "", -1},
        {10, "Select S for Single Step mode", 15},
        {11, "Select ESC to terminate simulation", 15},
        {12, "Select any key to start simulation", 15},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(row_trimmed(con.screen(), r.row), r.text);
        EXPECT_EQ(testing::cell_color(con.screen(), r.row, 1), r.color) << "row " << r.row;
    }
}

} // namespace
} // namespace slingshot
