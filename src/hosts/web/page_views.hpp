#pragma once
// What the page's views beside the picture are handed of a run (their
// script, web/views.js, only draws it): m3's place and velocity seen from
// m2 through the encounter, with m2's own velocity and m3's in m1's frame
// as it comes within m2's reach and as it leaves; m3's energy frame by
// frame; and, at the moments a reader asks for them (a pause, each step,
// the report, a frame taken back), the frame's figures and the views'
// figures in words. Every figure is the model's, from physics/encounter;
// the words are the table's.
//
// Plain C++ with no page in it, so that the tests can follow a run.

#include <string>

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
        // Where the encounter's end is taken (`out` false: coming in), m3's
        // place relative to m2 there and the three velocities; `most` is
        // the largest of their speeds.
        virtual void encounter_end(bool out, double x, double y, const Velocity& seen_from_m2, const Velocity& m2,
                                   const Velocity& m3, double most) = 0;
        // The frame's figures, the view seen from m2 and the energy in
        // words, and the frame of the closest approach so far.
        virtual void texts(const std::string& figures, const std::string& seen, const std::string& energy,
                           int closest) = 0;
    };

    explicit PageViews(Outlet& outlet) : outlet_(&outlet) {}

    void start(const Scenario& scenario, const BodyState& start);
    // Each frame in order, its figures and the bodies after it.
    void add(const FrameObservables& frame, const BodyState& state);
    // Hands the outlet the texts of the frame added last.
    void tell() const;

    // The words, for the frame added last.
    std::string figures_text() const;
    std::string seen_text() const;
    std::string energy_text() const;

private:
    void tell_end(bool out, const EncounterEnd& end) const;

    Outlet* outlet_;
    Scenario scenario_;
    BodyState start_;
    double start_total_ = 0.0;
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
