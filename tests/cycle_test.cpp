/*
 * Runs the whole program on a scripted host and checks its cycle: dialog, start wait, run of 625
 * frames, report, end wait, and then the next dialog. Keys are queued before run(), and the
 * on_input and on_show hooks look at the program or press further keys while it is under way. When
 * a wait finds the script empty, run() returns script_ended, so the stage and cycle left in
 * progress tell which wait was reached. The report is compared with the known figures for the same
 * options.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/known_figures.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;
using testing::known_run;
using testing::row_trimmed;

// The four report lines; the graphs run through the rows beside them.
std::vector<std::string> report_lines(const Screen& s) {
    std::vector<std::string> lines;
    for (int row = 2; row <= 5; ++row) {
        std::string text = testing::row_text(s, row, 1, 24);
        // On a blank row find_last_not_of returns npos, and adding 1 wraps it to 0, so the whole
        // text is erased and the line becomes empty.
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
    // The report has to be copied while the first end wait is on, because the next cycle clears
    // the screen. The empty() check keeps the first copy.
    p.host.on_input = [&](HeadlessHost&) {
        if (p.progress.stage == Stage::end_wait && report.empty()) {
            report = report_lines(p.screen());
            report_color = testing::cell_color(p.screen(), 2, 1);
        }
    };
    p.host.type("q"); // at the end wait: the next cycle
    // Four Enters answer the dialog, x starts the run and q leaves the end wait. The script then
    // runs dry at the first question of the second cycle.
    EXPECT_EQ(p.run(), EndReason::script_ended);

    EXPECT_EQ(report, testing::report_lines(known_run({false, false, false})));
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
    // The three flags of known_run follow questions 1, 2 and 4. Question 3 has no flag, since the
    // update speed does not change the figures: the last case answers it with n and still expects
    // {true, false, false}. In the second case "no" is not a lone N, so the first flag stays
    // false.
    const Case cases[] = {
        {{"n", "\r", "n", "\r", "n", "\r", "n", "\r"}, testing::report_lines(known_run({true, true, true}))},
        {{"n", "o", "\r", "N", "\r", "\r", "\r"}, testing::report_lines(known_run({false, true, false}))},
        {{"N", "\r", "\r", "n", "\r", "\r"}, testing::report_lines(known_run({true, false, false}))},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        for (const auto& k : c.keys) p.host.type(k);
        // This Enter is the key for the start wait. Nothing is left for the end wait, which is
        // where the run must stop.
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
    // The n at the third question picks the fast update; the last case leaves that answer empty
    // and gets the slow one. ESC at the start wait must come before any frame, so the count there
    // is 0.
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
    // Reaching 625 shows that S did not carry over as a pause. In single step mode the run would
    // have waited for a key, found none and ended in Stage::run.
    EXPECT_EQ(p.progress.frame, 625);
    EXPECT_EQ(report_lines(p.screen())[1], "v3 end      44.90");
}

TEST(MainCycle, KeysTypedDuringTheLastFramesNeitherSkipTheReportNorReachTheNextDialog) {
    struct Case {
        const char* what;
        Stage typed_during;              // when the keys are typed ahead
        std::vector<std::string> ahead;  // from frame 623 on, or while the report is printed
        std::vector<std::string> after;  // at the waits once the report is shown
        EndReason end;
        Stage stage;
        int cycle;
    };
    const std::vector<std::string> storm(20, "x");
    // If these keys leaked into the next dialog they would be echoed behind its first prompt,
    // which is what the check of row 2 looks for.
    std::vector<std::string> storm_then_n = storm;
    storm_then_n.push_back("n");
    const Case cases[] = {
        {"a storm, nothing after: the report waits", Stage::run, storm_then_n, {}, EndReason::script_ended,
         Stage::end_wait, 1},
        {"a storm, then a key after the report: the next dialog starts empty", Stage::run, storm_then_n, {"q"},
         EndReason::script_ended, Stage::dialog, 2},
        {"keys while the report is printed count no more", Stage::report, {"a", "b"}, {}, EndReason::script_ended,
         Stage::end_wait, 1},
        {"ESC behind them still ends at once", Stage::report, {"a", "b", "\x1b"}, {"q"}, EndReason::end_program,
         Stage::report, 1},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        p.host.type_each({"\r", "\r", "n", "\r", "\r", " "});
        // These keys are handed out only when the program waits for one, unlike those given to
        // type_ahead, which are already there when it polls. A case with none must therefore stop
        // at the end wait in cycle 1, even though keys were typed ahead.
        for (const auto& k : c.after) p.host.type(k);
        bool typed = false;
        p.host.on_input = [&](HeadlessHost& host) {
            // For the run, the stage alone is not enough: the keys must come at frame 623 or
            // later, so that they are still pending when the frames run out. For the report, the
            // first input poll in that stage will do.
            const bool now = c.typed_during == Stage::run ? p.progress.stage == Stage::run && p.progress.frame >= 623
                                                          : p.progress.stage == c.typed_during;
            if (typed || !now) return;
            typed = true;
            for (const auto& k : c.ahead) host.type_ahead(k);
        };
        std::vector<std::string> shown_report;
        // Reads what the host has shown, not the program's own screen, so the report must really
        // have been displayed by the time of the end wait. The column ranges are the lengths of
        // the two lines, 17 and 22.
        p.host.on_show = [&](HeadlessHost& host) {
            if (p.progress.stage == Stage::end_wait && shown_report.empty()) {
                shown_report = {testing::row_text(host.shown(), 2, 1, 17), testing::row_text(host.shown(), 5, 1, 22)};
            }
        };
        EXPECT_EQ(p.run(), c.end) << c.what;
        EXPECT_TRUE(typed) << c.what;
        EXPECT_EQ(p.progress.stage, c.stage) << c.what;
        EXPECT_EQ(p.progress.cycle, c.cycle) << c.what;
        // ESC ends the program during the report, so the q meant for the end wait must still be in
        // the script, and the checks below do not apply.
        if (c.end == EndReason::end_program) {
            EXPECT_EQ(p.host.typed_pending(), c.after.size()) << c.what; // not even the end wait came
            continue;
        }
        EXPECT_TRUE(p.host.script_empty()) << c.what;
        EXPECT_EQ(shown_report, (std::vector<std::string>{"v3 str      51.64", "start angle m2   99.20"})) << c.what;
        if (c.stage == Stage::dialog) {
            // Nothing typed after the prompt.
            EXPECT_EQ(row_trimmed(p.screen(), 2), "Sling shot speed up ? (Y or N)") << c.what;
        }
    }
}

// What the cycle tells those who follow a run from outside the screen: each
// moment once, in order, with the state already brought up to it.
TEST(MainCycle, TellsEachMomentInOrderWithItsState) {
    HeadlessProgram p;
    std::vector<std::string> told;
    // Each event becomes one line of text built from the state passed with it. A state that lags
    // behind its event therefore changes the text and fails the comparison at the end.
    p.progress.listener = [&](CycleEvent event, const CycleProgress& at) {
        switch (event) {
        case CycleEvent::question: told.push_back("question " + std::to_string(at.question)); break;
        case CycleEvent::answer: told.push_back("answer " + std::to_string(at.question) + " '" + at.answer + "'"); break;
        case CycleEvent::start_wait: told.push_back(at.options.speed_down ? "start wait, down" : "start wait, up"); break;
        case CycleEvent::run_start:
            // Speeds are told in whole hundredths, so 51.6398 becomes 5164 and the text does not
            // depend on how a double is printed.
            told.push_back("run start, v3 " + std::to_string(std::lround(at.scenario.v3_start * 100)));
            break;
        case CycleEvent::frame:
            // Frames 1 to 625 in order, each with its own figures; only the
            // ones around the pause are kept here.
            if (at.observed.frame != at.frame || at.stage != Stage::run) told.push_back("frame out of step");
            if (at.frame >= 9 && at.frame <= 12) told.push_back("frame " + std::to_string(at.frame));
            break;
        // The suffix appears only if the paused flag disagrees with the event. The expected list
        // has no such suffix, so the flag must be set before a pause is told and cleared before a
        // resume is.
        case CycleEvent::pause: told.push_back("pause after " + std::to_string(at.frame) + (at.paused ? "" : " (not paused)")); break;
        case CycleEvent::step: told.push_back("step after " + std::to_string(at.frame)); break;
        case CycleEvent::resume: told.push_back("resume after " + std::to_string(at.frame) + (at.paused ? " (paused)" : "")); break;
        case CycleEvent::report:
            told.push_back("report, end " + std::to_string(std::lround(at.figures.v3_end * 100)));
            break;
        case CycleEvent::end_wait: told.push_back("end wait"); break;
        }
    };
    p.host.type_each({"n", "o", "\r", "\r", "\r", "\r", " "});
    // The pressed flag lives inside the lambda, which is why it is mutable. Without it, s would be
    // typed again at each poll of frame 10.
    p.host.on_input = [&, pressed = false](HeadlessHost& host) mutable {
        if (!pressed && p.progress.stage == Stage::run && p.progress.frame == 10) {
            host.type_ahead("s");
            pressed = true;
        }
    };
    // S is taken in the pause after frame 10 and lets frame 11 through. The program then waits
    // again, and x resumes it.
    p.host.type_each({"S", "x"}); // in the pause: a step, then a resume
    EXPECT_EQ(p.run(), EndReason::script_ended);
    // The wait after frame 11 is not told as a second pause: between the step and the resume only
    // the frame itself appears. Frame 12 is the last one listed because the listener keeps 9 to 12
    // only.
    const std::vector<std::string> expected = {
        "question 1", "answer 1 'no'", "question 2", "answer 2 ''", "question 3", "answer 3 ''",
        "question 4", "answer 4 ''", "start wait, up", "run start, v3 5164", "frame 9", "frame 10",
        "pause after 10", "step after 10", "frame 11", "resume after 11", "frame 12", "report, end 4490",
        "end wait"};
    EXPECT_EQ(told, expected);
}

TEST(MainCycle, ClosingTheWindowEndsTheProgramInEveryStage) {
    // The report is printed without taking input: a close while it shows is
    // seen at the end wait.
    for (Stage stage : {Stage::dialog, Stage::start_wait, Stage::run, Stage::end_wait}) {
        HeadlessProgram p;
        // Enough keys to get through the whole first cycle, so that each stage in the list is
        // reached. The b would leave the end wait, but the close must win over it, which the check
        // for cycle 1 confirms.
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
