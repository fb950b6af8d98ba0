/*
 * Runs the whole program without a display on bad or excessive input: random bytes, overlong and
 * malformed answers, floods of keys, and a window closed mid-cycle. The tests script keys on a
 * HeadlessProgram's host before run(), then compare the end reason, the stage reached and the
 * screen text. Keys or closes that must come at a certain frame go through the on_input callback,
 * which has to be set before run() and guards itself with a flag, since it can be called again in
 * the same frame.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/key_stream.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;
using testing::row_trimmed;

TEST(KeyStreams, SeededRandomStreamsKeepEveryInvariant) {
    int reports = 0, escapes = 0, closes = 0, script_ends = 0;
    for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
        std::mt19937 rng(seed);
        // At least one byte, so data() points at real input. The length a seed gives may differ
        // between standard libraries, as the distribution's algorithm is left open.
        std::vector<std::uint8_t> bytes(std::uniform_int_distribution<std::size_t>(1, 300)(rng));
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        const auto out = testing::drive_key_stream(bytes.data(), bytes.size(), 1500);
        // Stops at the first failing seed, so the totals below cover all 3000. The message is
        // built only on failure, so front() is not called on an empty list.
        ASSERT_TRUE(out.violations.empty()) << "seed " << seed << ": " << out.violations.front();
        reports += out.reports;
        escapes += out.reason == EndReason::end_program;
        closes += out.reason == EndReason::window_closed;
        script_ends += out.reason == EndReason::script_ended;
    }
    // The streams reach every way of ending and finish runs.
    EXPECT_GT(reports, 100);
    EXPECT_GT(escapes, 100);
    EXPECT_GT(closes, 100);
    EXPECT_GT(script_ends, 10);
}

TEST(BadInput, AnswerOfTenThousandCharactersStaysOnItsRow) {
    HeadlessProgram p;
    for (int i = 0; i < 10000; ++i) p.host.type(i % 2 ? "n" : "N");
    p.host.type("\r");
    // The Enter above ends the long answer; these three leave the remaining questions empty. With
    // no key left for the start wait, the script ends there.
    p.host.type_each({"\r", "\r", "\r"});
    EXPECT_EQ(p.run(), EndReason::script_ended);
    EXPECT_EQ(p.progress.stage, Stage::start_wait);
    // The answer is cut at the end of row 2 and is not a lone N.
    EXPECT_FALSE(p.progress.options.speed_down);
    const std::string prompt = "Sling shot speed up ? (Y or N) ";
    // The prompt takes 31 columns, so 48 characters of the answer fit before column 79.
    EXPECT_EQ(row_trimmed(p.screen(), 2).size(), 79u);
    EXPECT_EQ(row_trimmed(p.screen(), 3), "Select between small scale or large scale effect");
    EXPECT_EQ(row_trimmed(p.screen(), 12), "Select any key to start simulation");
}

TEST(BadInput, ControlCharactersAndNonAsciiTextInAnAnswer) {
    struct Case {
        const char* what;
        std::vector<std::string> keys;
        bool counts_as_n;
        std::string row; // row 2 as read back, '?' for a cell that is not ASCII
    };
    std::vector<std::string> controls;
    // The length argument of 1 keeps the zero byte as a real one-character key instead of an empty
    // string.
    for (int c = 0; c < 32; ++c)
        if (c != key_enter && c != key_escape) controls.push_back(std::string(1, static_cast<char>(c)));
    controls.push_back("\x7f");
    controls.push_back("n");
    // A valid character fills one cell whatever its byte count, so four keys show four marks.
    // Broken bytes fill one each: 1 + 1 + 2 + 2 = 6. One backspace removes a whole two-byte
    // letter, and a longer key led by a control byte is dropped entirely.
    const Case cases[] = {
        {"every control character, then n", controls, true, "Sling shot speed up ? (Y or N) n"},
        {"accented letters and symbols", {"\xc3\xa9", "\xe2\x82\xac", "\xe4\xb8\xad", "\xf0\x9f\x98\x80"}, false,
         "Sling shot speed up ? (Y or N) ????"},
        {"invalid and truncated UTF-8", {"\xff", "\xc3", "\xe2\x82", "\x80\x80"}, false,
         "Sling shot speed up ? (Y or N) ??????"},
        {"a non-ASCII letter erased, then n", {"\xc3\xb1", "\b", "n"}, true, "Sling shot speed up ? (Y or N) n"},
        {"keys that start with a control byte", {"\x1bxyz", "\r\r", "\b\b"}, false,
         "Sling shot speed up ? (Y or N)"},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        for (const auto& k : c.keys) p.host.type(k);
        // Exactly enough Enters to reach the start wait, so a key above wrongly taken as Enter
        // would upset the stage or the row.
        p.host.type_each({"\r", "\r", "\r", "\r"});
        EXPECT_EQ(p.run(), EndReason::script_ended) << c.what;
        EXPECT_EQ(p.progress.stage, Stage::start_wait) << c.what;
        EXPECT_EQ(p.progress.options.speed_down, c.counts_as_n) << c.what;
        EXPECT_EQ(row_trimmed(p.screen(), 2), c.row) << c.what;
    }
}

TEST(BadInput, TenThousandKeysTypedAheadDuringARun) {
    for (bool slow : {false, true}) {
        HeadlessProgram p;
        testing::answer(p.host, testing::scenario_options(false, false, false, slow));
        p.host.type(" ");
        bool typed = false;
        p.host.on_input = [&](HeadlessHost& host) {
            if (!typed && p.progress.stage == Stage::run && p.progress.frame == 5) {
                // The letters cycle from a to z, and neither the first nor the last 15 include s,
                // which would pause the run.
                for (int i = 0; i < 10000; ++i) host.type_ahead(std::string(1, static_cast<char>('a' + i % 26)));
                typed = true;
            }
        };
        EXPECT_EQ(p.run(), EndReason::script_ended);
        // The keyboard buffer keeps what it can; the run takes one a frame,
        // finishes and shows its report.
        EXPECT_EQ(p.progress.stage, Stage::end_wait);
        EXPECT_EQ(p.progress.frame, 625);
        EXPECT_EQ(testing::row_text(p.screen(), 3, 1, 17), "v3 end      44.90");
    }
}

TEST(BadInput, KeyHeldDownInSingleStepMode) {
    // A thousand presses of S at once: the buffer keeps 15 of them, every S
    // kept advances one frame, and never more than one per clock tick.
    HeadlessProgram p;
    testing::answer(p.host, testing::scenario_options(false, false, false, true));
    p.host.type(" ");
    bool held = false;
    int paused_at = 0;
    std::uint64_t ticks_at_hold = 0;
    p.host.on_input = [&](HeadlessHost& host) {
        if (!held && p.progress.stage == Stage::run && p.progress.frame == 100) {
            for (int i = 0; i < 1000; ++i) host.type_ahead("S");
            held = true;
            ticks_at_hold = host.clock_ticks();
        }
    };
    // A paused run waits for a key, so once the kept presses are used up the script ends mid-run.
    EXPECT_EQ(p.run(), EndReason::script_ended);
    paused_at = p.progress.frame;
    // The first S of the 15 the buffer holds pauses; each of the other 14
    // advances a frame.
    EXPECT_EQ(p.progress.stage, Stage::run);
    // With a capacity of 15 this is 100 + 15 - 1 = 114.
    EXPECT_EQ(paused_at, 100 + static_cast<int>(KeyQueue::capacity) - 1);
    EXPECT_GE(p.host.clock_ticks() - ticks_at_hold, static_cast<std::uint64_t>(paused_at - 100));
    EXPECT_EQ(testing::row_text(p.screen(), 1, 50, 65), "Single Step Mode");
}

TEST(BadInput, WindowClosedInAPauseAndAtTheReport) {
    struct Case {
        const char* what;
        std::function<bool(const HeadlessProgram&)> when;
        Stage stage;
    };
    const Case cases[] = {
        {"in a pause", [](const HeadlessProgram& p) { return p.progress.frame == 50 && p.host.key_waits() > 5; },
         Stage::run},
        // The report takes no input; the close is seen as it starts waiting.
        {"at the report", [](const HeadlessProgram& p) { return p.progress.stage == Stage::end_wait; },
         Stage::end_wait},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        testing::answer(p.host, testing::scenario_options(false, false, false, false));
        p.host.type(" ");
        p.host.type("q");
        bool paused = false;
        p.host.on_input = [&](HeadlessHost& host) {
            if (!paused && p.progress.frame == 50) {
                host.type_ahead("S");
                paused = true;
            }
            // Frame 50 alone would already match in the call that types the S, closing the window
            // before the pause; the count of key waits delays it.
            if (c.when(p)) host.close_window();
        };
        // Presetting the flag holds back the S, which would otherwise stop this run at frame 50.
        // The match is on the case's text, so the two must change together.
        if (std::string(c.what) == "at the report") paused = true; // no pause in this case
        EXPECT_EQ(p.run(), EndReason::window_closed) << c.what;
        EXPECT_EQ(p.progress.stage, c.stage) << c.what;
    }
}

} // namespace
} // namespace slingshot
