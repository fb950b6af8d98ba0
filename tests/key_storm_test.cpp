// ESC ends the program at once whatever waits ahead of it, and a held key
// does not carry a run on after it is let go: key streams through the
// headless host, whose clock moves only as the program waits for it.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;
using testing::row_text;
using testing::row_trimmed;
using testing::scenario_options;

const std::string esc(1, key_escape);

// 300 distinct keys, none of them S or ESC, then ESC: what someone does who
// mashes the keyboard and then wants out.
void key_storm_then_escape(HeadlessHost& host) {
    for (int i = 0; i < 300; ++i) host.type_ahead(std::string(1, static_cast<char>('a' + i % 18)));
    host.type_ahead(esc);
}

TEST(KeyStorm, EscapeAfterThreeHundredKeysEndsTheProgramAtOnce) {
    struct Case {
        const char* what;
        bool slow;
        Stage stage; // where the storm comes
        int frame;   // and at which frame of the run
        bool paused; // in single-step mode
    };
    const Case cases[] = {
        {"slow run", true, Stage::run, 100, false},
        {"fast run", false, Stage::run, 100, false},
        {"single step, slow", true, Stage::run, 100, true},
        {"single step, fast", false, Stage::run, 100, true},
        {"dialog", true, Stage::dialog, 0, false},
        {"start wait", true, Stage::start_wait, 0, false},
        {"end wait", false, Stage::end_wait, 625, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p;
        // The first question is answered; the storm comes at the second.
        testing::answer(p.host, scenario_options(false, false, false, c.slow));
        p.host.type(" ");
        p.host.type("y"); // the end wait, if the run got there
        bool stormed = false, paused = !c.paused;
        int storm_frame = 0;
        std::uint64_t storm_tick = 0;
        p.host.on_input = [&](HeadlessHost& host) {
            if (stormed || p.progress.stage != c.stage || p.progress.frame < c.frame) return;
            if (c.stage == Stage::dialog && row_trimmed(p.screen(), 4).empty()) return;
            if (!paused) {
                host.type_ahead("S");
                paused = true;
                return;
            }
            if (c.paused && row_text(p.screen(), 1, 50, 65) != "Single Step Mode") return;
            key_storm_then_escape(host);
            stormed = true;
            storm_frame = p.progress.frame;
            storm_tick = host.clock_ticks();
        };
        EXPECT_EQ(p.run(), EndReason::end_program);
        ASSERT_TRUE(stormed);
        EXPECT_EQ(p.progress.cycle, 1);
        EXPECT_EQ(p.progress.stage, c.stage);
        // Within one frame, and in a slow run within one tick.
        EXPECT_LE(p.progress.frame, storm_frame + 1);
        EXPECT_LE(p.host.clock_ticks(), storm_tick + 1);
        if (c.stage == Stage::dialog) {
            // Not one key of the storm was typed into the answer.
            EXPECT_EQ(row_trimmed(p.screen(), 4), "Small scale effect ?(Y or N)");
        }
    }
}

struct HeldKey {
    int pressed_at;  // frame of the first press
    int released_at; // frame at which the repeats stop
};

// A run in which S goes down at one frame and is held until another; each
// time the program takes in input while it is held, the keyboard has sent
// another repeat. Returns the program once it waits for a key with none
// coming.
void hold_s(HeadlessProgram& p, bool slow, HeldKey held, int& frame_at_release,
            std::vector<int>& frames_on_a_seen_tick) {
    testing::answer(p.host, scenario_options(false, false, false, slow));
    p.host.type(" ");
    bool down = false;
    int last_frame = 0;
    std::uint64_t last_tick = 0;
    p.host.on_input = [&, slow, held](HeadlessHost& host) {
        if (p.progress.stage != Stage::run) return;
        if (slow && p.progress.frame != last_frame) {
            if (last_frame > 0 && host.clock_ticks() == last_tick) frames_on_a_seen_tick.push_back(p.progress.frame);
            last_frame = p.progress.frame;
            last_tick = host.clock_ticks();
        }
        if (!down && frame_at_release == 0 && p.progress.frame >= held.pressed_at) {
            host.type_ahead("S");
            down = true;
        } else if (down && p.progress.frame >= held.released_at) {
            down = false;
            frame_at_release = p.progress.frame;
        } else if (down) {
            host.type_ahead("S", Press::repeat);
        }
    };
    EXPECT_EQ(p.run(), EndReason::script_ended);
}

TEST(KeyStorm, ReleasingAHeldSStopsTheSteppingWithinAFrame) {
    for (bool slow : {true, false}) {
        SCOPED_TRACE(slow ? "slow" : "fast");
        HeadlessProgram p;
        int frame_at_release = 0;
        std::vector<int> frames_on_a_seen_tick;
        hold_s(p, slow, {100, 160}, frame_at_release, frames_on_a_seen_tick);
        // While held, the run stepped on, never more than a frame a tick.
        EXPECT_EQ(frame_at_release, 160);
        EXPECT_TRUE(frames_on_a_seen_tick.empty()) << "frame " << frames_on_a_seen_tick.front();
        // Let go, it stops within a frame and waits in single-step mode.
        EXPECT_EQ(p.progress.stage, Stage::run);
        EXPECT_LE(p.progress.frame, frame_at_release + 1);
        EXPECT_EQ(row_text(p.screen(), 1, 50, 65), "Single Step Mode");
    }
}

TEST(KeyStorm, DistinctSPressesTypedAheadAdvanceOneFrameEach) {
    struct Case {
        int presses;
        int frames; // advanced after the pause
    };
    // The buffer keeps 15 keys: the rest of a burst is dropped.
    for (const Case& c : {Case{1, 1}, Case{5, 5}, Case{15, 15}, Case{40, 15}}) {
        SCOPED_TRACE(c.presses);
        HeadlessProgram p;
        testing::answer(p.host, scenario_options(false, false, false, true));
        p.host.type(" ");
        int pause_frame = 0;
        bool pressed = false;
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.stage != Stage::run || pressed) return;
            if (pause_frame == 0 && p.progress.frame == 50) {
                host.type_ahead("S");
                pause_frame = 50;
            } else if (pause_frame > 0 && row_text(p.screen(), 1, 50, 65) == "Single Step Mode") {
                for (int i = 0; i < c.presses; ++i) host.type_ahead("S");
                pressed = true;
            }
        };
        EXPECT_EQ(p.run(), EndReason::script_ended);
        EXPECT_EQ(p.progress.stage, Stage::run);
        EXPECT_EQ(p.progress.frame, pause_frame + c.frames);
    }
}

TEST(KeyStorm, SHeldToTheEndOfARunDoesNotEndTheReportWait) {
    struct Case {
        const char* what;
        std::string ahead;  // pressed while S still repeats at the report
        std::string after;  // pressed once S is let go
        EndReason end;
        Stage stage;
        int cycle;
    };
    const Case cases[] = {
        {"let go: the report stays", "", "", EndReason::script_ended, Stage::end_wait, 1},
        {"let go, then S pressed again: the questions come back", "", "s", EndReason::script_ended, Stage::dialog,
         2},
        {"another key pressed while S is held", "q", "", EndReason::script_ended, Stage::dialog, 2},
        {"ESC while S is held ends at once", esc, "", EndReason::end_program, Stage::end_wait, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p;
        testing::answer(p.host, scenario_options(false, false, false, false));
        p.host.type(" ");
        if (!c.after.empty()) p.host.type(c.after);
        // S goes down at frame 600 and repeats each time input is taken
        // (not while the keys typed before the report are cleared, which
        // polls until none is left), 200 times more once it is shown.
        bool down = false;
        int repeats_at_report = 0;
        p.host.on_input = [&](HeadlessHost& host) {
            if (p.progress.cycle > 1) return;
            if (!down) {
                if (p.progress.stage == Stage::run && p.progress.frame >= 600) {
                    host.type_ahead("S");
                    down = true;
                }
                return;
            }
            if (p.progress.stage == Stage::report) return;
            if (p.progress.stage == Stage::end_wait && ++repeats_at_report > 200) return;
            host.type_ahead("S", Press::repeat);
            if (repeats_at_report == 100 && !c.ahead.empty()) host.type_ahead(c.ahead);
        };
        EXPECT_EQ(p.run(), c.end);
        EXPECT_GT(repeats_at_report, c.ahead.empty() ? 200 : 100);
        EXPECT_EQ(p.progress.stage, c.stage);
        EXPECT_EQ(p.progress.cycle, c.cycle);
        EXPECT_TRUE(p.host.script_empty());
        if (c.stage == Stage::dialog) {
            // Nothing of the held key in the first answer.
            EXPECT_EQ(row_trimmed(p.screen(), 2), "Sling shot speed up ? (Y or N)");
        } else {
            EXPECT_EQ(row_text(p.screen(), 2, 1, 17), "v3 str      51.64");
        }
    }
}

TEST(KeyStorm, AKeyHeldInAnAnswerTypesAtTheRepeatRate) {
    HeadlessProgram p;
    int repeats = 0;
    p.host.on_input = [&](HeadlessHost& host) {
        if (repeats == 0) {
            host.type_ahead("x");
        } else if (repeats <= 12) {
            host.type_ahead("x", Press::repeat);
        }
        ++repeats;
    };
    p.host.type("\r");
    EXPECT_EQ(p.run(), EndReason::script_ended);
    // The press and each of its 12 repeats: the buffer was empty every time
    // one came, so none was dropped.
    EXPECT_EQ(row_trimmed(p.screen(), 2), "Sling shot speed up ? (Y or N) " + std::string(13, 'x'));
}

// Every key the program takes, held down: each press counts once where a
// key is waited for, repeats type where an answer is typed, and a key let
// go leaves nothing behind. A key goes down once `down` holds and repeats
// each time the program takes in input, `repeats` times.
TEST(KeyStorm, EveryKeyHeldDownIsOnePressWhereAKeyIsWaitedForAndTypingInAnAnswer) {
    const std::string prompt = "Sling shot speed up ? (Y or N)";
    const auto at = [](Stage stage, int frame = 0) {
        return [stage, frame](const HeadlessProgram& p) {
            return p.progress.stage == stage && p.progress.frame >= frame;
        };
    };
    struct Case {
        const char* what;
        std::vector<std::string> typed; // at the waits, once nothing is held
        std::function<bool(const HeadlessProgram&)> down;
        std::string key;
        int repeats;
        EndReason end;
        Stage stage;
        int cycle;
        std::string row2; // the second row at the end
    };
    const Case cases[] = {
        {"Enter held from the first question: the first choices, one run, its report stays",
         {}, at(Stage::dialog), "\r", 3000, EndReason::script_ended, Stage::end_wait, 1, "v3 str      51.64"},
        {"BackSpace held takes back the answer and stops at the prompt", {"a", "b", "c", "n"},
         [&](const HeadlessProgram& p) { return row_trimmed(p.screen(), 2) == prompt + " abc"; },
         std::string(1, key_backspace), 20, EndReason::script_ended, Stage::dialog, 1, prompt + " n"},
        {"F1 held in an answer types nothing", {"y"}, at(Stage::dialog), extended_key(key_code::f1), 20,
         EndReason::script_ended, Stage::dialog, 1, prompt + " y"},
        {"space held from the start wait: the run starts once, runs through, its report stays",
         {"\r", "\r", "n", "\r", "\r"}, at(Stage::start_wait), " ", 2000, EndReason::script_ended,
         Stage::end_wait, 1, "v3 str      51.64"},
        {"x held in a pause: the run goes on once and is not paused again",
         {"\r", "\r", "n", "\r", "\r", " "},
         [](const HeadlessProgram& p) { return p.progress.paused; }, "x", 2000, EndReason::script_ended,
         Stage::end_wait, 1, "v3 str      51.64"},
        {"ESC held in an answer ends at once", {}, at(Stage::dialog), esc, 50, EndReason::end_program,
         Stage::dialog, 1, prompt},
        {"ESC held at the end wait ends at once", {"\r", "\r", "n", "\r", "\r", " "}, at(Stage::end_wait),
         esc, 50, EndReason::end_program, Stage::end_wait, 1, "v3 str      51.64"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessProgram p;
        for (const std::string& k : c.typed) p.host.type(k);
        int repeats = -1; // -1: not yet down
        bool paused_once = false;
        p.host.on_input = [&](HeadlessHost& host) {
            // The pause the x case holds its key in.
            if (!paused_once && p.progress.stage == Stage::run && p.progress.frame == 100 &&
                std::string(c.what).rfind("x held", 0) == 0) {
                paused_once = true;
                host.type_ahead("S");
                return;
            }
            if (repeats < 0) {
                if (!c.down(p)) return;
                host.type_ahead(c.key);
                repeats = 0;
            } else if (repeats < c.repeats) {
                host.type_ahead(c.key, Press::repeat);
                ++repeats;
            }
        };
        EXPECT_EQ(p.run(), c.end);
        EXPECT_GE(repeats, 0) << "the key never went down";
        EXPECT_EQ(p.progress.stage, c.stage);
        EXPECT_EQ(p.progress.cycle, c.cycle);
        EXPECT_TRUE(p.host.script_empty());
        if (c.stage != Stage::end_wait) {
            EXPECT_EQ(row_trimmed(p.screen(), 2), c.row2);
        } else {
            // The report of one run, not paused at its end, with the first
            // choices.
            EXPECT_EQ(row_text(p.screen(), 2, 1, 17), c.row2);
            EXPECT_EQ(p.progress.frame, frames_per_run);
            EXPECT_NE(row_text(p.screen(), 1, 50, 65), "Single Step Mode");
            EXPECT_FALSE(p.progress.options.speed_down || p.progress.options.large_scale ||
                         p.progress.options.heavy_m3);
        }
    }
}

} // namespace
} // namespace slingshot
