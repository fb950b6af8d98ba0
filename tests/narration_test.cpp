// The run told in words: what the narrator says of whole cycles run
// headlessly, fed by the cycle's listener as every host feeds it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "narration/narration.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;

// Every sentence the cycle gives, in order.
struct Told {
    Narrator narrator;
    std::vector<std::string> sentences;
    // Those of the moments the narrator says hold the encounter.
    std::vector<std::string> encounter;

    void follow(CycleProgress& progress) {
        progress.listener = [this](CycleEvent event, const CycleProgress& at) {
            for (std::string& s : narrator.tell(event, at)) {
                if (narrator.told_encounter()) encounter.push_back(s);
                sentences.push_back(std::move(s));
            }
        };
    }
    // The sentences that start with `start`.
    std::vector<std::string> starting(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& s : sentences) {
            if (s.rfind(start, 0) == 0) found.push_back(s);
        }
        return found;
    }
};

std::string two(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
}

// Each of the eight scenarios, answered with n for each of its flags and
// run fast, from the first question to the end wait: every sentence, in
// order. m2 comes into the magnified view at a frame of its scenario's;
// m3, climbing straight up, always in frame 163.
TEST(Narration, EachScenarioInWholeAndInOrder) {
    const int m2_in_view[] = {96, 96, 101, 101, 112, 112, 107, 107}; // in known_runs' order
    for (std::size_t i = 0; i < testing::known_runs.size(); ++i) {
        const testing::KnownRun& known = testing::known_runs[i];
        const ScenarioChoice& c = known.choice;
        SCOPED_TRACE(testing::scenario_name(c));
        HeadlessProgram p;
        Told told;
        told.follow(p.progress);
        RunOptions options;
        static_cast<ScenarioChoice&>(options) = c;
        options.slow_update = false;
        testing::answer(p.host, options);
        p.host.type(" ");
        p.run();

        const auto answer = [](bool no, const char* first, const char* other) {
            return no ? std::string("Answer: n. Taken as the other choice: ") + other + "."
                      : std::string("Answer: Enter alone. Taken as the first choice: ") + first + ".";
        };
        const bool escapes = !c.speed_down;
        const std::vector<std::string> expected = {
            "Select between speed up or speed down. Sling shot speed up? Y or N.",
            answer(c.speed_down, "speed up", "speed down"),
            "Select between small scale or large scale effect. Small scale effect? Y or N.",
            answer(c.large_scale, "small scale", "large scale"),
            "Select between Slow or Fast update. Slow update? Y or N.",
            answer(true, "slow update", "fast update"),
            "Select mass of m3 = 0 or = 20. Mass of m3 = 0? Y or N.",
            answer(c.heavy_m3, "m3's mass 0", "m3's mass 20"),
            "Select S for Single Step mode; select ESC to terminate simulation; select any key to start simulation.",
            std::string("The run starts: ") + (c.speed_down ? "speed down" : "speed up") +
                (c.large_scale ? ", large scale" : ", small scale") + ", fast update" +
                (c.heavy_m3 ? ", m3's mass 20. " : ", m3's mass 0. ") +
                "m3 leaves m1 at exactly the escape speed, 51.64.",
            "Frame " + std::to_string(m2_in_view[i]) + ": m2 comes into the magnified view.",
            "Frame 163: m3 comes into the magnified view.",
            "m2 and m3 passed closest in frame " + std::to_string(known.closest_frame) + ", " +
                two(known.closest_distance) + " apart.",
            // Once m3 has left m2's reach, the encounter seen from m2.
            "Seen from m2, m3 came in at " + two(known.seen_in) + " and goes out at " + two(known.seen_out) +
                ", about the same speed; only its direction turned, by " +
                std::to_string(std::lround(std::fabs(known.turn))) + " degrees.",
            "m3 leaves at " + two(known.v3_end) + (escapes ? ", faster" : ", slower") +
                " than the escape speed there, " + two(known.v3_escape) +
                (escapes ? ": it escapes." : ": it falls back to m1."),
            // With the verdict, the same start without m2.
            "Without m2, m3 would end at 39.17, just the escape speed; " +
                std::string(escapes ? "m2 gave it enough to leave at " : "m2 took so much from it that it leaves at ") +
                two(known.v3_end) + ".",
            "m3's speed at the start 51.64; at the end " + two(known.v3_end) + "; the escape speed there " +
                two(known.v3_escape) + "; m2's start angle " + two(known.start_angle) + " degrees.",
            "Any key asks the questions again; ESC ends the program.",
        };
        EXPECT_EQ(told.sentences, expected);
        // The narrator says which moments' sentences hold the encounter: the
        // closest approach and m3's turn seen from m2.
        std::vector<std::string> encounter = told.starting("m2 and m3 passed closest");
        for (const std::string& s : told.starting("Seen from m2, ")) encounter.push_back(s);
        EXPECT_EQ(told.encounter, encounter);
    }
}

// A run started beyond the answers says which values were explored, in
// place of the answer they override, and how m3 is launched.
TEST(Narration, TheStartSaysTheValuesExplored) {
    struct Case {
        std::vector<std::string> keys;
        StartValues explored;
        const char* says;
    };
    const std::vector<std::string> enter = {"\r", "\r", "\r", "\r", " "};
    const std::vector<std::string> all_n = {"n", "\r", "n", "\r", "n", "\r", "n", "\r", " "};
    const Case cases[] = {
        {enter, {98.6, {}, {}, {}},
         "The run starts: speed up, small scale, slow update, m3's mass 0; explored beyond the answers: m2's start "
         "angle 98.60 degrees. m3 leaves m1 at exactly the escape speed, 51.64."},
        {all_n, {{}, 1.02, 200.0, 7.5},
         "The run starts: speed down, large scale, fast update; explored beyond the answers: m3's launch speed 1.02 "
         "times the escape speed, m2's mass 200, m3's mass 7.5. m3 leaves m1 at 1.02 times the escape speed, 52.67."},
        {enter, {{}, 0.0, {}, {}},
         "The run starts: speed up, small scale, slow update, m3's mass 0; explored beyond the answers: m3's launch "
         "speed 0 times the escape speed. m3 starts at rest."},
        {enter, {{}, 1.0, {}, {}},
         "The run starts: speed up, small scale, slow update, m3's mass 0; explored beyond the answers: m3's launch "
         "speed 1 times the escape speed. m3 leaves m1 at exactly the escape speed, 51.64."},
    };
    for (const Case& c : cases) {
        HeadlessProgram p;
        p.explored = c.explored;
        Told told;
        told.follow(p.progress);
        for (const std::string& key : c.keys) p.host.type(key);
        p.run();
        EXPECT_EQ(told.starting("The run starts"), std::vector<std::string>{c.says});
    }
}

// The default run from the first question to the end wait: every sentence,
// in the order said. m2 and m3 come into the magnified view in the frames
// where their first dots of it are drawn.
// The verdict is the model's one rule: m3 at exactly the escape speed still
// gets away, as the table of runs and the end notes have it too.
TEST(Narration, TheVerdictFollowsTheModelsRuleAtItsEdge) {
    const struct {
        double end, escape;
        const char* says;
    } cases[] = {
        {44.9, 38.59, "faster than the escape speed there, 38.59: it escapes."},
        {38.59, 38.59, "exactly the escape speed there: it just escapes."},
        {34.65, 39.68, "slower than the escape speed there, 39.68: it falls back to m1."},
    };
    for (const auto& c : cases) {
        CycleProgress at;
        at.figures = {51.64, c.end, c.escape, 99.2};
        Narrator narrator;
        const std::vector<std::string> said = narrator.tell(CycleEvent::report, at);
        ASSERT_FALSE(said.empty());
        EXPECT_NE(said.front().find(c.says), std::string::npos) << said.front();
        EXPECT_EQ(escapes(at.figures), c.end >= c.escape);
    }
}

TEST(Narration, TheDefaultCycleInOrder) {
    HeadlessProgram p;
    Told told;
    told.follow(p.progress);
    p.host.type_each({"\r", "\r", "\r", "\r", "x"});
    p.run();
    const std::vector<std::string> expected = {
        "Select between speed up or speed down. Sling shot speed up? Y or N.",
        "Answer: Enter alone. Taken as the first choice: speed up.",
        "Select between small scale or large scale effect. Small scale effect? Y or N.",
        "Answer: Enter alone. Taken as the first choice: small scale.",
        "Select between Slow or Fast update. Slow update? Y or N.",
        "Answer: Enter alone. Taken as the first choice: slow update.",
        "Select mass of m3 = 0 or = 20. Mass of m3 = 0? Y or N.",
        "Answer: Enter alone. Taken as the first choice: m3's mass 0.",
        "Select S for Single Step mode; select ESC to terminate simulation; select any key to start simulation.",
        "The run starts: speed up, small scale, slow update, m3's mass 0. "
        "m3 leaves m1 at exactly the escape speed, 51.64.",
        "Frame 96: m2 comes into the magnified view.",
        "Frame 163: m3 comes into the magnified view.",
        "m2 and m3 passed closest in frame 258, 0.35 apart.",
        "Seen from m2, m3 came in at 55.16 and goes out at 55.16, about the same speed; only its direction turned, "
        "by 10 degrees.",
        "m3 leaves at 44.90, faster than the escape speed there, 38.59: it escapes.",
        "Without m2, m3 would end at 39.17, just the escape speed; m2 gave it enough to leave at 44.90.",
        "m3's speed at the start 51.64; at the end 44.90; the escape speed there 38.59; m2's start angle 99.20 "
        "degrees.",
        "Any key asks the questions again; ESC ends the program.",
    };
    EXPECT_EQ(told.sentences, expected);
}

// The program's rule: only a lone n or N is the other choice; a typed "no",
// blanks or Enter alone are all the first.
TEST(Narration, AnswersSayWhatTheyAreTakenAs) {
    const struct {
        int question;
        std::string answer, said;
    } cases[] = {
        {1, "n", "Answer: n. Taken as the other choice: speed down."},
        {1, "N", "Answer: N. Taken as the other choice: speed down."},
        {1, "no", "Answer: no. Taken as the first choice: speed up."},
        {1, "", "Answer: Enter alone. Taken as the first choice: speed up."},
        {1, "y", "Answer: y. Taken as the first choice: speed up."},
        {2, "n", "Answer: n. Taken as the other choice: large scale."},
        {3, "N", "Answer: N. Taken as the other choice: fast update."},
        {3, " n", "Answer: n, with blanks. Taken as the first choice: slow update."},
        {4, "  ", "Answer: blanks alone. Taken as the first choice: m3's mass 0."},
        {4, "n", "Answer: n. Taken as the other choice: m3's mass 20."},
        // Said as valid UTF-8 whatever was typed: a byte that makes no
        // character is U+FFFD, as on the screen; é stays é.
        {2, "\xc3n", "Answer: \xef\xbf\xbdn. Taken as the first choice: small scale."},
        {2, "\xc3\xa9", "Answer: \xc3\xa9. Taken as the first choice: small scale."},
    };
    for (const auto& c : cases) EXPECT_EQ(answer_sentence(c.question, c.answer), c.said) << "'" << c.answer << "'";

    // The same through the cycle: the answer as typed, the options as taken.
    HeadlessProgram p;
    Told told;
    told.follow(p.progress);
    p.host.type_each({"n", "o", "\r", "N", "\r", "\r", "y", "\r", " "});
    p.host.on_input = [&](HeadlessHost& host) {
        if (p.progress.stage == Stage::run) host.close_window();
    };
    p.run();
    EXPECT_EQ(told.starting("Answer: "),
              (std::vector<std::string>{"Answer: no. Taken as the first choice: speed up.",
                                        "Answer: N. Taken as the other choice: large scale.",
                                        "Answer: Enter alone. Taken as the first choice: slow update.",
                                        "Answer: y. Taken as the first choice: m3's mass 0."}));
    EXPECT_EQ(told.starting("The run starts: "),
              std::vector<std::string>{"The run starts: speed up, large scale, slow update, m3's mass 0. "
                                       "m3 leaves m1 at exactly the escape speed, 51.64."});
}

// S after frame 184 pauses there; each further S steps one frame; another
// key runs on from the frame the pause has reached. In the last frame a
// step leads to the report.
TEST(Narration, PauseStepsAndResumeCarryTheirFrames) {
    const struct {
        int pause_after;
        std::vector<std::string> keys_in_pause;
        std::vector<std::string> said;
    } cases[] = {
        {184,
         {"s", "S", "x"},
         {"Paused at frame 184: Single Step Mode. S steps one frame, any other key runs on.", "Step to frame 185.",
          "Step to frame 186.", "Running again from frame 186."}},
        {10, {"a"}, {"Paused at frame 10: Single Step Mode. S steps one frame, any other key runs on.",
                     "Running again from frame 10."}},
        {624,
         {"s", "s"},
         {"Paused at frame 624: Single Step Mode. S steps one frame, any other key runs on.", "Step to frame 625.",
          "Step to the report."}},
    };
    for (const auto& c : cases) {
        HeadlessProgram p;
        Told told;
        told.follow(p.progress);
        p.host.type_each({"\r", "\r", "n", "\r", "\r", " "});
        for (const std::string& k : c.keys_in_pause) p.host.type(k);
        p.host.on_input = [&, pressed = false](HeadlessHost& host) mutable {
            if (!pressed && p.progress.stage == Stage::run && p.progress.frame == c.pause_after) {
                host.type_ahead("s");
                pressed = true;
            }
        };
        p.run();
        std::vector<std::string> said;
        for (const std::string& s : told.sentences) {
            if (s.rfind("Paused", 0) == 0 || s.rfind("Step", 0) == 0 || s.rfind("Running", 0) == 0) said.push_back(s);
        }
        EXPECT_EQ(said, c.said) << "paused after frame " << c.pause_after;
        // The run still ends with its verdict, after the pause.
        ASSERT_FALSE(told.starting("m3 leaves at ").empty()) << c.pause_after;
        const auto verdict = std::find(told.sentences.begin(), told.sentences.end(), told.starting("m3 leaves at ")[0]);
        const auto last_pause = std::find(told.sentences.begin(), told.sentences.end(), c.said.back());
        EXPECT_LT(last_pause, verdict) << c.pause_after;
    }
}

// A second cycle is told afresh: its hints, views and approach again.
TEST(Narration, EachCycleIsToldAfresh) {
    HeadlessProgram p;
    Told told;
    told.follow(p.progress);
    p.host.type_each({"\r", "\r", "n", "\r", "\r", " ", "a", "\r", "\r", "n", "\r", "\r", " "});
    p.run();
    EXPECT_EQ(told.starting("Select S for").size(), 2u);
    EXPECT_EQ(told.starting("Frame 96: m2 comes").size(), 2u);
    EXPECT_EQ(told.starting("m2 and m3 passed closest in frame 258").size(), 2u);
    EXPECT_EQ(told.starting("m3 leaves at 44.90").size(), 2u);
}

} // namespace
} // namespace slingshot
