// The run explained: the encounter seen from m2, m3's energy, and the same
// start without m2, for the eight scenarios, checked against what the test
// works out for itself from the CSV's positions.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/frame_table.hpp"
#include "narration/narration.hpp"
#include "physics/encounter.hpp"
#include "support/known_figures.hpp"

namespace slingshot {
namespace {

using testing::known_runs;
using testing::KnownRun;
using testing::scenario_name;

double two_decimals(double v) { return std::round(v * 100.0) / 100.0; }

// The CSV's columns by name, one vector of numbers each, frame 1 first.
std::map<std::string, std::vector<double>> csv_columns(const std::string& csv) {
    std::stringstream lines(csv);
    std::string header;
    std::getline(lines, header);
    std::vector<std::string> names;
    std::stringstream fields(header);
    for (std::string name; std::getline(fields, name, ',');) names.push_back(name);
    std::map<std::string, std::vector<double>> columns;
    for (std::string line; std::getline(lines, line);) {
        std::stringstream values(line);
        std::string value;
        for (std::size_t c = 0; c < names.size() && std::getline(values, value, ','); ++c) {
            columns[names[c]].push_back(std::stod(value));
        }
    }
    return columns;
}

struct RunStates {
    ScenarioStart start;
    std::vector<BodyState> states; // the start, then frame 1 on
    std::string csv;
};

RunStates whole_run(const ScenarioChoice& choice) {
    RunStates r{make_scenario(choice), {}, {}};
    ModelRun model(r.start);
    FrameTable table;
    r.states.push_back(model.state());
    while (!model.over()) {
        table.add(model.advance(), model.state());
        r.states.push_back(model.state());
    }
    r.csv = table.csv();
    return r;
}

// The encounter as the test works it out from the CSV's positions alone:
// velocities by central differences over the frames either side (good to
// some 1e-4 where m2's pull is small), m2's reach as orbit radius x
// (m2/m1)^(2/5), and its ends as the last frame outside it before m3 first
// comes in and the first outside after.
struct FromPositions {
    int in = 0, out = 0;
    double seen_in = 0, seen_out = 0, turn = 0;
};

FromPositions from_positions(const std::map<std::string, std::vector<double>>& c) {
    const std::vector<double>&x2 = c.at("x2"), &y2 = c.at("y2"), &x3 = c.at("x3"), &y3 = c.at("y3");
    const double reach = 100.0 * std::pow(100.0 / 100000.0, 0.4);
    const double frame_time = 0.002;
    const auto distance = [&](std::size_t i) { return std::hypot(x3[i] - x2[i], y3[i] - y2[i]); };
    // Row i is frame i + 1.
    std::size_t first_in = 0;
    while (first_in < x2.size() && distance(first_in) >= reach) ++first_in;
    std::size_t out = first_in;
    while (out < x2.size() && distance(out) < reach) ++out;
    const auto seen = [&](std::size_t i) {
        const double vx = ((x3[i + 1] - x2[i + 1]) - (x3[i - 1] - x2[i - 1])) / (2 * frame_time);
        const double vy = ((y3[i + 1] - y2[i + 1]) - (y3[i - 1] - y2[i - 1])) / (2 * frame_time);
        return std::pair{std::hypot(vx, vy), std::atan2(vy, vx) * 180.0 / M_PI};
    };
    FromPositions f;
    f.in = static_cast<int>(first_in);  // the row before, as a frame number
    f.out = static_cast<int>(out) + 1;
    const auto [speed_in, angle_in] = seen(first_in - 1);
    const auto [speed_out, angle_out] = seen(out);
    f.seen_in = speed_in;
    f.seen_out = speed_out;
    f.turn = std::remainder(angle_out - angle_in, 360.0);
    return f;
}

// Without m2, m3 launched at exactly the escape speed climbs on the
// parabola r(t) = (r0^(3/2) + (3/2) sqrt(2 M1) t)^(2/3), always at the
// escape speed sqrt(2 M1 / r).
double v3_end_alone() {
    const double t = 625 * 0.002;
    const double r = std::pow(std::pow(75.0, 1.5) + 1.5 * std::sqrt(2.0 * 100000.0) * t, 2.0 / 3.0);
    return std::sqrt(2.0 * 100000.0 / r);
}

TEST(Encounter, TheEightScenariosSeenFromM2AndWithoutIt) {
    for (const KnownRun& known : known_runs) {
        SCOPED_TRACE(scenario_name(known.choice));
        const RunStates run = whole_run(known.choice);
        const Encounter e = find_encounter(run.start.scenario, run.states);
        ASSERT_TRUE(e.past());
        const WhatM2Gave gave = what_m2_gave(run.start, run.states.back());

        // The figures as the program gives them.
        EXPECT_EQ(e.in.frame, known.in_frame);
        EXPECT_EQ(e.out.frame, known.out_frame);
        EXPECT_DOUBLE_EQ(two_decimals(e.in.seen_from_m2().speed), known.seen_in);
        EXPECT_DOUBLE_EQ(two_decimals(e.out.seen_from_m2().speed), known.seen_out);
        EXPECT_DOUBLE_EQ(two_decimals(e.turn()), known.turn);
        EXPECT_DOUBLE_EQ(two_decimals(gave.without_m2.v3_end), testing::v3_end_without_m2);
        EXPECT_DOUBLE_EQ(two_decimals(gave.speed()), known.gain);
        EXPECT_EQ(gave.with_m2.v3_end, run_figures(run.start.scenario, run.states.back()).v3_end);

        // The same, worked out from the CSV's positions.
        const auto columns = csv_columns(run.csv);
        const FromPositions f = from_positions(columns);
        EXPECT_EQ(f.in, e.in.frame);
        EXPECT_EQ(f.out, e.out.frame);
        EXPECT_NEAR(f.seen_in, e.in.seen_from_m2().speed, 2e-3);
        EXPECT_NEAR(f.seen_out, e.out.seen_from_m2().speed, 2e-3);
        EXPECT_NEAR(f.turn, e.turn(), 0.01);
        EXPECT_NEAR(columns.at("speed3").back() - v3_end_alone(), gave.speed(), 2e-3);
        // m2's own velocity there is that of its circle, turned a little
        // between the two ends; with m3's mass 0 its speed stays that of
        // the circle, but for the integrator's drift of some 1e-4.
        if (!known.choice.heavy_m3) {
            EXPECT_NEAR(e.in.m2().speed, std::sqrt(100000.0 / 100.0), 1e-3);
            EXPECT_NEAR(e.out.m2().speed, std::sqrt(100000.0 / 100.0), 1e-3);
        }
        // Seen from m2 both ends lie just outside its reach, and m3's
        // velocity in m1's frame is m2's plus m3's seen from m2.
        for (const EncounterEnd* end : {&e.in, &e.out}) {
            EXPECT_GE(m2_m3_distance(end->state), m2_reach(run.start.scenario));
            EXPECT_LT(m2_m3_distance(end->state), m2_reach(run.start.scenario) + 0.12);
            EXPECT_NEAR(end->m2().vx + end->seen_from_m2().vx, end->m3().vx, 1e-12);
            EXPECT_NEAR(end->m2().vy + end->seen_from_m2().vy, end->m3().vy, 1e-12);
        }
        // The CSV's columns seen from m2 are the program's own figures.
        const std::size_t in_row = static_cast<std::size_t>(e.in.frame - 1);
        EXPECT_EQ(columns.at("speed3_from_m2")[in_row], e.in.seen_from_m2().speed);
        EXPECT_EQ(columns.at("direction3_from_m2")[in_row], e.in.seen_from_m2().direction);
    }
}

// m3's energy per unit mass in m1's frame. Without m2 it is the integrator's
// to keep: it starts at 0 (m3 leaves at exactly the escape speed) and stays
// within 0.05 of it over the whole run. With m2 (m3's mass 0, so that m2
// keeps to its circle), m2's pull outside its reach moves it, before the
// encounter and after it, by less than m2's potential where its reach ends,
// M2 / 6.31 = 15.85 (9 to 13 in these runs), against the 180 to 1110 that
// the encounter hands over; and at the end it is what decides the verdict.
TEST(Encounter, EnergyIsFlatButForTheEncounter) {
    for (const KnownRun& known : known_runs) {
        if (known.choice.heavy_m3) continue;
        SCOPED_TRACE(scenario_name(known.choice));
        const RunStates run = whole_run(known.choice);
        const auto columns = csv_columns(run.csv);
        const std::vector<double>& total = columns.at("energy3");
        const std::vector<double>& kinetic = columns.at("kinetic3");
        const std::vector<double>& potential = columns.at("potential3");
        for (std::size_t i = 0; i < total.size(); ++i) {
            // The test's own: speed squared over 2, and m1's pull at d13.
            ASSERT_NEAR(kinetic[i], columns.at("speed3")[i] * columns.at("speed3")[i] / 2, 1e-9);
            ASSERT_NEAR(potential[i], -100000.0 / columns.at("d13")[i], 1e-9);
            ASSERT_NEAR(total[i], kinetic[i] + potential[i], 1e-9);
        }
        const auto range = [&](int first, int last) {
            const auto [low, high] = std::minmax_element(total.begin() + (first - 1), total.begin() + last);
            return *high - *low;
        };
        EXPECT_NEAR(m3_energy(run.states.front()).total, 0.0, 1e-9);
        const double tolerance = M2 / m2_reach(run.start.scenario);
        EXPECT_LT(range(1, known.in_frame), tolerance);
        EXPECT_LT(range(known.out_frame, frames_per_run), tolerance);
        const double handed = total[static_cast<std::size_t>(known.out_frame - 1)] -
                              total[static_cast<std::size_t>(known.in_frame - 1)];
        EXPECT_GT(std::fabs(handed), 150.0);
        EXPECT_EQ(handed > 0, !known.choice.speed_down);
        EXPECT_EQ(total.back() > 0, escapes(run_figures(run.start.scenario, run.states.back())));

        ScenarioStart alone = run.start;
        alone.scenario.m2_mass = 0.0;
        ModelRun without(alone);
        double drift = 0.0;
        while (!without.over()) {
            without.advance();
            drift = std::max(drift, std::fabs(m3_energy(without.state()).total));
        }
        EXPECT_LT(drift, 0.05);
        EXPECT_EQ(run_without_m2(run.start).state().y3, without.state().y3);
    }
}

// m2's reach, orbit radius x (m2's mass / M1)^(2/5), against the C
// library's long double pow: within a part in 10^15 (a few ulps) over the
// masses a run can have, 0 without m2.
TEST(Encounter, M2sReachOverTheMassesARunCanHave) {
    for (const double mass : {100.0, 20.0, 1000.0, 1.0, 0.5, 999.999, 1e-6, 1e-300, 4.9e-324}) {
        SCOPED_TRACE(mass);
        Scenario s;
        s.m2_mass = mass;
        const double want = static_cast<double>(100.0L * std::pow(static_cast<long double>(mass) / 100000.0L, 0.4L));
        EXPECT_NEAR(m2_reach(s), want, 1e-15 * want);
    }
    for (const double none : {0.0, -0.0, -1.0, std::nan("")}) {
        Scenario s;
        s.m2_mass = none;
        EXPECT_EQ(m2_reach(s), 0.0);
    }
}

// A straight pass by m2 at rest at (0, 0): m3 at (x, y) moving at (vx, vy)
// in each frame given.
std::vector<BodyState> pass(const std::vector<std::array<double, 4>>& frames) {
    std::vector<BodyState> states;
    for (const auto& f : frames) {
        BodyState b;
        b.x3 = f[0];
        b.y3 = f[1];
        b.vx3 = f[2];
        b.vy3 = f[3];
        states.push_back(b);
    }
    return states;
}

TEST(Encounter, WhereItsEndsAreTaken) {
    Scenario with_m2;
    Scenario without_m2;
    without_m2.m2_mass = 0.0;
    const double r = m2_reach(with_m2);
    EXPECT_NEAR(r, 6.3095734, 1e-6);
    EXPECT_EQ(m2_reach(without_m2), 0.0);
    const struct {
        const char* what;
        Scenario scenario;
        std::vector<BodyState> states;
        bool in, past;
        int in_frame, out_frame;
        double turn;
    } cases[] = {
        {"in and out, turned through 0 degrees counter-clockwise",
         with_m2,
         pass({{-10, 0, 1, -0.1}, {-7, 0, 1, -0.1}, {-6, 0, 1, -0.1}, {0, 0, 1, 0}, {6, 0, 1, 0.1}, {7, 0, 1, 0.1}}),
         true, true, 1, 5, 2 * std::atan(0.1) * degrees_per_radian},
        {"turned through 0 degrees clockwise", with_m2,
         pass({{-10, 0, 1, 0.1}, {-6, 0, 1, 0.1}, {7, 0, 1, -0.1}}), true, true, 0, 2,
         -2 * std::atan(0.1) * degrees_per_radian},
        {"turned through 180 degrees", with_m2, pass({{-10, 0, 0, 1}, {-6, 0, 0, 1}, {-6.5, 0, 0, -1}}), true, true,
         0, 2, 180.0},
        {"still within it at the end", with_m2, pass({{-6.32, 0, 1, 0}, {-6, 0, 1, 0}}), true, false, 0, 0, 0.0},
        {"never within it", with_m2, pass({{-10, 0, 1, 0}, {-7, 0, 1, 0}, {-6.4, 0, 1, 0}}), false, false, 0, 0, 0.0},
        {"starts within it: taken in at the start", with_m2, pass({{-1, 0, 1, 0}, {0, 1, 1, 0}, {8, 0, 1, 0}}), true,
         true, 0, 2, 0.0},
        {"without m2 there is no reach", without_m2, pass({{-1, 0, 1, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}}), false, false,
         0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Encounter e = find_encounter(c.scenario, c.states);
        EXPECT_EQ(e.in.taken, c.in);
        EXPECT_EQ(e.past(), c.past);
        if (c.in) {
            EXPECT_EQ(e.in.frame, c.in_frame);
        }
        if (c.past) {
            EXPECT_EQ(e.out.frame, c.out_frame);
            EXPECT_NEAR(e.turn(), c.turn, 1e-9);
        }
        // Followed frame by frame, it is said past exactly once, there.
        EncounterWatch watch(c.scenario, c.states.front());
        int past_at = 0;
        for (std::size_t f = 1; f < c.states.size(); ++f) {
            if (watch.add(static_cast<int>(f), c.states[f])) {
                EXPECT_EQ(past_at, 0);
                past_at = static_cast<int>(f);
            }
        }
        EXPECT_EQ(past_at, c.past ? c.out_frame : 0);
    }
}

TEST(Encounter, TheSentencesSeenFromM2AndWithoutIt) {
    // m2 at rest, m3 coming in along the x axis and going out turned.
    const auto encounter = [](double in, double out, double turn) {
        Encounter e;
        e.in.taken = e.out.taken = true;
        e.in.state.vx3 = in;
        e.out.state.vx3 = out * std::cos(turn / degrees_per_radian);
        e.out.state.vy3 = out * std::sin(turn / degrees_per_radian);
        return e;
    };
    const struct {
        Encounter e;
        const char* said;
    } seen[] = {
        {encounter(55.1615, 55.1586, -9.9857),
         "Seen from m2, m3 came in at 55.16 and goes out at 55.16, about the same speed; only its direction "
         "turned, by 10 degrees."},
        {encounter(54.8777, 54.8731, 8.0425),
         "Seen from m2, m3 came in at 54.88 and goes out at 54.87, about the same speed; only its direction "
         "turned, by 8 degrees."},
        {encounter(50.0, 50.49, 1.2),
         "Seen from m2, m3 came in at 50.00 and goes out at 50.49, about the same speed; only its direction turned, "
         "by 1 degree."},
        {encounter(50.0, 50.0, 0.4),
         "Seen from m2, m3 came in at 50.00 and goes out at 50.00, about the same speed; only its direction turned, "
         "by less than a degree."},
        {encounter(50.0, 51.0, 30.0),
         "Seen from m2, m3 came in at 50.00 and goes out at 51.00; its direction turned by 30 degrees."},
    };
    for (const auto& c : seen) EXPECT_EQ(seen_from_m2_sentence(c.e), c.said);

    const auto gave = [](double with_end, double with_escape, double alone_end, double alone_escape) {
        WhatM2Gave g;
        g.with_m2 = {51.64, with_end, with_escape, 99.2};
        g.without_m2 = {51.64, alone_end, alone_escape, 99.2};
        return g;
    };
    const struct {
        WhatM2Gave g;
        const char* said;
    } without[] = {
        {gave(44.8963, 38.5924, 39.1714, 39.1722),
         "Without m2, m3 would end at 39.17, just the escape speed; m2 gave it enough to leave at 44.90."},
        {gave(34.6453, 39.68, 39.1714, 39.1722),
         "Without m2, m3 would end at 39.17, just the escape speed; m2 took so much from it that it leaves at 34.65."},
        // From a start not at exactly the escape speed: the two ends alone.
        {gave(41.0, 42.0, 40.0, 39.0), "Without m2, m3 would end at 40.00; with m2 it leaves at 41.00."},
        {gave(39.5, 39.0, 40.0, 41.0), "Without m2, m3 would end at 40.00; with m2 it leaves at 39.50."},
        // A gain that does not make m3 escape, and a loss that leaves it
        // escaping: the two ends alone.
        {gave(39.2, 39.5, 39.1714, 39.1722), "Without m2, m3 would end at 39.17; with m2 it leaves at 39.20."},
        {gave(39.1, 38.0, 39.1714, 39.1722), "Without m2, m3 would end at 39.17; with m2 it leaves at 39.10."},
    };
    for (const auto& c : without) EXPECT_EQ(without_m2_sentence(c.g), c.said);
}

} // namespace
} // namespace slingshot
