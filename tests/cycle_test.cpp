#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;
using testing::row_trimmed;

// The four report lines; the graphs run through the rows beside them.
std::vector<std::string> report_lines(const Screen& s) {
    std::vector<std::string> lines;
    for (int row = 2; row <= 5; ++row) {
        std::string text = testing::row_text(s, row, 1, 24);
        text.erase(text.find_last_not_of(' ') + 1);
        lines.push_back(text);
    }
    return lines;
}

TEST(MainCycle, DefaultAnswersRunAndReportThenAskAgain) {
    HeadlessProgram p;
    p.host.type_each({"\r", "\r", "\r", "\r", "x"});
    std::vector<std::string> report;
    int report_color = -1;
    p.host.on_input = [&](HeadlessHost&) {
        if (p.progress.stage == Stage::end_wait && report.empty()) {
            report = report_lines(p.screen());
            report_color = testing::cell_color(p.screen(), 2, 1);
        }
    };
    p.host.type("q"); // at the end wait: the next cycle
    EXPECT_EQ(p.run(), EndReason::script_ended);

    EXPECT_EQ(report, (std::vector<std::string>{"v3 str      51.64", "v3 end      44.90", "v3 escape   38.59",
                                                "start angle m2   99.20"}));
    EXPECT_EQ(report_color, 7);
    // The second cycle asks the questions again on a cleared screen.
    EXPECT_EQ(p.progress.cycle, 2);
    EXPECT_EQ(p.progress.stage, Stage::dialog);
    EXPECT_EQ(row_trimmed(p.screen(), 1), "Select between speed up or speed down");
    EXPECT_EQ(row_trimmed(p.screen(), 2), "Sling shot speed up ? (Y or N)");
    for (int row = 3; row <= 30; ++row) EXPECT_EQ(row_trimmed(p.screen(), row), "") << "row " << row;
}

TEST(MainCycle, ReportOfEachScenarioAsAnsweredInTheDialog) {
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::string> report;
    };
    const Case cases[] = {
        {{"n", "\r", "n", "\r", "n", "\r", "n", "\r"},
         {"v3 str      51.64", "v3 end      27.92", "v3 escape   40.69", "start angle m2   99.60"}},
        {{"n", "o", "\r", "N", "\r", "\r", "\r"},
         {"v3 str      51.64", "v3 end      60.41", "v3 escape   37.75", "start angle m2   99.40"}},
        {{"N", "\r", "\r", "n", "\r", "\r"},
         {"v3 str      51.64", "v3 end      34.65", "v3 escape   39.68", "start angle m2   99.80"}},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        for (const auto& k : c.keys) p.host.type(k);
        p.host.type("\r");
        EXPECT_EQ(p.run(), EndReason::script_ended);
        EXPECT_EQ(p.progress.stage, Stage::end_wait);
        EXPECT_EQ(p.progress.frame, 625);
        EXPECT_EQ(report_lines(p.screen()), c.report);
    }
}

TEST(MainCycle, EscapeAtEitherWaitEndsTheProgram) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        Stage stage;
        int frames;
    };
    const Case cases[] = {
        {"start wait", {"\r", "\r", "n", "\r", "\r", "\x1b"}, Stage::start_wait, 0},
        {"end wait", {"\r", "\r", "n", "\r", "\r", "a", "\x1b"}, Stage::end_wait, 625},
        {"end wait of a slow run", {"\r", "\r", "\r", "\r", "a", "\x1b"}, Stage::end_wait, 625},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        for (const auto& k : c.keys) p.host.type(k);
        EXPECT_EQ(p.run(), EndReason::end_program) << c.what;
        EXPECT_EQ(p.progress.stage, c.stage) << c.what;
        EXPECT_EQ(p.progress.frame, c.frames) << c.what;
        EXPECT_EQ(p.progress.cycle, 1) << c.what;
        EXPECT_TRUE(p.host.script_empty()) << c.what;
    }
}

TEST(MainCycle, SAtTheStartWaitStartsAnOrdinaryRun) {
    HeadlessProgram p;
    p.host.type_each({"\r", "\r", "n", "\r", "\r", "S"});
    EXPECT_EQ(p.run(), EndReason::script_ended);
    EXPECT_EQ(p.progress.stage, Stage::end_wait);
    EXPECT_EQ(p.progress.frame, 625);
    EXPECT_EQ(report_lines(p.screen())[1], "v3 end      44.90");
}

TEST(MainCycle, ClosingTheWindowEndsTheProgramInEveryStage) {
    // The report is printed without taking input: a close while it shows is
    // seen at the end wait.
    for (Stage stage : {Stage::dialog, Stage::start_wait, Stage::run, Stage::end_wait}) {
        HeadlessProgram p;
        p.host.type_each({"\r", "\r", "\r", "\r", "a", "b"});
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.stage == stage) host.close_window();
        };
        EXPECT_EQ(p.run(), EndReason::window_closed);
        EXPECT_EQ(p.progress.stage, stage);
        EXPECT_EQ(p.progress.cycle, 1);
    }
}

} // namespace
} // namespace slingshot
