/*
 * Plays scripted keys through the whole program and compares the lines its text listener says, and
 * its descriptions at chosen moments, with fixed expectations. ListeningHost collects the lines at
 * each wait, and hear() copies them with the descriptions into a Heard that outlives the host.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "hosts/headless/headless_host.hpp"
#include "hosts/web/spoken_text.hpp"

namespace slingshot {
namespace {

// The headless host, listening as the page's host does: what the program
// writes goes to the spoken text, and each wait is told to it first.
struct ListeningHost : HeadlessHost {
    SpokenText spoken;
    std::vector<std::string> said;
    TextListener* text_listener() override { return &spoken; }
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override {
        spoken.waiting(what);
        // Taken before the base wait, because a program end thrown out of that wait would skip
        // whatever followed it.
        for (std::string& line : spoken.take_said()) said.push_back(std::move(line));
        HeadlessHost::wait(screen, keys, what);
    }
};

struct Heard {
    std::vector<std::string> said;
    std::vector<std::string> descriptions; // at the moments the case asks for
};

// Runs the program with the keys until they are used up; pauses the run
// with S once frame `pause_at` is drawn (0: never).
Heard hear(std::initializer_list<std::string> keys, int pause_at, const std::vector<int>& describe_at_frames) {
    ListeningHost host;
    Console console(host);
    CycleProgress progress;
    Heard heard;
    bool paused = false;
    int last_frame = -1;
    host.on_input = [&](HeadlessHost& h) {
        // Should the hook come again on the same frame, last_frame keeps that frame from being
        // described twice.
        if (progress.stage == Stage::run && progress.frame != last_frame) {
            last_frame = progress.frame;
            for (int f : describe_at_frames) {
                if (f == progress.frame) heard.descriptions.push_back(host.spoken.description());
            }
            // The description is taken before S goes in, so a frame both described and paused at
            // still reads as running. The flag keeps a later cycle from pausing at the same frame
            // again.
            if (progress.frame == pause_at && !paused) {
                paused = true;
                h.type_ahead("s");
            }
        }
        // rfind from position 0 matches only at the start, so repeated polls at the end wait add
        // the report's description once.
        if (progress.stage == Stage::end_wait && (heard.descriptions.empty() ||
                                                  heard.descriptions.back().rfind("Sling shot: the report", 0) != 0)) {
            heard.descriptions.push_back(host.spoken.description());
        }
    };
    host.type_each(keys);
    try {
        main_cycle(console, &progress);
    } catch (const ProgramEnded&) {
    }
    // Lines said after the last wait are still in the listener and would otherwise be missing from
    // the end.
    for (std::string& line : host.spoken.take_said()) host.said.push_back(std::move(line));
    heard.said = host.said;
    return heard;
}

const std::vector<std::string> questions_said = {
    "Select between speed up or speed down", "Sling shot speed up ? (Y or N)",
};

// The first x starts the run. The pausing S comes from the hook at frame 100, so the listed s
// makes the step to 101, the next x resumes, q leaves the report and ESC answers the second
// cycle's first question.
TEST(SpokenText, AWholeCycleWithAPauseIsSaidOnceInOrder) {
    // Speed down, small scale, fast, m3 mass 0; paused at frame 100, one
    // step, resumed; the report; the next cycle's first question; ESC.
    const Heard h = hear({"n", "\r", "\r", "n", "\r", "\r", "x", "s", "x", "q", "\x1b"}, 100, {50, 101, 300});
    const std::vector<std::string> want = {
        "Select between speed up or speed down",
        "Sling shot speed up ? (Y or N)",
        "Answer: n",
        "Select between small scale or large scale effect",
        "Small scale effect ?(Y or N)",
        "Answer: Enter alone",
        "Select between Slow or Fast update",
        "Slow update ? (Y or N)",
        "Answer: n",
        "Select mass of m3 = 0 or = 20",
        "Mass of m3 = 0 ? (Y or N)",
        "Answer: Enter alone",
        "Select S for Single Step mode",
        "Select ESC to terminate simulation",
        "Select any key to start simulation",
        "The run starts: Sling shot Speed Down Small Scale Mass m3 = 0, fast update",
        "Single Step Mode, frame 100 of 625",
        "Paused at frame 101 of 625",
        "The run has ended at frame 625 of 625.",
        "v3 str 51.64",
        "v3 end 34.65",
        "v3 escape 39.68",
        "start angle m2 99.80",
        "Select between speed up or speed down",
        "Sling shot speed up ? (Y or N)",
    };
    EXPECT_EQ(h.said, want);
    const std::vector<std::string> described = {
        "Sling shot: run, frame 50 of 625",
        "Sling shot: paused at frame 101 of 625",
        "Sling shot: run, frame 300 of 625",
        "Sling shot: the report: v3 str 51.64; v3 end 34.65; v3 escape 39.68; start angle m2 99.80",
    };
    EXPECT_EQ(h.descriptions, described);
}

TEST(SpokenText, AnswersAsEnterLeavesThem) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> keys;
        std::string answer;
    };
    // Backspace takes back a character, not a byte: after y and a two-byte letter, two of them
    // leave nothing. The last case builds its key from single characters, as a plain literal would
    // stop at the zero byte.
    const Case cases[] = {
        {"a lone n", {"n", "\r"}, "Answer: n"},
        {"Enter alone", {"\r"}, "Answer: Enter alone"},
        {"a word", {"n", "o", "\r"}, "Answer: no"},
        {"taken back with Backspace", {"n", "\b", "y", "\r"}, "Answer: y"},
        {"all taken back", {"y", "\xce\xbb", "\b", "\b", "\r"}, "Answer: Enter alone"},
        {"a letter outside Latin, taken back", {"\xce\xbb", "\xd0\x96", "\b", "\r"}, "Answer: \xce\xbb"},
        {"a key without a character types nothing", {std::string{'\0', '\xff'}, "y", "\r"}, "Answer: y"},
    };
    for (const Case& c : cases) {
        const Heard h = hear(c.keys, 0, {});
        // Entries 0 and 1 are the first question, 2 its answer, 3 the next question. ASSERT leaves
        // the test before a short list is indexed past its end.
        ASSERT_GE(h.said.size(), 4u) << c.name;
        EXPECT_EQ(h.said[2], c.answer) << c.name;
        // Nothing typed is said before Enter: the next question follows.
        EXPECT_EQ(h.said[3], "Select between small scale or large scale effect") << c.name;
    }
}

TEST(SpokenText, ASlowRunSaysSo) {
    const Heard h = hear({"\r", "\r", "\r", "\r", " "}, 0, {});
    // Four questions give two lines and an answer each, 4 * 3 = 12, then come three instructions,
    // so the start line is entry 15.
    ASSERT_GE(h.said.size(), 16u);
    EXPECT_EQ(h.said[15], "The run starts: Sling shot Speed Up Small Scale Mass m3 = 0, slow update");
}

} // namespace
} // namespace slingshot
