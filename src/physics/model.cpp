#include "physics/model.hpp"

#include <cmath>

#include "physics/rounded_trig.hpp"

// Every assignment below rounds to double and every product is formed left
// to right as written; the build keeps the compiler from fusing or
// reordering them, so a run's figures are the same at any optimisation level.
// The sines, cosines and arctangents are the model's own (rounded_trig.hpp),
// so that they are the same on every host too.

namespace slingshot {
namespace {

struct Pull {
    double ax, ay, r;
};

// (dx, dy) / r^3 and r, for a separation (dx, dy).
Pull inverse_square(double dx, double dy) {
    const double r2 = dx * dx + dy * dy;
    const double r = std::sqrt(r2);
    return {dx / (r2 * r), dy / (r2 * r), r};
}

double distance_to_m1(double x, double y) {
    const double dx = m1_x - x;
    const double dy = m1_y - y;
    return std::sqrt(dx * dx + dy * dy);
}

struct SubstepAngles {
    double d23, a3, av3;
};

// The two angles feed nothing back into the motion and only the frame's last
// substep's are kept, so only that substep works them out (two arctangents
// are most of a substep's cost); the state is the same to the last bit.
template <bool last>
SubstepAngles substep(const Scenario& s, BodyState& b) {
    const double dt = s.dt;

    // m1 pulls m2.
    const Pull p12 = inverse_square(m1_x - b.x2, m1_y - b.y2);
    b.vx2 = p12.ax * M1 * dt + b.vx2;
    b.vy2 = p12.ay * M1 * dt + b.vy2;

    // m1 pulls m3.
    const double dx13 = m1_x - b.x3;
    const double dy13 = m1_y - b.y3;
    double a3 = 0.0;
    if constexpr (last) a3 = direction_angle(-dx13, -dy13);
    const Pull p13 = inverse_square(dx13, dy13);
    b.vx3 = p13.ax * M1 * dt + b.vx3;
    b.vy3 = p13.ay * M1 * dt + b.vy3;

    // m2 and m3 pull each other.
    const Pull p23 = inverse_square(b.x2 - b.x3, b.y2 - b.y3);
    b.vx2 = b.vx2 - p23.ax * s.m3_mass * dt;
    b.vy2 = b.vy2 - p23.ay * s.m3_mass * dt;
    b.vx3 = p23.ax * s.m2_mass * dt + b.vx3;
    b.vy3 = p23.ay * s.m2_mass * dt + b.vy3;

    double av3 = 0.0;
    if constexpr (last) av3 = direction_angle(b.vx3, b.vy3);

    // Positions move only after every force has been taken.
    b.x2 = b.vx2 * dt + b.x2;
    b.y2 = b.vy2 * dt + b.y2;
    b.x3 = b.vx3 * dt + b.x3;
    b.y3 = b.vy3 * dt + b.y3;

    return {p23.r, a3, av3};
}

} // namespace

double direction_angle(double x, double y) {
    if (x != 0.0) {
        double a = rounded_atan(y / x) * degrees_per_radian;
        if (x < 0.0) {
            a = a + 180.0;
        } else if (y < 0.0) {
            a = a + 360.0;
        }
        return a;
    }
    return y > 0.0 ? 90.0 : 270.0;
}

double taken_start_angle(double degrees) {
    const double up_large = speed_up_start_angle + large_scale_adjustment;
    const double down_large = speed_down_start_angle + -large_scale_adjustment;
    const float single = static_cast<float>(degrees);
    if (single == 99.4f || degrees == up_large) return up_large;
    if (single == 99.6f || degrees == down_large) return down_large;
    return single;
}

double start_angle_of(const ScenarioChoice& options) {
    if (options.explored.m2_angle) return taken_start_angle(*options.explored.m2_angle);
    if (options.speed_down) {
        const double angle = speed_down_start_angle;
        return options.large_scale ? angle + -large_scale_adjustment : angle;
    }
    const double angle = speed_up_start_angle;
    return options.large_scale ? angle + large_scale_adjustment : angle;
}

double m3_mass_of(const ScenarioChoice& options) {
    return options.explored.m3_mass.value_or(options.heavy_m3 ? heavy_m3_mass : 0.0);
}

ScenarioStart make_scenario(const ScenarioChoice& options) {
    Scenario s;
    s.m2_mass = options.explored.m2_mass.value_or(M2);
    s.m3_mass = m3_mass_of(options);
    s.start_angle = start_angle_of(options);
    s.dt = base_time_step / substeps_per_frame;
    s.v2_signed = -std::sqrt(M1 / orbit_radius);
    s.v2_start = std::fabs(s.v2_signed);

    const double theta = s.start_angle;
    BodyState b;
    b.x2 = rounded_cos((theta * stored_pi) / 180.0) * orbit_radius + m1_x;
    b.y2 = rounded_sin((theta * stored_pi) / 180.0) * orbit_radius + m1_y;
    b.vx2 = rounded_cos((theta * stored_pi + ninety_pi) / 180.0) * s.v2_signed;
    b.vy2 = rounded_sin((theta * stored_pi + ninety_pi) / 180.0) * s.v2_signed;
    b.x3 = m1_x;
    b.y3 = m3_start_offset + m1_y;

    // A launch speed of 1 escape speed leaves the escape speed as it is, to
    // the last bit.
    const double v = options.explored.launch_speed.value_or(1.0) * std::sqrt(2.0 * M1 / distance_to_m1(b.x3, b.y3));
    s.v3_start = std::fabs(v);
    b.vx3 = 0.0;
    b.vy3 = v;
    return {s, b};
}

double speed_of_m3(const BodyState& b) {
    return std::sqrt(b.vx3 * b.vx3 + b.vy3 * b.vy3);
}

double escape_speed_at_m3(const BodyState& b) {
    return std::sqrt(2.0 * M1 / distance_to_m1(b.x3, b.y3));
}

FrameObservables advance_frame(const Scenario& scenario, BodyState& state, int frame_number) {
    for (int i = 0; i < substeps_per_frame - 1; ++i) substep<false>(scenario, state);
    const SubstepAngles last = substep<true>(scenario, state);

    FrameObservables o;
    o.frame = frame_number;
    o.speed2 = std::sqrt(state.vx2 * state.vx2 + state.vy2 * state.vy2);
    o.speed3 = speed_of_m3(state);
    o.d23 = last.d23;
    o.d13 = distance_to_m1(state.x3, state.y3);
    o.radial3 = rounded_cos((last.a3 - last.av3) / degrees_per_radian) * o.speed3;
    o.escape3 = std::sqrt(2.0 * M1 / o.d13);
    return o;
}

RunFigures run_figures(const Scenario& scenario, const BodyState& state) {
    return {scenario.v3_start, speed_of_m3(state), escape_speed_at_m3(state), scenario.start_angle};
}

} // namespace slingshot
