#pragma once
// What the page's views beside the picture are handed of a run (the
// page's script draws it and puts the figures into the table's words, as
// the report writes its own): m3's place seen from m2 and its energy frame
// by frame; its velocity seen from m2, m2's own and m3's in m1's frame as
// it comes within m2's reach and as it leaves; and, at the moments a
// reader asks for them (a pause, each step, the report, a frame taken
// back), the frame's figures. Every figure is the model's, from
// physics/encounter.
//
// Plain C++ with no page in it, so that the tests can follow a run.

#include "physics/encounter.hpp"

namespace slingshot {

class PageViews {
public:
    // Where the views' figures go: the page.
    class Outlet {
    public:
        virtual ~Outlet() = default;
        // A run starts: the views begin afresh. m2's reach, and m3's
        // energy drawn from -energy_top to energy_top in steps of
        // energy_step.
        virtual void started(double reach, double energy_top, double energy_step) = 0;
        // The start (frame 0), then each frame: m3's place relative to m2,
        // and its energy.
        virtual void frame(int frame, double x, double y, const Energy& energy) = 0;
        // Where the encounter's end is taken (`out` false: coming in), the
        // frame it is taken at, m3's place relative to m2 there and the
        // three velocities; `most` is the largest of their speeds.
        virtual void encounter_end(bool out, int frame, double x, double y, const Velocity& seen_from_m2,
                                   const Velocity& m2, const Velocity& m3, double most) = 0;
        // The figures of the frame added last: its own, m3's energy then,
        // the frame of the closest approach so far; once
        // the encounter is past, how far m3's direction seen from m2 turned
        // (Encounter::turn, NaN before); at the run's end, m3's total
        // energy at the end of the same start without m2 (NaN before, and
        // in a run without m2).
        virtual void figures(const FrameObservables& frame, const Energy& energy, int closest, double turn,
                             double total_without_m2) = 0;
    };

    explicit PageViews(Outlet& outlet) : outlet_(&outlet) {}

    void start(const Scenario& scenario, const BodyState& start);
    // Each frame in order, its figures and the bodies after it.
    void add(const FrameObservables& frame, const BodyState& state);
    // Hands the outlet the figures of the frame added last.
    void tell() const;

private:
    void tell_end(bool out, const EncounterEnd& end) const;

    Outlet* outlet_;
    Scenario scenario_;
    BodyState start_;
    EncounterWatch watch_;
    FrameObservables frame_{};
    BodyState state_;
    int closest_frame_ = 0;
    double closest_distance_ = 0.0;
};

// m3's energy drawn from -top to top in steps of `step`: the top a whole
// number of steps of 1, 2 or 5 times a power of ten, no more than three,
// at or above the larger of its kinetic and potential energy at `start`.
struct EnergyAxis {
    double top, step;
};
EnergyAxis energy_axis(const Energy& start);

} // namespace slingshot
