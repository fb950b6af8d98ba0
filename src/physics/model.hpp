#pragma once
// The three-body model: m1 fixed at (200, 100), m2 circling it clockwise,
// the probe m3 launched straight away from m1 at the escape speed.
// Plain records and pure functions; nothing here allocates or does I/O.

#include <optional>
#include <string_view>

namespace slingshot {

// A start beyond the four answers: each value given overrides what its
// answer would set, and the answers choose the rest.
struct StartValues {
    // m2's start angle in degrees, taken as taken_start_angle takes it.
    std::optional<double> m2_angle;
    // m3's launch speed as a multiple of the escape speed at its start.
    std::optional<double> launch_speed;
    std::optional<double> m2_mass;
    std::optional<double> m3_mass;

    bool any() const { return m2_angle || launch_speed || m2_mass || m3_mass; }
};

// The answers that choose a run's physics, and the values explored beyond
// them.
struct ScenarioChoice {
    bool speed_down = false;  // m2 passes so that m3 is slowed
    bool large_scale = false; // m2 passes closer, for a larger effect
    bool heavy_m3 = false;    // m3 has mass 20 instead of 0
    StartValues explored = {};
};

// Several constants are single-precision literals widened to double; their
// exact double values are what the figures of a run depend on.
inline constexpr double M1 = 100000.0;
inline constexpr double M2 = 100.0;
inline constexpr double m1_x = 200.0;
inline constexpr double m1_y = 100.0;
inline constexpr double orbit_radius = 100.0;
inline constexpr double m3_start_offset = 0.75 * 100.0;
inline constexpr double base_time_step = 0.0020000000949949026; // float(0.002)
inline constexpr int substeps_per_frame = 20;
inline constexpr int frames_per_run = 625;
inline constexpr double stored_pi = 3.141592653589;   // 13 decimals, as stored
inline constexpr double ninety_pi = 282.74333882301;  // 90 * pi, as stored
inline constexpr double degrees_per_radian = 57.29577951309679; // 180 / stored_pi

inline constexpr double speed_up_start_angle = 99.19999694824219;    // float(99.2)
inline constexpr double speed_down_start_angle = 99.80000305175781;  // float(99.8)
inline constexpr double large_scale_adjustment = 0.20000000298023224; // float(0.2)
inline constexpr double heavy_m3_mass = 20.0;

// The constants of one run, fixed once it has started.
struct Scenario {
    double m2_mass = M2;      // 0: the same start without m2's pull on m3
    double m3_mass = 0.0;
    double start_angle = 0.0; // degrees
    double dt = 0.0;          // substep length
    double v2_signed = 0.0;   // negative: the orbit runs clockwise
    double v2_start = 0.0;    // reference speed of the m2 speed graph
    double v3_start = 0.0;    // m3's launch speed: the escape speed at its start, unless explored
};

// The moving part of the system: positions and velocities of m2 and m3.
struct BodyState {
    double x2 = 0.0, y2 = 0.0, vx2 = 0.0, vy2 = 0.0;
    double x3 = 0.0, y3 = 0.0, vx3 = 0.0, vy3 = 0.0;
};

// What one frame hands to the screen.
struct FrameObservables {
    int frame = 0;
    double speed2 = 0.0;
    double speed3 = 0.0;
    double d23 = 0.0;     // m2-m3 distance of the frame's last substep
    double d13 = 0.0;     // m1-m3 distance at the end of the frame
    double radial3 = 0.0; // m3's speed component away from m1
    double escape3 = 0.0; // escape speed at m3's distance from m1
};

struct ScenarioStart {
    Scenario scenario;
    BodyState state;
};

// The four figures of the report.
struct RunFigures {
    double v3_start = 0.0;
    double v3_end = 0.0;
    double v3_escape = 0.0;
    double start_angle = 0.0;
};

// Whether m3 leaves for good: at the end it is at least as fast as the
// escape speed where it is (at exactly that speed it still gets away, ever
// more slowly).
inline bool escapes(const RunFigures& f) { return f.v3_end >= f.v3_escape; }

// The verdict as the tables write it (of runs, of a sweep): a value of the
// file, "escapes" or "falls back", the same in every language, as their
// headers and the scenario's columns are, so that a table written in one
// language is read and added to in another.
inline std::string_view verdict_value(const RunFigures& f) { return escapes(f) ? "escapes" : "falls back"; }

ScenarioStart make_scenario(const ScenarioChoice& choice);

// An angle given in degrees as the program takes its own: rounded to
// single precision and widened, so that 99.2 is 99.19999694824219, the
// speed-up answer's angle. The large-scale answers move the speed-up and
// speed-down angles by float(0.2) in double precision, to angles no
// single-precision value is; an angle that rounds to float(99.4) or
// float(99.6), as those answers' angles are shown, or that is the one
// they make, is taken as that one, 99.39999695122242 or 99.60000304877758.
// So each of the four answers' angles, given as a value, starts the
// answer's own run.
double taken_start_angle(double degrees);

// What a choice makes of m2's start angle and m3's mass, as make_scenario
// takes them.
double start_angle_of(const ScenarioChoice& choice);
double m3_mass_of(const ScenarioChoice& choice);

// Moves the bodies by one displayed frame of 20 substeps.
FrameObservables advance_frame(const Scenario& scenario, BodyState& state, int frame_number);

// Polar angle of (x, y) in degrees, in [0, 360). On the y axis (negative zero
// included) it is 90 above the origin and 270 otherwise, the origin included.
double direction_angle(double x, double y);

double speed_of_m3(const BodyState& state);
double escape_speed_at_m3(const BodyState& state);

// The report's figures, read from the state after the last frame.
RunFigures run_figures(const Scenario& scenario, const BodyState& state);

// One run of the model from its start, frame by frame: the loop that the
// program's run, the tests and the benchmarks all step through.
class ModelRun {
public:
    explicit ModelRun(const ScenarioChoice& choice) : ModelRun(make_scenario(choice)) {}
    // A run from a start of its own, such as a scenario's with m2's mass 0.
    explicit ModelRun(const ScenarioStart& start) : scenario_(start.scenario), state_(start.state) {}

    // Computes the next frame; call it while !over().
    const FrameObservables& advance() {
        last_ = advance_frame(scenario_, state_, last_.frame + 1);
        return last_;
    }
    bool over() const { return last_.frame >= frames_per_run; }

    const Scenario& scenario() const { return scenario_; }
    const BodyState& state() const { return state_; }
    // The frame computed last; its frame number is 0 before the first.
    const FrameObservables& last_frame() const { return last_; }
    RunFigures figures() const { return run_figures(scenario_, state_); }

private:
    Scenario scenario_;
    BodyState state_;
    FrameObservables last_{};
};

} // namespace slingshot
