#include "physics/encounter.hpp"

#include <cmath>

namespace slingshot {
namespace {

// Whether m3 is within the reach of an m2 of this mass.
bool within_reach(double m2_mass, const BodyState& b) {
    const double dx = b.x3 - b.x2;
    const double dy = b.y3 - b.y2;
    const double d2 = dx * dx + dy * dy;
    const double d = std::sqrt(d2);
    const double r2 = orbit_radius * orbit_radius;
    return d2 * d2 * d * M1 * M1 < r2 * r2 * orbit_radius * m2_mass * m2_mass;
}

// The fifth root of x > 0, by Newton's steps from above, each of which
// lowers it, until one no longer does: IEEE operations alone, which every
// host rounds alike, where the C library's pow is not the same everywhere
// (and was a fifth of what the page's views of a run added to its
// WebAssembly).
double fifth_root(double x) {
    double root = x > 1.0 ? x : 1.0;
    for (;;) {
        const double next = (4.0 * root + x / (root * root * root * root)) / 5.0;
        if (!(next < root)) return root;
        root = next;
    }
}

} // namespace

Velocity velocity(double vx, double vy) { return {vx, vy, std::sqrt(vx * vx + vy * vy), direction_angle(vx, vy)}; }

Velocity m2_velocity(const BodyState& b) { return velocity(b.vx2, b.vy2); }

Velocity m3_velocity(const BodyState& b) { return velocity(b.vx3, b.vy3); }

Velocity m3_seen_from_m2(const BodyState& b) { return velocity(b.vx3 - b.vx2, b.vy3 - b.vy2); }

double m2_m3_distance(const BodyState& b) {
    const double dx = b.x3 - b.x2;
    const double dy = b.y3 - b.y2;
    return std::sqrt(dx * dx + dy * dy);
}

Energy m3_energy(const BodyState& b) {
    const double dx = m1_x - b.x3;
    const double dy = m1_y - b.y3;
    Energy e;
    e.kinetic = (b.vx3 * b.vx3 + b.vy3 * b.vy3) / 2.0;
    e.potential = -M1 / std::sqrt(dx * dx + dy * dy);
    e.total = e.kinetic + e.potential;
    return e;
}

double Encounter::turn() const {
    // Brought into (-180, 180].
    const double degrees = out.seen_from_m2().direction - in.seen_from_m2().direction;
    if (degrees > 180.0) return degrees - 360.0;
    if (degrees <= -180.0) return degrees + 360.0;
    return degrees;
}

double m2_reach(const Scenario& s) {
    if (!(s.m2_mass > 0.0)) return 0.0;
    const double part = fifth_root(s.m2_mass) / fifth_root(M1);
    return orbit_radius * part * part;
}

bool within_m2_reach(const Scenario& s, const BodyState& b) { return within_reach(s.m2_mass, b); }

EncounterWatch::EncounterWatch(const Scenario& scenario, const BodyState& start) : m2_mass_(scenario.m2_mass) {
    encounter_.in.state = start;
    add(0, start);
}

bool EncounterWatch::add(int frame, const BodyState& state) {
    EncounterEnd& in = encounter_.in;
    if (encounter_.past()) return false;
    if (within_reach(m2_mass_, state)) {
        in.taken = true; // from the last frame outside, or the start
        return false;
    }
    EncounterEnd& end = in.taken ? encounter_.out : in;
    end.taken = in.taken;
    end.frame = frame;
    end.state = state;
    return encounter_.past();
}

Encounter find_encounter(const Scenario& scenario, std::span<const BodyState> states) {
    if (states.empty()) return {};
    EncounterWatch watch(scenario, states.front());
    for (std::size_t f = 1; f < states.size() && !watch.encounter().past(); ++f) {
        watch.add(static_cast<int>(f), states[f]);
    }
    return watch.encounter();
}

ModelRun run_without_m2(const ScenarioStart& start) {
    ScenarioStart alone = start;
    alone.scenario.m2_mass = 0.0;
    ModelRun run(alone);
    while (!run.over()) run.advance();
    return run;
}

WhatM2Gave what_m2_gave(const ScenarioStart& start, const BodyState& end) {
    return {run_figures(start.scenario, end), run_without_m2(start).figures()};
}

} // namespace slingshot
