#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "sound/run_sound.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;

// What one event of the cycle made.
struct Heard {
    CycleEvent event;
    int frame;
    std::vector<std::int16_t> samples;
};

// Whether the sound is wanted at an event of frame `frame`.
using Wanted = std::function<bool(CycleEvent, int frame)>;

// One cycle of the scenario, keys typed once the frames given have been
// drawn, up to the wait after the report; what each event made.
std::vector<Heard> hear_cycle(const RunOptions& options, std::vector<std::pair<int, std::string>> during = {},
                              const Wanted& wanted = {}) {
    HeadlessProgram p;
    testing::answer(p.host, options);
    p.host.type(" ");
    RunSound sound;
    std::vector<Heard> heard;
    p.progress.listener = [&](CycleEvent event, const CycleProgress& progress) {
        if (progress.cycle != 1) return;
        const auto samples = sound.hear(event, progress, !wanted || wanted(event, progress.frame));
        heard.push_back({event, progress.frame, {samples.begin(), samples.end()}});
    };
    std::size_t next = 0;
    p.host.on_input = [&](HeadlessHost& h) {
        while (next < during.size() && p.progress.stage == Stage::run && p.progress.frame >= during[next].first) {
            h.type_ahead(during[next++].second);
        }
    };
    p.run();
    return heard;
}

// Where the samples cross zero upwards.
std::vector<std::size_t> rising_crossings(const std::vector<std::int16_t>& s) {
    std::vector<std::size_t> at;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) at.push_back(i);
    }
    return at;
}

// The frequency of a steady stretch, from its first to its last upward
// zero crossing.
double frequency(const std::vector<std::int16_t>& s) {
    const auto at = rising_crossings(s);
    if (at.size() < 2) return 0.0;
    return static_cast<double>(at.size() - 1) * sound_rate / static_cast<double>(at.back() - at.front());
}

int peak(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int p = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) p = std::max(p, std::abs(int{s[i]}));
    return p;
}

TEST(RunSound, ToneFollowsSpeedAndClicksComeFasterAsM2AndM3CloseIn) {
    struct Case {
        double speed3;
        double hertz;
    };
    for (const Case c : {Case{51.6, 412.8}, Case{28.5, 228.0}, Case{75.3, 602.4}}) {
        RunSound sound;
        CycleProgress p;
        p.options.slow_update = false;
        p.observed.speed3 = c.speed3;
        p.observed.d23 = 1000.0; // no click within the frames heard
        sound.hear(CycleEvent::run_start, p);
        std::vector<std::int16_t> all;
        for (int f = 1; f <= 60; ++f) {
            p.frame = f;
            const auto s = sound.hear(CycleEvent::frame, p);
            all.insert(all.end(), s.begin(), s.end());
        }
        EXPECT_NEAR(frequency(all), c.hertz, 0.5) << "speed " << c.speed3;
    }
    EXPECT_EQ(click_interval(0.0), sound_rate / 50);
    EXPECT_LT(click_interval(0.35), click_interval(5.0));
    EXPECT_LT(click_interval(5.0), click_interval(20.0));
    EXPECT_EQ(click_interval(1e9), sound_rate);
    // Figures that are no speed give the lowest tone, not a wild one.
    EXPECT_EQ(tone_step(-3.0), tone_step(0.0));
    EXPECT_EQ(tone_step(std::numeric_limits<double>::quiet_NaN()), tone_step(0.0));
}

// Every scenario: silence at each wait, a display refresh of sound a frame
// in a fast run, and two notes at the end, rising when m3 escapes (the
// speed-up runs), falling when it falls back.
TEST(RunSound, EachScenarioIsSilentAtTheWaitsAndEndsOnTwoNotesThatTellTheVerdict) {
    for (int n = 0; n < 8; ++n) {
        const RunOptions options = testing::scenario_options(n & 4, n & 2, n & 1);
        SCOPED_TRACE("scenario " + std::to_string(n));
        const auto heard = hear_cycle(options);
        int frames = 0;
        const Heard* report = nullptr;
        for (const Heard& h : heard) {
            switch (h.event) {
            case CycleEvent::frame:
                ++frames;
                EXPECT_EQ(h.samples.size(), std::size_t{fast_frame_samples}) << "frame " << h.frame;
                break;
            case CycleEvent::report:
                report = &h;
                break;
            default:
                EXPECT_TRUE(h.samples.empty()) << "event " << static_cast<int>(h.event);
            }
        }
        EXPECT_EQ(frames, frames_per_run);
        ASSERT_NE(report, nullptr);
        // The tone's fade, then gap, note, gap, note.
        const std::size_t first = ramp_samples + end_gap_samples;
        const std::size_t second = first + end_note_samples + end_gap_samples;
        ASSERT_EQ(report->samples.size(), second + end_note_samples);
        // Each note's first half, before it dies away.
        const std::vector<std::int16_t> note1(report->samples.begin() + first,
                                              report->samples.begin() + first + end_note_samples / 2);
        const std::vector<std::int16_t> note2(report->samples.begin() + second,
                                              report->samples.begin() + second + end_note_samples / 2);
        const double f1 = frequency(note1), f2 = frequency(note2);
        const bool escapes = !options.speed_down;
        EXPECT_NEAR(f1, hertz_per_speed * testing::known_run(options).v3_end, 1.0);
        EXPECT_NEAR(escapes ? f2 / f1 : f1 / f2, 1.5, 0.01) << f1 << " then " << f2;
        EXPECT_EQ(escapes, f2 > f1);
        EXPECT_EQ(peak(report->samples, first - end_gap_samples, first), 0);
    }
}

TEST(RunSound, SlowFramesLastAClockTickToTheSample) {
    const auto heard = hear_cycle(testing::scenario_options(false, false, false, true));
    std::size_t total = 0;
    for (const Heard& h : heard) {
        if (h.event != CycleEvent::frame) continue;
        EXPECT_TRUE(h.samples.size() == 1318 || h.samples.size() == 1319) << h.samples.size();
        total += h.samples.size();
    }
    // 625 ticks of 65,536 / 1,193,180 s.
    EXPECT_EQ(total, std::size_t{625} * 65536 * sound_rate / 1193180);
}

// A pause stops the tone with a short fade; each step sounds its frame
// briefly, rising from and falling back to silence; the run goes on with
// full frames again after a resume, faded in.
TEST(RunSound, SingleStepsSoundBrieflyAndThePauseFadesOut) {
    const auto heard = hear_cycle(testing::scenario_options(false, false, false, true),
                                  {{100, "s"}, {100, "s"}, {100, "s"}, {100, "x"}});
    std::vector<const Heard*> around;
    for (const Heard& h : heard) {
        if (h.frame >= 100 && h.frame <= 104) around.push_back(&h);
    }
    std::vector<CycleEvent> events;
    for (const Heard* h : around) events.push_back(h->event);
    using E = CycleEvent;
    ASSERT_EQ(events, (std::vector<E>{E::frame, E::pause, E::step, E::frame, E::step, E::frame, E::resume, E::frame,
                                      E::frame}));
    const auto& pause = around[1]->samples;
    EXPECT_EQ(pause.size(), std::size_t{ramp_samples});
    EXPECT_GT(peak(pause, 0, 10), tone_amplitude / 2);
    EXPECT_LT(peak(pause, pause.size() - 10, pause.size()), tone_amplitude / 10);
    for (const Heard* step : {around[3], around[5]}) {
        const auto& s = step->samples;
        EXPECT_EQ(s.size(), std::size_t{step_frame_samples});
        EXPECT_LT(peak(s, 0, 10), tone_amplitude / 10);
        EXPECT_GT(peak(s, ramp_samples, s.size() - ramp_samples), tone_amplitude * 9 / 10);
        EXPECT_LT(peak(s, s.size() - 10, s.size()), tone_amplitude / 10);
    }
    const auto& resumed = around[7]->samples;
    EXPECT_TRUE(resumed.size() == 1318 || resumed.size() == 1319);
    EXPECT_LT(peak(resumed, 0, 10), tone_amplitude / 10);
    EXPECT_GT(peak(resumed, resumed.size() - 200, resumed.size()), tone_amplitude * 9 / 10);
}

// The click: none far apart, one a frame or more where m2 and m3 pass
// closest. It is heard as the part of the sound above the tone's peak.
TEST(RunSound, ClicksCrowdTogetherAtTheClosestApproach) {
    const auto heard = hear_cycle(testing::scenario_options(false, false, false));
    // A click lifts the tone above its own peak once or twice in its 4 ms.
    auto clicks_in = [&](int first, int last) {
        int clicks = 0;
        long since = 1'000'000;
        for (const Heard& h : heard) {
            if (h.event != CycleEvent::frame || h.frame < first || h.frame > last) continue;
            for (std::int16_t v : h.samples) {
                ++since;
                if (v > tone_amplitude + click_amplitude / 4 && since > sound_rate / 250) {
                    ++clicks;
                    since = 0;
                }
            }
        }
        return clicks;
    };
    // d23 is about 28 at the start, a click every 0.72 s; 0.35 in frame
    // 258, a click every 29 ms.
    EXPECT_LE(clicks_in(1, 60), 2);
    EXPECT_GE(clicks_in(248, 268), 8);
}

// The sound turned off (F2) makes no samples, and turned on again it goes
// on sample for sample as if it had been made all along: in slow and fast
// runs, off across clicks, the closest approach, a pause and its steps, and
// the end.
TEST(RunSound, SoundTurnedOnAgainGoesOnAsIfItHadNeverBeenOff) {
    struct Case {
        const char* what;
        bool slow;
        std::vector<std::pair<int, std::string>> keys;
        Wanted wanted;
    };
    const auto off_between = [](int from, int to) {
        return [=](CycleEvent, int frame) { return frame < from || frame >= to; };
    };
    const std::vector<std::pair<int, std::string>> steps = {{100, "s"}, {100, "s"}, {100, "s"}, {100, "x"}};
    const std::vector<Case> cases = {
        {"slow, off from frame 5 to 300", true, {}, off_between(5, 300)},
        {"fast, off from frame 240 to 270", false, {}, off_between(240, 270)},
        {"fast, off every other frame", false, {}, [](CycleEvent, int frame) { return frame % 2 == 0; }},
        {"slow, off through a pause and its steps", true, steps, off_between(99, 103)},
        {"slow, off for the pause's fade only", true, steps,
         [](CycleEvent event, int) { return event != CycleEvent::pause; }},
        {"fast, off at the last frame and the end", false, {}, off_between(625, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RunOptions options = testing::scenario_options(false, false, false, c.slow);
        const auto always = hear_cycle(options, c.keys);
        const auto sometimes = hear_cycle(options, c.keys, c.wanted);
        ASSERT_EQ(always.size(), sometimes.size());
        int unheard = 0;
        for (std::size_t i = 0; i < always.size(); ++i) {
            ASSERT_EQ(always[i].event, sometimes[i].event);
            ASSERT_EQ(always[i].frame, sometimes[i].frame);
            if (c.wanted(always[i].event, always[i].frame)) {
                ASSERT_EQ(always[i].samples, sometimes[i].samples) << "frame " << always[i].frame;
            } else {
                EXPECT_TRUE(sometimes[i].samples.empty()) << "frame " << always[i].frame;
                unheard += !always[i].samples.empty();
            }
        }
        EXPECT_GT(unheard, 0);
    }
}

// The samples as they were first made, pinned by a digest of each case's
// whole cycle: the clicks' timing, the ramps and the tone are worked out in
// stretches, and a stretch a sample too long or short shows here.
TEST(RunSound, EverySampleIsAsItWas) {
    struct Case {
        const char* what;
        RunOptions options;
        std::vector<std::pair<int, std::string>> keys;
        unsigned long long digest;
    };
    const std::vector<Case> cases = {
        {"the default run, slow", testing::scenario_options(false, false, false, true), {}, 16507754050904807529u},
        {"slowed, larger effect, heavy m3, fast", testing::scenario_options(true, true, true), {}, 9190048409224322304u},
        {"a slow run with a pause and two steps", testing::scenario_options(false, true, false, true),
         {{255, "s"}, {255, "s"}, {255, "s"}, {255, "x"}}, 12635727848582378294u},
    };
    for (const Case& c : cases) {
        unsigned long long digest = 0xcbf29ce484222325u;
        for (const Heard& h : hear_cycle(c.options, c.keys)) {
            for (const std::int16_t v : h.samples) {
                for (const int byte : {v & 0xFF, (v >> 8) & 0xFF}) digest = (digest ^ byte) * 0x100000001b3u;
            }
        }
        EXPECT_EQ(digest, c.digest) << c.what;
    }
}

} // namespace
} // namespace slingshot
