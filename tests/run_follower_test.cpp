// What every program makes of a run besides its screen, followed once: the
// table of its frames, its record, its words and its sound, each begun
// afresh at a run's start, whatever the run before it did.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "follower/run_follower.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;

// Everything a follower hands on over a whole program, and what the last
// run's words and sound were, kept as the render tool keeps them.
struct Followed : RunOutlet {
    std::vector<std::pair<CycleEvent, int>> events; // each event and its frame
    std::vector<std::vector<std::string>> said;     // each moment's sentences
    std::vector<RunRecord> started, ended;
    std::vector<std::int16_t> played;
    std::vector<bool> more; // for each handing on of samples
    // Called at each run's end, before its record is taken.
    std::function<void()> at_end;
    // The last run's, from its start.
    std::vector<std::string> run_words;
    std::vector<std::int16_t> run_samples;
    RunFollower follower{this};

    void run_started(const CycleProgress&, const RunRecord& r) override {
        started.push_back(r);
        run_words.clear();
        run_samples.clear();
    }
    void run_ended(const CycleProgress&, const RunRecord& r) override {
        if (at_end) at_end();
        ended.push_back(r);
    }
    bool takes_words() const override { return true; }
    void words(const CycleProgress&, CycleEvent, const std::vector<std::string>& sentences) override {
        said.push_back(sentences);
        run_words.insert(run_words.end(), sentences.begin(), sentences.end());
    }
    bool takes_sound() const override { return true; }
    bool sound_heard() const override { return true; }
    void sound(const CycleProgress&, std::span<const std::int16_t> samples, bool m) override {
        played.insert(played.end(), samples.begin(), samples.end());
        run_samples.insert(run_samples.end(), samples.begin(), samples.end());
        more.push_back(m);
    }

    void run(HeadlessProgram& p) {
        p.progress.listener = [this](CycleEvent event, const CycleProgress& at) {
            events.emplace_back(event, at.frame);
            follower.follow(event, at);
        };
        p.run();
    }
};

// The keys of one cycle: the answers (n for each flag set), then a start.
void type_cycle(HeadlessProgram& p, const RunOptions& o) {
    testing::answer(p.host, o);
    p.host.type(" ");
}

bool same_record(const RunRecord& a, const RunRecord& b) {
    return a.choice.speed_down == b.choice.speed_down && a.choice.large_scale == b.choice.large_scale &&
           a.choice.heavy_m3 == b.choice.heavy_m3 && a.slow_update == b.slow_update &&
           a.figures.v3_start == b.figures.v3_start && a.figures.v3_end == b.figures.v3_end &&
           a.figures.v3_escape == b.figures.v3_escape && a.figures.start_angle == b.figures.start_angle;
}

// Two cycles: the first paused at frame 600 and stepped through to its
// report, the second another scenario run straight through. The second
// run's table, record, words and sound are those of the same run followed
// on its own, and the first run was followed frame by frame, each once.
TEST(RunFollower, ASecondRunAfterOneSteppedToItsReportIsFollowedAsIfItWereTheFirst) {
    const RunOptions first = testing::scenario_options(false, false, false);
    const RunOptions second = testing::scenario_options(true, true, true);
    constexpr int paused_at = 600;

    HeadlessProgram two_cycles;
    type_cycle(two_cycles, first);
    // 25 steps to frame 625 and one more to the report.
    for (int step = 0; step < frames_per_run - paused_at + 1; ++step) two_cycles.host.type("S");
    two_cycles.host.type("x"); // the end wait: the next cycle
    type_cycle(two_cycles, second);
    bool paused = false;
    two_cycles.host.on_input = [&](HeadlessHost& host) {
        if (!paused && two_cycles.progress.stage == Stage::run && two_cycles.progress.frame == paused_at) {
            paused = true;
            host.type_ahead("S");
        }
    };
    Followed both;
    int first_rows_at_report = 0;
    both.at_end = [&] {
        if (both.ended.empty()) first_rows_at_report = both.follower.table().rows();
    };
    both.run(two_cycles);

    HeadlessProgram alone;
    type_cycle(alone, second);
    Followed one;
    one.run(alone);

    // The first run, frame by frame: each frame told once, in order, and
    // each in the table once, however often it was shown while stepped.
    std::vector<int> frames;
    int pauses = 0, steps = 0;
    for (const auto& [event, frame] : both.events) {
        if (event == CycleEvent::run_start && !frames.empty()) break;
        if (event == CycleEvent::frame) frames.push_back(frame);
        pauses += event == CycleEvent::pause;
        steps += event == CycleEvent::step;
    }
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(frames_per_run));
    for (int f = 1; f <= frames_per_run; ++f) ASSERT_EQ(frames[static_cast<std::size_t>(f - 1)], f);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(steps, frames_per_run - paused_at + 1);
    EXPECT_EQ(first_rows_at_report, frames_per_run);

    // Each run started and ended once, with its own scenario and figures.
    ASSERT_EQ(both.started.size(), 2u);
    ASSERT_EQ(both.ended.size(), 2u);
    EXPECT_FALSE(both.started[0].choice.speed_down);
    EXPECT_TRUE(both.started[1].choice.speed_down && both.started[1].choice.heavy_m3);
    const testing::KnownRun& known_first = testing::known_run(first);
    EXPECT_NEAR(both.ended[0].figures.v3_end, known_first.v3_end, 0.005);
    EXPECT_TRUE(same_record(both.ended[1], one.ended.at(0)));
    EXPECT_TRUE(same_record(both.follower.record(), one.follower.record()));
    EXPECT_EQ(both.follower.run_cycle(), 2);

    // The second run as if it were the only one.
    EXPECT_EQ(both.follower.table().rows(), frames_per_run);
    EXPECT_EQ(both.follower.table().csv(), one.follower.table().csv());
    EXPECT_EQ(both.run_words, one.run_words);
    ASSERT_FALSE(one.run_samples.empty());
    EXPECT_EQ(both.run_samples, one.run_samples);
}

// What is handed on as sound says whether more follows within a display
// refresh: a fast run's running frames only, never a slow run's, a step's
// or the end notes.
TEST(RunFollower, OnlyAFastRunsRunningFramesSayMoreFollowsAtOnce) {
    const struct {
        const char* what;
        bool slow;
        int pause_at; // 0: none; then stepped once and resumed
        int more;     // the handings on that say more follows
        int alone;    // those that do not
    } cases[] = {
        // 625 frames; the ramp down and the two notes are handed on as one.
        {"fast, straight through", false, 0, frames_per_run, 1},
        {"slow, straight through", true, 0, 0, frames_per_run + 1},
        // Paused after frame 100: the pause's ramp, the step's burst, then
        // the frames from 102 on; 101 is the stepped frame.
        {"fast, paused and stepped once", false, 100, frames_per_run - 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p;
        type_cycle(p, testing::scenario_options(false, false, false, c.slow));
        if (c.pause_at) {
            p.host.type("S");
            p.host.type("x");
        }
        bool paused = false;
        p.host.on_input = [&](HeadlessHost& host) {
            if (c.pause_at && !paused && p.progress.stage == Stage::run && p.progress.frame == c.pause_at) {
                paused = true;
                host.type_ahead("S");
            }
        };
        Followed f;
        f.run(p);
        EXPECT_EQ(std::count(f.more.begin(), f.more.end(), true), c.more);
        EXPECT_EQ(std::count(f.more.begin(), f.more.end(), false), c.alone);
    }
}

// Without an outlet, the follower keeps the table and the record alone.
TEST(RunFollower, WithoutAnOutletItKeepsTheTableAndTheRecord) {
    HeadlessProgram p;
    type_cycle(p, testing::scenario_options(false, true, false));
    RunFollower follower;
    EXPECT_FALSE(follower.has_run());
    p.progress.listener = follower.listener();
    p.run();
    EXPECT_TRUE(follower.has_run());
    EXPECT_EQ(follower.table().rows(), frames_per_run);
    EXPECT_TRUE(follower.record().choice.large_scale);
    EXPECT_NEAR(follower.record().figures.v3_end, 60.41, 0.005);
}

} // namespace
} // namespace slingshot
