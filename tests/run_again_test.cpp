// A run's screen drawn again as it stood after any of its frames, held to
// the screen the program itself showed then, pauses and all.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/run_again.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;

// A run of the scenario with keys pressed after the frames given (S, or x
// to resume), the history following it, and the screen as the program
// showed it after each frame: once the frame was drawn and its frame
// control had written or blanked the single-step label.
struct FollowedRun {
    RunHistory history;
    std::map<int, Pixels> shown; // by frame
};

FollowedRun follow_run(const RunOptions& options, std::vector<std::pair<int, std::string>> keys_after = {}) {
    FollowedRun run;
    HeadlessProgram p;
    testing::answer(p.host, options);
    p.host.type(" ");
    p.progress.listener = [&](CycleEvent event, const CycleProgress& at) {
        run.history.follow(event, at);
        if (at.stage == Stage::run && (event == CycleEvent::frame || event == CycleEvent::pause ||
                                       event == CycleEvent::resume)) {
            run.shown[at.frame] = p.console.screen().shown_pixels();
        }
    };
    std::size_t next = 0;
    p.host.on_input = [&](HeadlessHost& host) {
        if (p.progress.stage == Stage::end_wait) host.close_window();
        while (next < keys_after.size() && p.progress.stage == Stage::run &&
               p.progress.frame >= keys_after[next].first) {
            host.type_ahead(keys_after[next++].second);
        }
    };
    p.run();
    EXPECT_EQ(next, keys_after.size()) << "keys never pressed";
    return run;
}

// The frames 1 to `frame` drawn again; how many were.
int redraw(const RunHistory& history, Screen& screen, int frame) {
    RunHistory::Redrawing again(history, screen);
    int drawn = 0;
    while (again.model().last_frame().frame < frame && again.next()) ++drawn;
    return drawn;
}

TEST(RunAgain, EachScenarioDrawnAgainIsTheProgramsScreenAtEveryFrameAsked) {
    for (int bits = 0; bits < 8; ++bits) {
        const RunOptions options = testing::scenario_options(bits & 4, bits & 2, bits & 1);
        SCOPED_TRACE(bits);
        const FollowedRun run = follow_run(options);
        ASSERT_EQ(run.history.frames(), frames_per_run);
        for (const int frame : {1, 2, 163, 258, 320, 624, 625}) {
            SCOPED_TRACE(frame);
            Screen again;
            EXPECT_EQ(redraw(run.history, again, frame), frame);
            EXPECT_EQ(again.shown_pixels(), run.shown.at(frame));
        }
    }
}

TEST(RunAgain, ThePausesAndResumesAreWhereTheyWere) {
    // Paused after 100 and stepped to 103, resumed; paused after 200 and
    // resumed at once; paused after 624 and stepped into the report.
    const FollowedRun run = follow_run(testing::scenario_options(false, false, false),
                                       {{100, "S"}, {100, "S"}, {101, "S"}, {102, "S"}, {103, "x"},
                                        {200, "S"}, {200, "x"}, {624, "S"}, {624, "S"}, {625, "S"}});
    for (const int frame : {99, 100, 101, 103, 104, 199, 200, 201, 623, 624, 625}) {
        SCOPED_TRACE(frame);
        Screen again;
        redraw(run.history, again, frame);
        EXPECT_EQ(again.shown_pixels(), run.shown.at(frame));
    }
    // The blanks the resume left stay: after 200 the header's cells under
    // the label are not drawn again.
    Screen at_201, without_pauses;
    redraw(run.history, at_201, 201);
    redraw(follow_run(testing::scenario_options(false, false, false)).history, without_pauses, 201);
    EXPECT_NE(at_201.shown_pixels(), without_pauses.shown_pixels());
}

TEST(RunAgain, DrawsNoFurtherThanTheRunHasComeAndANewRunBeginsAfresh) {
    HeadlessProgram p;
    RunHistory history;
    testing::answer(p.host, testing::scenario_options(false, false, false));
    p.host.type(" ");
    // The first run is left paused after frame 50; its history holds it.
    std::vector<std::string> keys = {"S"};
    p.progress.listener = [&](CycleEvent event, const CycleProgress& at) { history.follow(event, at); };
    p.host.on_input = [&](HeadlessHost& host) {
        if (p.progress.stage == Stage::run && p.progress.frame == 50 && !keys.empty()) {
            host.type_ahead(keys.back());
            keys.pop_back();
        }
    };
    p.run();
    ASSERT_EQ(history.frames(), 50);
    Screen again;
    EXPECT_EQ(redraw(history, again, 625), 50);

    // A run's start forgets the last run's pauses and frames.
    CycleProgress start;
    start.options = testing::scenario_options(false, false, false);
    const ScenarioStart made = make_scenario(start.options);
    start.scenario = made.scenario;
    start.start = made.state;
    history.follow(CycleEvent::run_start, start);
    EXPECT_FALSE(history.has_run());
    EXPECT_EQ(redraw(history, again, 625), 0);
}

} // namespace
} // namespace slingshot
