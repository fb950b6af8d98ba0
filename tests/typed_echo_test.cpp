#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "hosts/headless/headless_host.hpp"
#include "hosts/web/typed_echo.hpp"
#include "narration/picture_name.hpp"

namespace slingshot {
namespace {

// The headless host, listening as the page's host does: what the program
// writes goes to the keys field's echo, and each wait is told to it first.
struct ListeningHost : HeadlessHost {
    TypedEcho spoken;
    // What the keys field showed at the waits for a key, each change once.
    std::vector<std::string> typed;
    TextListener* text_listener() override { return &spoken; }
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override {
        spoken.waiting(what);
        if (what == WaitFor::key && (typed.empty() || typed.back() != spoken.typed())) typed.push_back(spoken.typed());
        HeadlessHost::wait(screen, keys, what);
    }
};

struct Heard {
    std::vector<std::string> typed;
    std::vector<std::string> descriptions; // at the moments the case asks for
};

// Runs the program with the keys until they are used up; pauses the run
// with S once frame `pause_at` is drawn (0: never).
Heard hear(std::initializer_list<std::string> keys, int pause_at, const std::vector<int>& describe_at_frames) {
    ListeningHost host;
    Console console(host);
    CycleProgress progress;
    // The picture named as the page names it, from the cycle's moments.
    PictureName picture;
    progress.listener = [&](CycleEvent event, const CycleProgress& at) { picture.follow(event, at); };
    Heard heard;
    bool paused = false;
    int last_frame = -1;
    host.on_input = [&](HeadlessHost& h) {
        if (progress.stage == Stage::run && progress.frame != last_frame) {
            last_frame = progress.frame;
            for (int f : describe_at_frames) {
                if (f == progress.frame) heard.descriptions.push_back(picture.text());
            }
            if (progress.frame == pause_at && !paused) {
                paused = true;
                h.type_ahead("s");
            }
        }
        if (progress.stage == Stage::end_wait && (heard.descriptions.empty() ||
                                                  heard.descriptions.back().rfind("Sling shot: the report", 0) != 0)) {
            heard.descriptions.push_back(picture.text());
        }
    };
    host.type_each(keys);
    try {
        console.finish(main_cycle(console, &progress));
    } catch (const ProgramEnded&) {
    }
    heard.typed = host.typed;
    return heard;
}

TEST(PictureName, ThePictureIsNamedForWhatItShows) {
    // Speed down, small scale, fast, m3 mass 0; paused at frame 100, one
    // step, resumed; the report; the next cycle's first question; ESC.
    const Heard h = hear({"n", "\r", "\r", "n", "\r", "\r", "x", "s", "x", "q", "\x1b"}, 100, {50, 101, 300});
    const std::vector<std::string> described = {
        "Sling shot: run, frame 50 of 625",
        "Sling shot: paused at frame 101 of 625",
        "Sling shot: run, frame 300 of 625",
        "Sling shot: the report: v3 str 51.64; v3 end 34.65; v3 escape 39.68; start angle m2 99.80",
    };
    EXPECT_EQ(h.descriptions, described);
}

// At each wait for a key, before the run: the question asked, then the
// start wait's last hint; and once the program has ended, that.
TEST(PictureName, EachQuestionAndTheStartWaitAreNamedAsTheScreenWritesThem) {
    HeadlessHost host;
    Console console(host);
    CycleProgress progress;
    PictureName picture;
    progress.listener = [&](CycleEvent event, const CycleProgress& at) { picture.follow(event, at); };
    std::vector<std::string> named;
    host.on_show = [&](HeadlessHost&) {
        if (progress.stage != Stage::run && (named.empty() || named.back() != picture.text())) {
            named.push_back(picture.text());
        }
    };
    host.type_each({"\r", "n", "\r", "\r", "\r", "\x1b"});
    try {
        console.finish(main_cycle(console, &progress));
    } catch (const ProgramEnded&) {
    }
    picture.program_ended();
    named.push_back(picture.text());
    EXPECT_EQ(named, (std::vector<std::string>{
                         "Sling shot, a question: Sling shot speed up ? (Y or N)",
                         "Sling shot, a question: Small scale effect ?(Y or N)",
                         "Sling shot, a question: Slow update ? (Y or N)",
                         "Sling shot, a question: Mass of m3 = 0 ? (Y or N)",
                         "Sling shot, the questions: Select any key to start simulation",
                         "Sling shot: the program has ended",
                     }));
}

TEST(TypedEcho, TheKeysFieldShowsTheAnswerAsTheScreenEchoesIt) {
    struct Case {
        const char* name;
        std::initializer_list<std::string> keys;
        std::vector<std::string> typed; // as the first answer is typed, each change once
    };
    const Case cases[] = {
        {"a lone n", {"n", "\r"}, {"", "n"}},
        {"Enter alone", {"\r"}, {""}},
        {"a word", {"n", "o", "\r"}, {"", "n", "no"}},
        {"taken back with Backspace", {"n", "\b", "y", "\r"}, {"", "n", "", "y"}},
        {"Backspace with nothing typed takes back no prompt", {"\b", "\b", "y", "\r"}, {"", "y"}},
        {"a letter outside Latin, taken back whole", {"\xce\xbb", "\xd0\x96", "\b", "\r"},
         {"", "\xce\xbb", "\xce\xbb\xd0\x96", "\xce\xbb"}},
        {"a key without a character types nothing", {std::string{'\0', '\xff'}, "y", "\r"}, {"", "y"}},
    };
    for (const Case& c : cases) {
        const Heard h = hear(c.keys, 0, {});
        ASSERT_GE(h.typed.size(), c.typed.size()) << c.name;
        const std::vector<std::string> first(h.typed.begin(), h.typed.begin() + static_cast<std::ptrdiff_t>(c.typed.size()));
        EXPECT_EQ(first, c.typed) << c.name;
        // Enter ends the answer: the next question's field is empty.
        EXPECT_EQ(h.typed.back(), "") << c.name;
    }
}

} // namespace
} // namespace slingshot
