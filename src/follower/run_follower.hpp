#pragma once
// Follows the cycle for everything a program makes of a run besides its
// screen: the table of its frames, its record (the answers and the
// report's figures), its words and its sound. Every program hands the
// cycle this one listener and says, through its outlet, only where the
// words, the rows and the samples go. A run's start is the one place where
// what is kept of a run begins afresh.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "app/cycle_progress.hpp"
#include "files/frame_table.hpp"
#include "files/runs_table.hpp"
#include "narration/narration.hpp"
#include "sound/run_sound.hpp"

namespace slingshot {

// Where a program sends what the follower makes of a run: it overrides
// what it takes. What nobody takes is not made. Within one moment the
// record comes first, then the sound, then the words.
class RunOutlet {
public:
    virtual ~RunOutlet() = default;

    // A run has started (`at` as it stands then; the record has no figures
    // yet), and is over, its record with the report's figures.
    virtual void run_started(const CycleProgress& at, const RunRecord& run);
    virtual void run_ended(const CycleProgress& at, const RunRecord& run);

    // Whether the run is told in words; if so, each moment's sentences, in
    // the order they are to be said (moments that say nothing are not
    // passed on).
    virtual bool takes_words() const;
    virtual void words(const CycleProgress& at, CycleEvent event, const std::vector<std::string>& sentences);

    // Whether the run is heard at all, and whether samples handed on now
    // would be heard. While they would not, none are made, but the sound
    // goes on all the same, so that once it is heard again it goes on
    // sample for sample as it would have.
    virtual bool takes_sound() const;
    virtual bool sound_heard() const;
    // The samples a moment adds, to be played after those before; `more`
    // when the next are due within a display refresh (a fast run's frame
    // as it runs), so that they may be handed on together.
    virtual void sound(const CycleProgress& at, std::span<const std::int16_t> samples, bool more);
};

class RunFollower {
public:
    // The outlet, if given, must outlive the follower.
    explicit RunFollower(RunOutlet* outlet = nullptr);

    // Hears every event the cycle tells, in order.
    void follow(CycleEvent event, const CycleProgress& progress);
    // follow() as the cycle's listener (CycleProgress::listener); the
    // follower must outlive the cycle it follows.
    CycleListener listener() {
        return [this](CycleEvent event, const CycleProgress& progress) { follow(event, progress); };
    }

    // The latest run the cycle has started, kept until the next one starts.
    bool has_run() const { return run_cycle_ != 0; }
    int run_cycle() const { return run_cycle_; } // 0 before the first run
    const RunRecord& record() const { return record_; }
    const FrameTable& table() const { return table_; }
    // Whether the words the outlet was last given hold the encounter: the
    // closest approach, or m3's turn as m2 sees it.
    bool told_encounter() const { return narrator_.told_encounter(); }

private:
    void start_run(const CycleProgress& progress);

    RunOutlet* outlet_;
    Narrator narrator_;
    RunSound sound_;
    int run_cycle_ = 0;
    RunRecord record_;
    FrameTable table_;
};

} // namespace slingshot
