#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_control.hpp"
#include "core/pc_clock.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;
using testing::row_text;

enum class Outcome { continues, ends };

const std::string esc(1, key_escape);

// One call of frame_control: the key in the buffer when it polls, and the
// keys pressed while it waits for one.
TEST(FrameControl, TransitionsOfBothModes) {
    struct Case {
        const char* what;
        bool start_single;
        std::string key;              // "" for none pending
        std::vector<std::string> later; // pressed while it waits
        Outcome outcome;
        bool single_after;
        const char* label; // row 1, columns 50-65 afterwards
    };
    const std::string label = "Single Step Mode";
    const Case cases[] = {
        {"running, none", false, "", {}, Outcome::continues, false, "????????????????"},
        {"running, S pauses", false, "S", {"S"}, Outcome::continues, true, "Single Step Mode"},
        {"running, s pauses", false, "s", {"s"}, Outcome::continues, true, "Single Step Mode"},
        {"running, other", false, "x", {}, Outcome::continues, false, "????????????????"},
        {"running, key without a character", false, extended_key(key_code::f1), {}, Outcome::continues, false,
         "????????????????"},
        {"running, ESC", false, esc, {}, Outcome::ends, false, "????????????????"},
        {"running, S then ESC in the pause", false, "S", {esc}, Outcome::ends, true, "Single Step Mode"},
        {"single step, none waits", true, "", {"S"}, Outcome::continues, true, "Single Step Mode"},
        {"single step, S advances", true, "S", {}, Outcome::continues, true, "Single Step Mode"},
        {"single step, s advances", true, "s", {}, Outcome::continues, true, "Single Step Mode"},
        {"single step, other resumes", true, "x", {}, Outcome::continues, false, "                "},
        {"single step, key without a character resumes", true, extended_key(key_code::up), {}, Outcome::continues,
         false, "                "},
        {"single step, ESC", true, esc, {}, Outcome::ends, true, "Single Step Mode"},
        {"single step, ESC while waiting", true, "", {esc}, Outcome::ends, true, "Single Step Mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        Console con(host);
        // Row 1 starts covered with something other than text, as the run
        // header is; '?' reads back a cell that shows no single glyph.
        for (int x = 49 * 8; x < 66 * 8; ++x) con.screen().plot_point(static_cast<float>(x), 3.0f, 9);
        FrameControl control;
        const RunOptions fast = testing::scenario_options(false, false, false, false);
        record_clock(con, control);
        if (c.start_single) {
            host.type_ahead("S");
            host.type("S");
            con.finish(frame_control(con, control, fast));
            ASSERT_TRUE(control.single_step);
        }
        if (!c.key.empty()) host.type_ahead(c.key);
        for (const auto& k : c.later) host.type(k);
        con.screen().set_text_color(3);
        Outcome outcome = Outcome::continues;
        try {
            con.finish(frame_control(con, control, fast));
        } catch (const ProgramEnded& e) {
            EXPECT_EQ(e.reason, EndReason::end_program);
            outcome = Outcome::ends;
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(control.single_step, c.single_after);
        // It waited for exactly the keys pressed meanwhile: a wait with
        // none left would have ended the program with script_ended.
        EXPECT_TRUE(host.script_empty());
        EXPECT_EQ(row_text(con.screen(), 1, 50, 65), c.label);
        if (std::string(c.label) == label) {
            EXPECT_EQ(testing::cell_color(con.screen(), 1, 50), 5);
        }
        // Blanking the label keeps the colour in use.
        if (!c.start_single || c.single_after) continue;
        EXPECT_EQ(con.screen().text_color(), 3);
    }
}

// The frame counter as a window shows it (row 1, columns 76-78), 0 when it
// shows no number.
int shown_counter(const HeadlessHost& host) {
    const std::string digits = row_text(host.shown(), 1, 76, 78);
    int n = 0;
    for (char c : digits) {
        if (c == ' ') break;
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n;
}

TEST(FramePacing, SlowUpdateGoesOneFramePerTickAndFastUpdateShowsEveryFrame) {
    struct Case {
        const char* what;
        bool slow;
        int mash_s_until; // S pressed at every poll up to this frame, 0 for none
        std::uint64_t ticks; // clock ticks the run takes; 0 for "as many as frames"
        std::uint64_t host_running = 0; // ticks since the host started, before the dialog
    };
    const std::uint64_t a_week = 7 * ticks_per_day;
    const Case cases[] = {
        {"slow", true, 0, 625},
        {"fast", false, 0, 0},
        {"slow, S pressed again and again", true, 300, 0},
        // Where single precision no longer tells seconds a tick apart.
        {"slow, after a week", true, 0, 625, a_week},
        {"slow, after twelve days", true, 0, 625, 12 * ticks_per_day + 1000},
        {"slow, through the day's wrap at frame 300", true, 0, 625, ticks_per_day - 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p;
        p.host.advance_clock(c.host_running);
        testing::answer(p.host, testing::scenario_options(false, false, false, c.slow));
        p.host.type(" ");
        std::uint64_t ticks_at_start = 0;
        int last_frame = 0;
        std::uint64_t last_tick = 0;
        std::vector<int> frames_on_a_seen_tick;
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.stage == Stage::start_wait) ticks_at_start = host.clock_ticks();
            if (p.progress.stage != Stage::run) return;
            if (p.progress.frame != last_frame) {
                // A new frame: the clock must have ticked since the last one.
                if (c.slow && last_frame > 0 && host.clock_ticks() == last_tick)
                    frames_on_a_seen_tick.push_back(p.progress.frame);
                last_frame = p.progress.frame;
                last_tick = host.clock_ticks();
            }
            if (p.progress.frame < c.mash_s_until) host.type_ahead("S");
        };
        std::vector<int> shown;
        p.host.on_show = [&](HeadlessHost& host) {
            if (p.progress.stage != Stage::run) return;
            const int n = shown_counter(host);
            if (n != 0 && (shown.empty() || shown.back() != n)) shown.push_back(n);
        };
        EXPECT_EQ(p.run(), EndReason::script_ended);
        EXPECT_TRUE(frames_on_a_seen_tick.empty()) << "frame " << frames_on_a_seen_tick.front();
        const std::uint64_t ticks = p.host.clock_ticks() - ticks_at_start;
        if (c.mash_s_until == 0) {
            EXPECT_EQ(p.progress.stage, Stage::end_wait);
            EXPECT_EQ(ticks, c.ticks);
            // Every frame drawn was shown, in order.
            ASSERT_EQ(shown.size(), 625u);
            for (int f = 1; f <= 625; ++f) ASSERT_EQ(shown[static_cast<std::size_t>(f - 1)], f);
        } else {
            // Paused by the first S, stepped by the others, at most one a
            // tick, until they run out a little after the pressing stops.
            EXPECT_EQ(p.progress.stage, Stage::run);
            EXPECT_GT(p.progress.frame, c.mash_s_until);
            EXPECT_LE(p.progress.frame, c.mash_s_until + static_cast<int>(KeyQueue::capacity));
            EXPECT_GE(ticks, static_cast<std::uint64_t>(p.progress.frame));
        }
    }
}

// A pause lets the clock run on; the frames after it must still be seen,
// each one, though the first of them has no tick to wait for, and a slow
// run then goes on at a tick a frame.
TEST(FramePacing, EveryFrameIsShownAfterAPauseWhileTheClockRanOn) {
    struct Case {
        const char* what;
        bool slow;
        std::vector<std::string> keys_in_the_pause;
    };
    const Case cases[] = {
        {"slow, resumed", true, {"x"}},
        {"slow, stepped then resumed", true, {"S", "S", "x"}},
        {"fast, stepped then resumed", false, {"S", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p;
        testing::answer(p.host, testing::scenario_options(false, false, false, c.slow));
        p.host.type(" ");
        for (const auto& k : c.keys_in_the_pause) p.host.type(k);
        bool paused = false;
        p.host.on_input = [&](HeadlessHost& host) {
            if (!paused && p.progress.stage == Stage::run && p.progress.frame == 10) {
                host.type_ahead("S");
                paused = true;
            }
        };
        std::vector<int> shown;
        bool label_seen = false;
        int resumed_at = 0; // the first frame shown once the pause is over
        std::uint64_t ticks_at_resume = 0;
        p.host.on_show = [&](HeadlessHost& host) {
            if (p.progress.stage != Stage::run) return;
            // The person at the keyboard takes their time: the clock goes on.
            if (row_text(p.screen(), 1, 50, 65) == "Single Step Mode") {
                host.advance_clock(40);
                label_seen = true;
            } else if (label_seen && resumed_at == 0) {
                resumed_at = p.progress.frame;
                ticks_at_resume = host.clock_ticks();
            }
            const int n = shown_counter(host);
            if (n != 0 && (shown.empty() || shown.back() != n)) shown.push_back(n);
        };
        EXPECT_EQ(p.run(), EndReason::script_ended);
        EXPECT_EQ(p.progress.stage, Stage::end_wait);
        ASSERT_EQ(shown.size(), 625u);
        for (int f = 1; f <= 625; ++f) ASSERT_EQ(shown[static_cast<std::size_t>(f - 1)], f);
        ASSERT_GT(resumed_at, 10);
        if (c.slow) {
            EXPECT_EQ(p.host.clock_ticks() - ticks_at_resume, static_cast<std::uint64_t>(625 - resumed_at))
                << "ticks waited from the resume at frame " << resumed_at << " to the end";
        }
    }
}

TEST(FrameControl, KeysTypedAheadAreTakenOnePerFrame) {
    for (bool slow : {false, true}) {
        HeadlessProgram p;
        testing::answer(p.host, testing::scenario_options(false, false, false, slow));
        p.host.type(" ");
        p.host.type("x"); // resumes from the pause
        bool typed = false;
        int paused_at = 0;
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.stage != Stage::run) return;
            if (p.progress.frame == 10 && !typed) {
                for (const char* k : {"a", "b", "\x01", "S"}) host.type_ahead(k);
                typed = true;
            }
            if (paused_at == 0 && row_text(p.screen(), 1, 50, 65) == "Single Step Mode") paused_at = p.progress.frame;
        };
        EXPECT_EQ(p.run(), EndReason::script_ended);
        // Frames 10 to 13 take a, b, Ctrl+A and S, one each.
        EXPECT_EQ(paused_at, 13) << "slow=" << slow;
        EXPECT_EQ(p.progress.stage, Stage::end_wait);
        EXPECT_EQ(p.progress.frame, 625);
    }
}

// A run paused at frame 624, then the keys given at each wait for a key.
void pause_before_the_last_frame(HeadlessProgram& p, const RunOptions& options,
                                 std::initializer_list<std::string> keys) {
    testing::answer(p.host, options);
    p.host.type(" ");
    p.host.on_input = [&p, pressed = false](HeadlessHost& host) mutable {
        if (!pressed && p.progress.cycle == 1 && p.progress.stage == Stage::run && p.progress.frame == 624) {
            host.type_ahead("S");
            pressed = true;
        }
    };
    for (const auto& k : keys) p.host.type(k);
}

TEST(FrameControl, SingleStepAtTheLastFrameWaitsBeforeTheReport) {
    const RunOptions fast = testing::scenario_options(false, false, false, false);
    // One S advances to frame 625, which waits for the next key.
    HeadlessProgram p;
    pause_before_the_last_frame(p, fast, {"S"});
    EXPECT_EQ(p.run(), EndReason::script_ended);
    EXPECT_EQ(p.progress.stage, Stage::run);
    EXPECT_EQ(p.progress.frame, 625);
    EXPECT_EQ(row_text(p.screen(), 3, 1, 6), "      ");
}

TEST(FrameControl, ACycleEndingInSingleStepModeShowsItsReportAndTheNextStartsRunning) {
    for (bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        const RunOptions options = testing::scenario_options(false, false, false, slow);
        HeadlessProgram p;
        pause_before_the_last_frame(p, options, {"S", "S"});
        std::string label_at_report;
        std::string report;
        p.host.on_show = [&](HeadlessHost&) {
            if (p.progress.cycle == 1 && p.progress.stage == Stage::end_wait) {
                label_at_report = row_text(p.screen(), 1, 50, 65);
                report = row_text(p.screen(), 3, 1, 17);
            }
        };
        p.host.type("y"); // the end wait: the next cycle
        testing::answer(p.host, options);
        p.host.type(" ");
        EXPECT_EQ(p.run(), EndReason::script_ended);
        EXPECT_EQ(label_at_report, "Single Step Mode");
        EXPECT_EQ(report, "v3 end      44.90");
        // The second cycle ran through without a pause.
        EXPECT_EQ(p.progress.cycle, 2);
        EXPECT_EQ(p.progress.stage, Stage::end_wait);
        EXPECT_EQ(p.progress.frame, 625);
        EXPECT_EQ(row_text(p.screen(), 1, 50, 65), "s m3 = 0        ");
    }
}

// The clock goes on while the questions are answered; each slow run is
// paced from its own start: 625 frames, 625 ticks, every cycle.
TEST(FramePacing, EverySlowRunTakesOneTickPerFrameFromItsOwnStart) {
    HeadlessProgram p;
    const RunOptions slow = testing::scenario_options(false, false, false, true);
    for (int cycle = 0; cycle < 3; ++cycle) {
        testing::answer(p.host, slow);
        p.host.type(" ");
        p.host.type("y");
    }
    std::vector<std::uint64_t> ticks_at_start, ticks_at_end;
    Stage last = Stage::end_wait;
    p.host.on_input = [&](HeadlessHost& host) {
        if (p.progress.stage == Stage::dialog) host.advance_clock(5);
        if (p.progress.stage == last) return;
        if (p.progress.stage == Stage::start_wait) ticks_at_start.push_back(host.clock_ticks());
        if (p.progress.stage == Stage::end_wait) ticks_at_end.push_back(host.clock_ticks());
        last = p.progress.stage;
    };
    EXPECT_EQ(p.run(), EndReason::script_ended);
    ASSERT_EQ(ticks_at_end.size(), 3u);
    ASSERT_EQ(ticks_at_start.size(), 3u);
    for (std::size_t c = 0; c < 3; ++c) EXPECT_EQ(ticks_at_end[c] - ticks_at_start[c], 625u) << "cycle " << c + 1;
}

} // namespace
} // namespace slingshot
