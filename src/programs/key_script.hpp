#pragma once
// The program run without a window on a script of keys, as slingshot-render
// runs it: what the keys lead to, which of them were never pressed, and the
// animation of the last run they start.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "programs/command_line.hpp"
#include "core/screen.hpp"
#include "follower/run_follower.hpp"

namespace slingshot {

// Called each time the program shows its screen, with what a window would
// show and where the cycle stands: every frame is shown once it is drawn,
// and again whenever something changes while it waits (the single-step
// label, for one).
using Watcher = std::function<void(const Pixels&, const CycleProgress&)>;

struct Outcome {
    Screen screen;                   // once the keys are used up (or the program has ended)
    CycleProgress progress;          // where the cycle stood then
    std::vector<std::string> unused; // the keys never pressed, in the order given
};

// Runs the program on the keys, each run started with the values
// explored; @?:KEY keys are pressed after search_frame. listen, if given,
// hears of each moment of the cycle: a RunFollower's listener keeps the
// last run the keys start, with LastRunKept as its outlet its cycle's words
// and its sound too.
Outcome run_script(const std::vector<ScriptedKey>& keys, int search_frame, const Watcher& watch = {},
                   const CycleListener& listen = {}, const StartValues& explored = {});

// What the render tool writes of the last run the keys start, besides the
// table its follower keeps: the words of its cycle, from the first question
// to where the keys leave it (the end wait, once the run is over), and its
// sound from its start to its end notes (or to where the keys leave it),
// pauses left out. Each only when asked for.
class LastRunKept : public RunOutlet {
public:
    LastRunKept(bool words, bool sound) : takes_words_(words), takes_sound_(sound) {}

    const std::vector<std::string>& words() const { return run_words_; }
    const std::vector<std::int16_t>& samples() const { return samples_; }

    void run_started(const CycleProgress& at, const RunRecord& run) override;
    bool takes_words() const override { return takes_words_; }
    void words(const CycleProgress& at, CycleEvent event, const std::vector<std::string>& sentences) override;
    bool takes_sound() const override { return takes_sound_; }
    bool sound_heard() const override { return true; }
    void sound(const CycleProgress& at, std::span<const std::int16_t> samples, bool more) override;

private:
    bool takes_words_, takes_sound_;
    int run_cycle_ = 0;
    int words_cycle_ = 0;
    std::vector<std::string> cycle_words_; // words_cycle_'s so far
    std::vector<std::string> run_words_;
    std::vector<std::int16_t> samples_;
};

// How long the animation shows each picture, in hundredths of a second.
inline constexpr int frame_delay_cs = 2;
inline constexpr int report_hold_cs = 300;

// The last run the keys start as an animated GIF: every frame a picture,
// then the report (or the screen where the keys leave the run), held for a
// while. Only that run is encoded, however many come before it. on_frame
// hears of each frame added. Returns the exit status: 0, 1 when the
// animation could not be made, 2 when the keys start no run or some are
// never pressed; *error says why.
int animate_last_run(const std::vector<ScriptedKey>& keys, std::vector<unsigned char>& bytes, std::string& error,
                     const std::function<void(int frame)>& on_frame = {}, const StartValues& explored = {});

// "keys never pressed: 'a' '@2:s'", for an outcome that has such keys.
std::string unused_keys_message(const Outcome& outcome);

} // namespace slingshot
