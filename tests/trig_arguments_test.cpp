// Every sine, cosine and arctangent the model works out in its runs, checked
// one by one. This program is built with a copy of the model whose calls
// of rounded_sin, rounded_cos and rounded_atan come here first
// (recorded_sin, ...), so that each argument is known exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "physics/model.hpp"
#include "physics/rounded_trig.hpp"
#include "physics/rounded_trig_parts.hpp"
#include "support/known_figures.hpp"

namespace slingshot {

enum class Function { sin, cos, atan };

struct Call {
    Function function;
    double x;
};

namespace {
std::vector<Call> calls;
} // namespace

double recorded_sin(double x) {
    calls.push_back({Function::sin, x});
    return rounded_sin(x);
}

double recorded_cos(double x) {
    calls.push_back({Function::cos, x});
    return rounded_cos(x);
}

double recorded_atan(double x) {
    calls.push_back({Function::atan, x});
    return rounded_atan(x);
}

namespace {

using trig_parts::Estimate;
using trig_parts::Sum;

const char* name_of(Function f) { return f == Function::sin ? "sin" : f == Function::cos ? "cos" : "atan"; }

// Every call of each run, in order.
std::vector<std::vector<Call>> calls_of(const std::vector<ScenarioChoice>& choices) {
    std::vector<std::vector<Call>> runs;
    for (const ScenarioChoice& choice : choices) {
        calls.clear();
        ModelRun model(choice);
        while (!model.over()) model.advance();
        runs.push_back(calls);
    }
    return runs;
}

std::vector<ScenarioChoice> the_eight_scenarios() {
    std::vector<ScenarioChoice> choices;
    for (const testing::KnownRun& known : testing::known_runs) choices.push_back(known.choice);
    return choices;
}

// How far, as a fraction of the value, the careful sum lies from the nearest
// halfway point between two doubles.
double distance_from_halfway(Sum s) {
    const double nearest = s.hi + s.lo;
    const double rest = (s.hi - nearest) + s.lo; // exact: |s.lo| is far below s.hi
    const double up = std::nextafter(nearest, std::numeric_limits<double>::infinity()) - nearest;
    const double down = nearest - std::nextafter(nearest, -std::numeric_limits<double>::infinity());
    const double distance = rest >= 0.0 ? up / 2.0 - rest : down / 2.0 + rest;
    return distance / std::fabs(nearest);
}

// For every argument of the runs: the careful value lies far enough from
// halfway (2^-90 of itself; it is within some 2^-100) that its rounding is
// the nearest double to the true value, the quick estimate lies well within
// its error bound (a quarter of it), and the model's function gives that
// double. Says how many calls were left to the careful evaluation.
void expect_each_the_nearest_double(const std::vector<std::vector<Call>>& runs) {
    int unsettled = 0, checked = 0;
    for (const auto& run : runs) {
        for (const Call& c : run) {
            const Sum careful = c.function == Function::sin   ? trig_parts::careful_sin(c.x)
                                : c.function == Function::cos ? trig_parts::careful_cos(c.x)
                                                              : trig_parts::careful_atan(c.x);
            const Estimate quick = c.function == Function::sin   ? trig_parts::quick_sin(c.x)
                                   : c.function == Function::cos ? trig_parts::quick_cos(c.x)
                                                                 : trig_parts::quick_atan(c.x);
            const double got = c.function == Function::sin   ? rounded_sin(c.x)
                               : c.function == Function::cos ? rounded_cos(c.x)
                                                             : rounded_atan(c.x);
            ++checked;
            double settled = 0.0;
            if (!trig_parts::settles(quick, settled)) ++unsettled;
            // Below 2^-27 the results are x and 1 by the series' first terms
            // (and sin 0 is 0), with no rounding to be sure of.
            if (std::fabs(c.x) >= 0x1p-27) {
                EXPECT_GT(distance_from_halfway(careful), 0x1p-90)
                    << name_of(c.function) << "(" << std::hexfloat << c.x << ") lies too near halfway to be sure";
            }
            EXPECT_EQ(got, careful.hi + careful.lo) << name_of(c.function) << "(" << std::hexfloat << c.x << ")";
            EXPECT_LE(std::fabs((quick.hi - careful.hi) + (quick.lo - careful.lo)), quick.error / 4.0)
                << name_of(c.function) << "(" << std::hexfloat << c.x << "): the quick evaluation is off";
        }
    }
    std::printf("%d calls, %d of them left to the careful evaluation\n", checked, unsettled);
}

TEST(TrigArguments, EveryArgumentOfTheEightScenariosGivesTheNearestDouble) {
    const auto runs = calls_of(the_eight_scenarios());
    // Four for m2's start, then three a frame: two directions and m3's
    // outward speed.
    for (const auto& run : runs) ASSERT_EQ(run.size(), 4u + 3u * frames_per_run);
    expect_each_the_nearest_double(runs);
}

// Starts explored beyond the answers: m2 at every 7.5 degrees of its
// circle, and m3 launched at 0.9 and 1.1 escape speeds from a few.
TEST(TrigArguments, EveryArgumentOfASweepOfStartsGivesTheNearestDouble) {
    std::vector<ScenarioChoice> choices;
    for (int step = 0; step <= 48; ++step) {
        ScenarioChoice c;
        c.explored.m2_angle = 7.5 * step;
        choices.push_back(c);
        if (step % 8 == 0) {
            for (const double speed : {0.9, 1.1}) {
                c.explored.launch_speed = speed;
                choices.push_back(c);
            }
        }
    }
    expect_each_the_nearest_double(calls_of(choices));
}

// The eight arguments the eight scenarios meet whose true values lie within
// a thousandth of an ulp of halfway (the first eight cases of physics_test's
// table of nearest doubles) are among those checked above.
TEST(TrigArguments, TheHardestArgumentsAreAmongThoseOfTheRuns) {
    const Call hardest[] = {
        {Function::atan, 0x1.5e232f43ab1dbp+2},  {Function::atan, 0x1.6b15eb46bd184p+0},
        {Function::atan, 0x1.a07d7a79bf1dap+2},  {Function::atan, -0x1.1922fa6d25547p+1},
        {Function::atan, 0x1.93bc7030156fap+2},  {Function::cos, 0x1.05f8d68bebf6ep-1},
        {Function::cos, -0x1.952cfc63c4b8ap-2},  {Function::cos, 0x1.263b350816903p-3},
    };
    const auto runs = calls_of(the_eight_scenarios());
    for (const Call& h : hardest) {
        bool met = false;
        for (const auto& run : runs) {
            for (const Call& c : run) met = met || (c.function == h.function && c.x == h.x);
        }
        EXPECT_TRUE(met) << name_of(h.function) << "(" << std::hexfloat << h.x << ")";
    }
}

} // namespace
} // namespace slingshot
