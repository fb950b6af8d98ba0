#include "hosts/web/page_views.hpp"

#include <algorithm>
#include <cmath>

#include "core/decimal_text.hpp"
#include "words/words.hpp"

namespace slingshot {

EnergyAxis energy_axis(const Energy& start) {
    const double most = std::max(start.kinetic, -start.potential);
    double step = 1.0;
    for (int f = 0; most > 3.0 * step; ++f) step *= f % 3 == 1 ? 2.5 : 2.0; // 1, 2, 5, 10, 20, 50...
    return {std::ceil(most / step) * step, step};
}

void PageViews::start(const Scenario& scenario, const BodyState& start) {
    scenario_ = scenario;
    start_ = state_ = start;
    frame_ = {};
    closest_frame_ = 0;
    closest_distance_ = 0.0;
    const Energy energy = m3_energy(start);
    start_total_ = energy.total;
    const EnergyAxis axis = energy_axis(energy);
    outlet_->started(m2_reach(scenario), axis.top, axis.step);
    outlet_->frame(0, start.x3 - start.x2, start.y3 - start.y2, energy);
    watch_ = EncounterWatch(scenario, start);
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
    const bool came_in = watch_.encounter().in.taken;
    if (watch_.add(frame.frame, state)) tell_end(true, watch_.encounter().out);
    if (!came_in && watch_.encounter().in.taken) tell_end(false, watch_.encounter().in);
}

void PageViews::tell_end(bool out, const EncounterEnd& end) const {
    const BodyState& b = end.state;
    const Velocity seen = end.seen_from_m2(), m2 = end.m2(), m3 = end.m3();
    outlet_->encounter_end(out, b.x3 - b.x2, b.y3 - b.y2, seen, m2, m3, std::max({seen.speed, m2.speed, m3.speed}));
}

void PageViews::tell() const { outlet_->texts(figures_text(), seen_text(), energy_text(), closest_frame_); }

namespace {

// A figure by its name: a whole number, or a value with two decimals.
struct Number {
    std::string_view name;
    double value;
    int decimals = 2;
};

// The word with its figures, written as the report writes its own.
std::string said(Word word, std::initializer_list<Number> numbers) {
    std::string texts[8];
    Figure figures[8];
    std::size_t n = 0;
    for (const Number& number : numbers) {
        texts[n] = fixed_text(number.value, number.decimals);
        figures[n] = {number.name, texts[n]};
        ++n;
    }
    return say(word, std::span<const Figure>(figures, n));
}

std::string end_words(Word word, const EncounterEnd& end) {
    const Velocity seen = end.seen_from_m2(), m2 = end.m2(), m3 = end.m3();
    return said(word, {{"frame", static_cast<double>(end.frame), 0},
                       {"seen", seen.speed},
                       {"seen_direction", seen.direction},
                       {"m2", m2.speed},
                       {"m2_direction", m2.direction},
                       {"m3", m3.speed},
                       {"m3_direction", m3.direction}});
}

} // namespace

std::string PageViews::figures_text() const {
    return said(Words::view_figures, {{"frame", static_cast<double>(frame_.frame), 0},
                                      {"frames", frames_per_run, 0},
                                      {"v3", frame_.speed3},
                                      {"v2", frame_.speed2},
                                      {"distance", frame_.d23},
                                      {"fraction", frame_.radial3 / frame_.escape3},
                                      {"energy", m3_energy(state_).total}});
}

std::string PageViews::seen_text() const {
    const Encounter& e = watch_.encounter();
    if (!e.in.taken) return said(Words::view_seen_none, {{"reach", m2_reach(scenario_)}});
    std::string text = end_words(Words::view_seen_in, e.in);
    if (e.past()) {
        text += ' ';
        text += end_words(Words::view_seen_out, e.out);
        text += ' ';
        text += said(e.turn() < 0.0 ? Words::view_turned_clockwise : Words::view_turned_counter_clockwise,
                     {{"degrees", std::fabs(e.turn())}});
    }
    return text;
}

std::string PageViews::energy_text() const {
    const Energy energy = m3_energy(state_);
    std::string text = said(Words::view_energy, {{"frame", static_cast<double>(frame_.frame), 0},
                                                 {"kinetic", energy.kinetic},
                                                 {"potential", energy.potential},
                                                 {"total", energy.total},
                                                 {"start", start_total_}});
    if (frame_.frame == frames_per_run && scenario_.m2_mass > 0.0) {
        const double alone = m3_energy(run_without_m2({scenario_, start_}).state()).total;
        text += ' ';
        text += said(Words::view_energy_without_m2, {{"alone", alone}});
    }
    return text;
}

} // namespace slingshot
