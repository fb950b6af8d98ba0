/*
 * Turns the cycle's events into a run's record and frame table, and hands the outlet the words and
 * sound made from the same events. follow() is the way in: a run's start resets the record and
 * table, frames fill the table, and the report completes the record.
 */
#include "follower/run_follower.hpp"

namespace slingshot {

void RunOutlet::run_started(const CycleProgress&, const RunRecord&) {}
void RunOutlet::run_ended(const CycleProgress&, const RunRecord&) {}
bool RunOutlet::takes_words() const { return false; }
void RunOutlet::words(const CycleProgress&, CycleEvent, const std::vector<std::string>&) {}
bool RunOutlet::takes_sound() const { return false; }
bool RunOutlet::sound_heard() const { return false; }
void RunOutlet::sound(const CycleProgress&, std::span<const std::int16_t>, bool) {}

namespace {
// The base class's empty methods make this an outlet that takes nothing, so outlet_ is never null
// and follow() calls it without a check.
RunOutlet nowhere;
} // namespace

RunFollower::RunFollower(RunOutlet* outlet) : outlet_(outlet ? outlet : &nowhere) {}

void RunFollower::start_run(const CycleProgress& p) {
    run_cycle_ = p.cycle;
    record_ = RunRecord{p.options, p.options.slow_update, {}};
    table_ = FrameTable{};
}

void RunFollower::follow(CycleEvent event, const CycleProgress& p) {
    switch (event) {
    case CycleEvent::run_start:
        start_run(p);
        outlet_->run_started(p, record_);
        break;
    case CycleEvent::frame:
        // Told once, however often it is shown while paused.
        table_.add(p.observed, p.state);
        break;
    case CycleEvent::report:
        // Copied before run_ended, so that the outlet sees the finished record; until then the
        // figures are their defaults.
        record_.figures = p.figures;
        outlet_->run_ended(p, record_);
        break;
    // Other events leave the record and table alone but still reach the sound and the narrator
    // below.
    default:
        break;
    }
    if (outlet_->takes_sound()) {
        const bool heard = outlet_->sound_heard();
        const std::span<const std::int16_t> samples = sound_.hear(event, p, heard);
        if (heard && !samples.empty()) {
            outlet_->sound(p, samples, event == CycleEvent::frame && !p.paused && !p.options.slow_update);
        }
    }
    if (outlet_->takes_words()) {
        const std::vector<std::string> said = narrator_.tell(event, p);
        if (!said.empty()) outlet_->words(p, event, said);
    }
}

} // namespace slingshot
