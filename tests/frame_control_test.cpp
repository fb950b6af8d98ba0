#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame_control.hpp"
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
        std::uint64_t key_waits;
        const char* label; // row 1, columns 50-65 afterwards
    };
    const std::string label = "Single Step Mode";
    const Case cases[] = {
        {"running, none", false, "", {}, Outcome::continues, false, 0, "????????????????"},
        {"running, S pauses", false, "S", {"S"}, Outcome::continues, true, 1, "Single Step Mode"},
        {"running, s pauses", false, "s", {"s"}, Outcome::continues, true, 1, "Single Step Mode"},
        {"running, other", false, "x", {}, Outcome::continues, false, 0, "????????????????"},
        {"running, key without a character", false, extended_key(key_code::f1), {}, Outcome::continues, false, 0,
         "????????????????"},
        {"running, ESC", false, esc, {}, Outcome::ends, false, 0, "????????????????"},
        {"running, S then ESC in the pause", false, "S", {esc}, Outcome::ends, true, 1, "Single Step Mode"},
        {"single step, none waits", true, "", {"S"}, Outcome::continues, true, 1, "Single Step Mode"},
        {"single step, S advances", true, "S", {}, Outcome::continues, true, 0, "Single Step Mode"},
        {"single step, s advances", true, "s", {}, Outcome::continues, true, 0, "Single Step Mode"},
        {"single step, other resumes", true, "x", {}, Outcome::continues, false, 0, "                "},
        {"single step, key without a character resumes", true, extended_key(key_code::up), {}, Outcome::continues,
         false, 0, "                "},
        {"single step, ESC", true, esc, {}, Outcome::ends, true, 0, "Single Step Mode"},
        {"single step, ESC while waiting", true, "", {esc}, Outcome::ends, true, 1, "Single Step Mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessHost host;
        Console con(host);
        // Row 1 starts covered with something other than text, as the run
        // header is; '?' reads back a cell that shows no single glyph.
        for (int x = 49 * 8; x < 66 * 8; ++x) con.plot_point(static_cast<float>(x), 3.0f, 9);
        FrameControl control;
        const RunOptions fast = testing::scenario_options(false, false, false, false);
        record_clock(con, control);
        if (c.start_single) {
            host.type_ahead("S");
            host.type("S");
            frame_control(con, control, fast);
            ASSERT_TRUE(control.single_step);
        }
        const std::uint64_t waits_before = host.key_waits();
        if (!c.key.empty()) host.type_ahead(c.key);
        for (const auto& k : c.later) host.type(k);
        con.set_text_color(3);
        Outcome outcome = Outcome::continues;
        try {
            frame_control(con, control, fast);
        } catch (const ProgramEnded& e) {
            EXPECT_EQ(e.reason, EndReason::end_program);
            outcome = Outcome::ends;
        }
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(control.single_step, c.single_after);
        EXPECT_EQ(host.key_waits() - waits_before, c.key_waits);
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

TEST(FramePacing, SlowUpdateTakesOneTickPerFrameAndFastUpdateNone) {
    struct Case {
        bool slow;
        bool mash_s; // S pressed again and again during the run
        std::uint64_t min_ticks, max_ticks;
    };
    for (const Case& c : {Case{true, false, 625, 625}, Case{false, false, 0, 0}, Case{true, true, 625, 100000}}) {
        SCOPED_TRACE(::testing::Message() << "slow=" << c.slow << " mash=" << c.mash_s);
        HeadlessProgram p;
        testing::answer(p.host, testing::scenario_options(false, false, false, c.slow));
        p.host.type(" ");
        std::uint64_t ticks_at_start = 0;
        int last_frame = 0;
        std::uint64_t last_tick = 0;
        bool faster_than_clock = false;
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.stage != Stage::run) return;
            if (p.progress.frame == 0) ticks_at_start = host.clock_ticks();
            if (p.progress.frame != last_frame) {
                // A new frame: the clock must have moved since the last one.
                if (c.slow && last_frame > 0 && host.clock_ticks() == last_tick) faster_than_clock = true;
                last_frame = p.progress.frame;
                last_tick = host.clock_ticks();
            }
            if (c.mash_s) {
                host.type_ahead("S");
                if (host.key_waits() % 2 == 0) host.type("S");
            }
        };
        p.host.tick_wait_limit = 1'000'000;
        const EndReason reason = p.run();
        if (c.mash_s) {
            // The run ends in single-step mode, waiting for its next key.
            EXPECT_EQ(reason, EndReason::script_ended);
        } else {
            EXPECT_EQ(reason, EndReason::script_ended);
            EXPECT_EQ(p.progress.stage, Stage::end_wait);
            EXPECT_EQ(p.progress.frame, 625);
        }
        const std::uint64_t ticks = p.host.clock_ticks() - ticks_at_start;
        EXPECT_GE(ticks, c.min_ticks);
        EXPECT_LE(ticks, c.max_ticks);
        EXPECT_FALSE(faster_than_clock);
        if (!c.slow) {
            EXPECT_EQ(p.host.tick_waits(), 0u);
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

TEST(FrameControl, SingleStepAtTheLastFrameWaitsBeforeTheReportAndTheNextCycleRuns) {
    HeadlessProgram p;
    testing::answer(p.host, testing::scenario_options(false, false, false, false));
    p.host.type(" ");
    bool typed = false;
    bool waited_after_625_without_report = false;
    p.host.on_input = [&](HeadlessHost& host) {
        if (p.progress.cycle == 1 && p.progress.stage == Stage::run && p.progress.frame == 624 && !typed) {
            host.type_ahead("S");
            typed = true;
        }
        if (p.progress.cycle == 1 && p.progress.stage == Stage::run && p.progress.frame == 625 &&
            testing::row_text(p.screen(), 3, 1, 6) != "v3 end") {
            waited_after_625_without_report = true;
        }
    };
    p.host.type("S"); // advances to frame 625, which waits again
    p.host.type("x"); // resumes: the report follows
    p.host.type("y"); // the end wait: the next cycle
    testing::answer(p.host, testing::scenario_options(false, false, false, false));
    p.host.type(" ");
    EXPECT_EQ(p.run(), EndReason::script_ended);
    EXPECT_TRUE(waited_after_625_without_report);
    // The second cycle ran through without a pause.
    EXPECT_EQ(p.progress.cycle, 2);
    EXPECT_EQ(p.progress.stage, Stage::end_wait);
    EXPECT_EQ(p.progress.frame, 625);
    EXPECT_EQ(row_text(p.screen(), 1, 50, 65), "s m3 = 0        ");
}

} // namespace
} // namespace slingshot
