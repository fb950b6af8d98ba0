#pragma once
// Why a run ends as it does, from the model's states: the encounter as m2
// sees it (m3 comes in and goes out at about the same speed relative to m2,
// only its direction turned), m3's energy in m1's frame, and the same start
// run without m2's pull, to compare with. Pure functions over the model's
// records, for the words, the files and any view of a frame.

#include <span>

#include "physics/model.hpp"

namespace slingshot {

// A velocity with its speed and its direction in degrees (direction_angle's,
// counter-clockwise from the x axis, in [0, 360)).
struct Velocity {
    double vx = 0.0, vy = 0.0;
    double speed = 0.0, direction = 0.0;
};

Velocity velocity(double vx, double vy);
Velocity m2_velocity(const BodyState& state);
Velocity m3_velocity(const BodyState& state);
// m3's velocity less m2's: how m3 moves as m2 sees it.
Velocity m3_seen_from_m2(const BodyState& state);

// The m2-m3 distance of the state's own positions (FrameObservables' d23 is
// one substep older).
double m2_m3_distance(const BodyState& state);

// m3's energy per unit of its mass in m1's frame, with m1's pull alone:
// what decides whether m3 escapes. m3 starts at exactly the escape speed,
// with an energy of 0; it escapes for good when the energy is above 0.
struct Energy {
    double kinetic = 0.0;   // speed squared over 2
    double potential = 0.0; // -M1 / the distance from m1
    double total = 0.0;
};

Energy m3_energy(const BodyState& state);

// m2's sphere of influence: the distance within which m3's motion is
// better told as m2's pull disturbed by m1's than the other way round,
// orbit radius x (m2's mass / M1)^(2/5), 6.31 for m2's mass 100; nothing
// with m2's mass 0. Outside it on both sides of the encounter m2's pull is
// small, and m3's velocity relative to m2 is that of the encounter's
// straight ends: there the encounter's speeds and directions are taken.
double m2_reach(const Scenario& scenario);
// Whether m3 is that near. Decided by products alone (d^5 M1^2 against
// radius^5 m2^2), so that every host takes the same frames.
bool within_m2_reach(const Scenario& scenario, const BodyState& state);

// Where the encounter's ends are taken: the frame and the bodies there.
struct EncounterEnd {
    bool taken = false;
    int frame = 0; // 0: the start
    BodyState state;

    Velocity seen_from_m2() const { return m3_seen_from_m2(state); }
    Velocity m2() const { return m2_velocity(state); }
    // m3's in m1's frame: the other two added.
    Velocity m3() const { return m3_velocity(state); }
};

// The first time m3 comes within m2's reach: its velocity seen from m2 in
// the last frame before (or at the start, if it starts there), and out in
// the first frame after, both at least that far from m2.
struct Encounter {
    EncounterEnd in, out;

    bool past() const { return out.taken; }
    // How far m3's direction seen from m2 turned from in to out, in
    // degrees, counter-clockwise positive, in (-180, 180].
    double turn() const;
};

// Follows a run frame by frame, the start first.
class EncounterWatch {
public:
    EncounterWatch() = default; // a watch of no run, which sees nothing
    EncounterWatch(const Scenario& scenario, const BodyState& start);

    // Frame `frame`'s bodies, in order. True at the frame where m3 leaves
    // m2's reach: the encounter is then past, and whole.
    bool add(int frame, const BodyState& state);

    const Encounter& encounter() const { return encounter_; }

private:
    double m2_mass_ = 0.0;
    // Until m3 comes in, `in` holds the last frame outside, not yet taken.
    Encounter encounter_;
};

// The encounter of a run whose states are given: the start, then frame 1 on.
Encounter find_encounter(const Scenario& scenario, std::span<const BodyState> states);

// The same start without m2's pull on m3 (m2's mass 0), run to its end:
// m3 climbs away from m1 alone.
ModelRun run_without_m2(const ScenarioStart& start);

// What m2 gave m3: the run's end against the same start's without m2.
struct WhatM2Gave {
    RunFigures with_m2, without_m2; // the report's figures of both

    double speed() const { return with_m2.v3_end - without_m2.v3_end; }
};

// `start` as the run began, `end` its bodies after the last frame.
WhatM2Gave what_m2_gave(const ScenarioStart& start, const BodyState& end);

} // namespace slingshot
