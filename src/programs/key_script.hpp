#pragma once
// The program run without a window on a script of keys, as slingshot-render
// runs it: what the keys lead to, which of them were never pressed, and the
// animation of the last run they start.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "core/screen.hpp"
#include "files/run_table.hpp"
#include "narration/narration.hpp"
#include "sound/run_sound.hpp"

namespace slingshot {

struct ScriptedKey {
    std::string key;
    int frame = 0;        // 0: at the next wait for a key; -1: the frame to search for
    std::string argument; // as it was given, to name it in a message
};

// KEY or @N:KEY (@?:KEY); nullopt when the argument names no key.
std::optional<ScriptedKey> parse_key(const std::string& argument);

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

// Runs the program on the keys; @?:KEY keys are pressed after search_frame.
// listen, if given, hears of each moment of the cycle.
Outcome run_script(const std::vector<ScriptedKey>& keys, int search_frame, const Watcher& watch = {},
                   const CycleListener& listen = {});

// The run the figures and the animation are taken from: the last one the
// keys start. Its table holds the frames the program drew, each as it was
// shown.
struct LastRun {
    int cycle = 0; // 0: the keys start no run
    RunTable table;

    void watch(const CycleProgress& p);
};

// The same run told in words: the sentences of its cycle, from the first
// question to where the keys leave it (the end wait, once the run is over).
struct LastRunWords {
    int cycle = 0; // 0: the keys start no run
    std::vector<std::string> sentences;

    void hear(CycleEvent event, const CycleProgress& p);

private:
    Narrator narrator_;
    int heard_cycle_ = 0;
    std::vector<std::string> heard_; // this cycle's sentences so far
};

// The same run's sound: what the synthesiser makes from its start to its
// end notes (or to where the keys leave it), pauses left out.
struct LastRunSound {
    int cycle = 0; // 0: the keys start no run
    std::vector<std::int16_t> samples;

    void hear(CycleEvent event, const CycleProgress& p);

private:
    RunSound sound_;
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
                     const std::function<void(int frame)>& on_frame = {});

// "keys never pressed: 'a' '@2:s'", for an outcome that has such keys.
std::string unused_keys_message(const Outcome& outcome);

} // namespace slingshot
