/*
 * Follows one run and passes its figures to an outlet. start() resets the state and sends the axis
 * before frame 0; add() then takes each frame in order, keeps the latest and the closest, and
 * reports the encounter's ends as the watch takes them. tell() can be called repeatedly, since it
 * only reads what those two stored.
 */
#include "hosts/web/page_views.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slingshot {

EnergyAxis energy_axis(const Energy& start) {
    const double most = std::max(start.kinetic, -start.potential);
    double step = 1.0;
    // With most = 12 the step goes 1, 2, 5 and stops, as 12 <= 15; the top is then ceil(12 / 5) *
    // 5 = 15.
    for (int f = 0; most > 3.0 * step; ++f) step *= f % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50...
    return {std::ceil(most / step) * step, step};
}

void PageViews::start(const Scenario& scenario, const BodyState& start) {
    scenario_ = scenario;
    start_ = state_ = start;
    frame_ = {};
    // Frame 0 means no frame added yet, so add() takes its first distance whatever it is.
    closest_frame_ = 0;
    closest_distance_ = 0.0;
    const Energy energy = m3_energy(start);
    const EnergyAxis axis = energy_axis(energy);
    outlet_->started(m2_reach(scenario), axis.top, axis.step);
    outlet_->frame(0, start.x3 - start.x2, start.y3 - start.y2, energy);
    watch_ = EncounterWatch(scenario, start);
    // A start may already count as coming in; add() would then find the entry taken and never tell
    // it.
    if (watch_.encounter().in.taken) tell_end(false, watch_.encounter().in);
}

void PageViews::add(const FrameObservables& frame, const BodyState& state) {
    frame_ = frame;
    state_ = state;
    // As the run's words take it: the first frame of the least distance.
    if (closest_frame_ == 0 || frame.d23 < closest_distance_) {
        closest_frame_ = frame.frame;
        closest_distance_ = frame.d23;
    }
    outlet_->frame(frame.frame, state.x3 - state.x2, state.y3 - state.y2, m3_energy(state));
    // Read before watch_.add(), which may take the entry, so that it is told once.
    const bool came_in = watch_.encounter().in.taken;
    if (watch_.add(frame.frame, state)) tell_end(true, watch_.encounter().out);
    if (!came_in && watch_.encounter().in.taken) tell_end(false, watch_.encounter().in);
}

void PageViews::tell_end(bool out, const EncounterEnd& end) const {
    const BodyState& b = end.state;
    const Velocity seen = end.seen_from_m2(), m2 = end.m2(), m3 = end.m3();
    outlet_->encounter_end(out, end.frame, b.x3 - b.x2, b.y3 - b.y2, seen, m2, m3,
                           std::max({seen.speed, m2.speed, m3.speed}));
}

void PageViews::tell() const {
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const Encounter& e = watch_.encounter();
    // Needs a second run from the kept start, so it is made only at the last frame.
    const double alone = frame_.frame == frames_per_run && scenario_.m2_mass > 0.0
                             ? m3_energy(run_without_m2({scenario_, start_}).state()).total
                             : none;
    outlet_->figures(frame_, m3_energy(state_), closest_frame_, e.past() ? e.turn() : none, alone);
}

} // namespace slingshot
