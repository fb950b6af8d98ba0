#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "physics/model.hpp"
#include "physics/rounded_trig.hpp"
#include "physics/rounded_trig_parts.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

using testing::known_runs;
using testing::KnownRun;
using testing::scenario_name;
using testing::scenario_options;

// A whole run, and its closest approach of m2 and m3.
struct Outcome {
    ModelRun model;
    // Infinity lets the first frame's distance replace it without a special case.
    double closest = std::numeric_limits<double>::infinity();
    // Frames count from 1, so 0 means no distance has been recorded.
    int closest_frame = 0;
};

Outcome run(const RunOptions& options) {
    Outcome r{ModelRun(options)};
    while (!r.model.over()) {
        const FrameObservables& f = r.model.advance();
        // Strictly less, so of two equally close frames the earlier is kept.
        if (f.d23 < r.closest) {
            r.closest = f.d23;
            r.closest_frame = f.frame;
        }
    }
    return r;
}

double two_decimals(double v) { return std::round(v * 100.0) / 100.0; }

TEST(ThreeBodyModel, EndOfRunFiguresOfAllEightScenarios) {
    for (const KnownRun& want : known_runs) {
        // Both settings of slow are held to the same figures, so slow must not change where a run
        // ends.
        for (bool slow : {false, true}) {
            SCOPED_TRACE(::testing::Message() << scenario_name(want.choice) << " slow=" << slow);
            const ScenarioChoice& c = want.choice;
            const Outcome r = run(scenario_options(c.speed_down, c.large_scale, c.heavy_m3, slow));
            const RunFigures got = run_figures(r.model.scenario(), r.model.state());
            EXPECT_DOUBLE_EQ(two_decimals(got.v3_start), want.v3_start);
            EXPECT_DOUBLE_EQ(two_decimals(got.v3_end), want.v3_end);
            EXPECT_DOUBLE_EQ(two_decimals(got.v3_escape), want.v3_escape);
            EXPECT_DOUBLE_EQ(two_decimals(got.start_angle), want.start_angle);
            // The figures read from the final state are those of frame 625.
            EXPECT_EQ(r.model.last_frame().frame, frames_per_run);
            EXPECT_EQ(got.v3_end, r.model.last_frame().speed3);
            EXPECT_EQ(got.v3_escape, r.model.last_frame().escape3);
            // Exact equality: the model's own report must agree to the bit with the figures worked
            // out from its final state.
            EXPECT_EQ(r.model.figures().v3_end, got.v3_end);
            // Sped up, m3 ends faster than the local escape speed; slowed, slower.
            EXPECT_EQ(got.v3_end > got.v3_escape, !c.speed_down);
        }
    }
}

TEST(ThreeBodyModel, ScenarioConstantsAreTheWidenedSinglePrecisionValues) {
    struct Case {
        bool speed_down, large_scale;
        double start_angle;
    };
    const Case cases[] = {
        {false, false, 99.19999694824219},
        {false, true, 99.39999695122242},
        {true, false, 99.80000305175781},
        {true, true, 99.60000304877758},
    };
    for (const Case& c : cases) {
        const Scenario s = make_scenario(scenario_options(c.speed_down, c.large_scale, false)).scenario;
        EXPECT_EQ(s.start_angle, c.start_angle);
        EXPECT_EQ(s.dt, 0.00010000000474974513);
        EXPECT_EQ(s.v2_signed, -31.622776601683793);
        EXPECT_EQ(s.v2_start, 31.622776601683793);
        EXPECT_EQ(s.v3_start, 51.63977794943222);
    }
    EXPECT_EQ(make_scenario(scenario_options(false, false, true)).scenario.m3_mass, 20.0);
    EXPECT_EQ(make_scenario(scenario_options(false, false, false)).scenario.m3_mass, 0.0);
    for (const KnownRun& known : known_runs) EXPECT_EQ(make_scenario(known.choice).scenario.m2_mass, M2);
}

// The same start with m2's mass 0: m2 no longer pulls m3, which then climbs
// straight away from m1 alone, on the parabola of a body launched at exactly
// the escape speed: r(t) = (r0^(3/2) + (3/2) sqrt(2 M1) t)^(2/3), at the
// escape speed sqrt(2 M1 / r) all the way. m2 itself is pulled only by m1
// and by m3's mass, so with m3's mass 0 it moves exactly as before.
TEST(ThreeBodyModel, WithoutM2sPullM3ClimbsAwayFromM1Alone) {
    const double t = frames_per_run * base_time_step;
    const double r_end = std::pow(std::pow(m3_start_offset, 1.5) + 1.5 * std::sqrt(2.0 * M1) * t, 2.0 / 3.0);
    const double v_end = std::sqrt(2.0 * M1 / r_end);
    for (const KnownRun& known : known_runs) {
        SCOPED_TRACE(scenario_name(known.choice));
        ScenarioStart start = make_scenario(known.choice);
        start.scenario.m2_mass = 0.0;
        ModelRun without(start);
        ModelRun with(known.choice);
        while (!without.over()) {
            without.advance();
            with.advance();
            ASSERT_EQ(without.state().x3, m1_x);
            ASSERT_EQ(without.state().vx3, 0.0);
        }
        EXPECT_NEAR(without.state().y3 - m1_y, r_end, 0.01);
        EXPECT_NEAR(without.figures().v3_end, v_end, 0.002);
        EXPECT_NEAR(without.figures().v3_end, without.figures().v3_escape, 0.002);
        if (!known.choice.heavy_m3) {
            EXPECT_EQ(without.state().x2, with.state().x2);
            EXPECT_EQ(without.state().vy2, with.state().vy2);
        }
        EXPECT_NE(without.figures().v3_end, with.figures().v3_end);
    }
    EXPECT_EQ(degrees_per_radian, 180.0 / stored_pi);
}

TEST(ThreeBodyModel, FirstFrameOfTheDefaultRun) {
    // The starting state has to be checked before advance_frame, which moves the bodies in this
    // same object: y3 goes from 175 to about 175.103.
    auto [scenario, state] = make_scenario(RunOptions{});
    EXPECT_EQ(state.x3, 200.0);
    EXPECT_EQ(state.y3, 175.0);
    EXPECT_EQ(state.vx3, 0.0);
    EXPECT_EQ(state.vy3, scenario.v3_start);

    const FrameObservables f = advance_frame(scenario, state, 1);
    struct Value {
        const char* name;
        double got, want;
    };
    const Value values[] = {
        {"x2", state.x2, 184.074322}, {"y2", state.y2, 198.723718},
        {"x3", state.x3, 200.000000}, {"y3", state.y3, 175.103242},
        {"d23", f.d23, 28.493395},    {"speed3", f.speed3, 51.604472},
        {"radial3/escape3", f.radial3 / f.escape3, 1.000004},
    };
    // The wanted values have six decimals, so the tolerance is half a unit in the last of them.
    for (const Value& v : values) EXPECT_NEAR(v.got, v.want, 0.5e-6) << v.name;
    EXPECT_EQ(f.frame, 1);
}

TEST(ThreeBodyModel, ClosestApproach) {
    const Outcome def = run(RunOptions{});
    EXPECT_EQ(def.closest_frame, 258);
    EXPECT_NEAR(def.closest, 0.348, 0.0005);
    for (const KnownRun& known : known_runs) {
        const Outcome r = run(RunOptions{known.choice});
        EXPECT_GT(r.closest, 0.06) << scenario_name(known.choice);
    }
}

TEST(ThreeBodyModel, RunIsBitForBitReproducible) {
    // The final state of the default run, to the last bit, as every build
    // of the model computes it. A compiler that fused a multiply-add (the
    // default for g++ -march=native) changes vy2 in its last bit.
    const BodyState state = run(RunOptions{}).model.state();
    const BodyState again = run(RunOptions{}).model.state();
    // Compares bytes, which also tells -0.0 from 0.0, as EXPECT_EQ on doubles would not.
    EXPECT_EQ(std::memcmp(&state, &again, sizeof state), 0);
    // Hexadecimal literals give the exact bits with no decimal rounding. The values are
    // positional, so reordering BodyState's members would break this list.
    const BodyState want{0x1.be83649545593p+7, 0x1.8a83cdc3e80bdp+7, 0x1.ec1818d578fd7p+4, -0x1.d6af326ad6eb6p+2,
                         0x1.9bd65ae1e3bf9p+7, 0x1.d44ecb55e9b29p+7, 0x1.05a201568cc2ep+3, 0x1.612a19eb3ab1cp+5};
    EXPECT_EQ(state.x2, want.x2);
    EXPECT_EQ(state.y2, want.y2);
    EXPECT_EQ(state.vx2, want.vx2);
    EXPECT_EQ(state.vy2, want.vy2);
    EXPECT_EQ(state.x3, want.x3);
    EXPECT_EQ(state.y3, want.y3);
    EXPECT_EQ(state.vx3, want.vx3);
    EXPECT_EQ(state.vy3, want.vy3);
}

TEST(DirectionAngle, AxesQuadrantsAndNegativeZero) {
    struct Case {
        double x, y, want;
    };
    // With x zero of either sign, y alone decides: above zero gives 90, otherwise 270, the origin
    // included. The diagonals are slightly off 45 degrees yet mirror each other: 180 -
    // 45.00000000001136 gives 134.99999999998863.
    const Case cases[] = {
        {0.0, 0.0, 270.0},
        {0.0, 5.0, 90.0},
        {-0.0, 75.0, 90.0},
        {-0.0, -75.0, 270.0},
        {0.0, -5.0, 270.0},
        {3.0, 0.0, 0.0},
        {-3.0, 0.0, 180.0},
        {1.0, 1.0, 45.00000000001136},
        {-1.0, 1.0, 134.99999999998863},
        {-1.0, -1.0, 225.00000000001137},
        {1.0, -1.0, 314.99999999998863},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(direction_angle(c.x, c.y), c.want) << "(" << c.x << ", " << c.y << ")";
    }
    // Goes round the circle from 0.5 to 355.75 without landing on an axis, since the table above
    // covers those. Each angle is turned into a direction and back, and must return within [0,
    // 360).
    for (double deg = 0.5; deg < 360.0; deg += 7.25) {
        const double a = direction_angle(std::cos(deg / degrees_per_radian), std::sin(deg / degrees_per_radian));
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, 360.0);
        EXPECT_NEAR(a, deg, 1e-6);
    }
}

// The model's own sine, cosine and arctangent give the double nearest the
// true value (worked out to 300 bits, 3000 for the largest arguments), the
// same on every host. The first eight are arguments of the eight scenarios'
// frames (the fraction graph's) whose true values lie within a thousandth
// of an ulp of halfway between two doubles (the last within 0.00002), where
// C libraries round either way. The last are far beyond any angle of the model, up to the largest
// double at exponents no more than 100 apart, which between them read every
// part of 2/pi that a result's first 110 bits depend on;
// 0x1.6ac5b262ca1ffp+849 is the double nearest a multiple of pi/2.
TEST(RoundedTrig, TheNearestDoubleToTheTrueValue) {
    const struct {
        const char* function;
        double x, want;
    } cases[] = {
        {"atan", 0x1.5e232f43ab1dbp+2, 0x1.63d77b87cbb88p+0},
        {"atan", 0x1.6b15eb46bd184p+0, 0x1.e9d1985f1d453p-1},
        {"atan", 0x1.a07d7a79bf1dap+2, 0x1.6b1745f60c179p+0},
        {"atan", -0x1.1922fa6d25547p+1, -0x1.24bf91bee0601p+0},
        {"atan", 0x1.93bc7030156fap+2, 0x1.69e0b5a3b965bp+0},
        {"cos", 0x1.05f8d68bebf6ep-1, 0x1.be6dbabf799f7p-1},
        {"cos", -0x1.952cfc63c4b8ap-2, 0x1.d870b59f3099fp-1},
        {"cos", 0x1.263b350816903p-3, 0x1.fab9a30993a81p-1},
        {"atan", 0x1.3333333333333p-2, 0x1.2a73a661eaf06p-2},
        {"atan", -0x1.6666666666666p-1, -0x1.38b112d7bd4adp-1},
        {"atan", 0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
        {"atan", 0x1.4000000000000p+1, 0x1.30b6d796a4da8p+0},
        {"atan", 0x1.8cccccccccccdp+2, 0x1.692fa44218618p+0},
        {"atan", 0x1.9000000000000p+6, 0x1.8f905eb2def22p+0},
        {"atan", 0x1.4f8b588e368f1p-17, 0x1.4f8b588e06854p-17},
        {"atan", 0x1.91eb851eb851fp-1, 0x1.54c0035ac874bp-1},
        {"atan", 0x1.bb367a0f9096cp+0, 0x1.0c08d55f2e97ep+0},
        {"atan", 0x1.a6bedfa43fe5dp+1, 0x1.46db9f5b6293ep+0},
        {"atan", 0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
        {"atan", -0x1.0000000000000p+0, -0x1.921fb54442d18p-1},
        {"atan", 0x1.0000000000000p-3, 0x1.fd5ba9aac2f6ep-4},
        {"atan", 0x1.000000036f9c0p-3, 0x1.fd5ba9b1871e4p-4},
        {"atan", 0x1.c000000000000p+2, 0x1.6dcc57bb565fdp+0},
        {"atan", 0x1.2a05f20000000p+33, 0x1.921fb543d4de0p+0},
        {"atan", 0x1.b7cdfd9d7bdbbp-34, 0x1.b7cdfd9d7bdbbp-34},
        {"atan", 0x1.043561a882930p+68, 0x1.921fb54442d18p+0},
        {"cos", 0x1.3333333333333p-2, 0x1.e921dd42f09bap-1},
        {"cos", -0x1.6666666666666p-1, 0x1.87996529f9d93p-1},
        {"cos", 0x1.0000000000000p+0, 0x1.14a280fb5068cp-1},
        {"cos", 0x1.4000000000000p+1, -0x1.9a2f7ef858b7dp-1},
        {"cos", 0x1.8cccccccccccdp+2, 0x1.fe3ac4079a9cep-1},
        {"cos", 0x1.9000000000000p+6, 0x1.b981dbf665fdfp-1},
        {"cos", 0x1.4f8b588e368f1p-17, 0x1.ffffffff920c8p-1},
        {"cos", 0x1.91eb851eb851fp-1, 0x1.6a2ecb934b59ap-1},
        {"cos", 0x1.bb367a0f9096cp+0, -0x1.474d4f6b5860ep-3},
        {"cos", 0x1.a6bedfa43fe5dp+1, -0x1.f95ea6c094328p-1},
        {"sin", 0x1.3333333333333p-2, 0x1.2e9cd95baba33p-2},
        {"sin", -0x1.6666666666666p-1, -0x1.49d6e694619b8p-1},
        {"sin", 0x1.0000000000000p+0, 0x1.aed548f090ceep-1},
        {"sin", 0x1.4000000000000p+1, 0x1.326af0dcfcab1p-1},
        {"sin", 0x1.8cccccccccccdp+2, -0x1.54558dbbecd1dp-4},
        {"sin", 0x1.9000000000000p+6, -0x1.03425b78c4db8p-1},
        {"sin", 0x1.4f8b588e368f1p-17, 0x1.4f8b588e1e8a2p-17},
        {"sin", 0x1.91eb851eb851fp-1, 0x1.69e4fd79ac743p-1},
        {"sin", 0x1.bb367a0f9096cp+0, 0x1.f96b51fe9d747p-1},
        {"sin", 0x1.a6bedfa43fe5dp+1, -0x1.4885b9bf8806ap-3},
        {"cos", 0x1.0000000000000p+20, 0x1.e33ada92fe2aep-1},
        {"sin", 0x1.0000000000000p+20, 0x1.526ccb2fc8656p-2},
        {"cos", -0x1.0f0cf064dd592p+73, 0x1.0be2cef01c8f4p-1},
        {"sin", -0x1.0f0cf064dd592p+73, 0x1.b453ab76bf397p-1},
        {"cos", -0x1.73cf257bb4292p+149, 0x1.f49af4c866f29p-1},
        {"sin", -0x1.73cf257bb4292p+149, 0x1.adaaa57a52db6p-3},
        {"cos", -0x1.797d76c89b9b4p+229, -0x1.dbdb9b938291fp-2},
        {"sin", -0x1.797d76c89b9b4p+229, -0x1.c55bbf58c582ap-1},
        {"cos", 0x1.73ab4870403c5p+329, -0x1.8ea6bf3d5fd04p-1},
        {"sin", 0x1.73ab4870403c5p+329, 0x1.4147c86c62546p-1},
        {"cos", 0x1.248174ec36674p+419, -0x1.4f7083bbcfd85p-1},
        {"sin", 0x1.248174ec36674p+419, -0x1.82d023fecfd7dp-1},
        {"cos", -0x1.2f45e679b98d2p+499, 0x1.97ed0d0742bf6p-1},
        {"sin", -0x1.2f45e679b98d2p+499, -0x1.356b60f1c08fcp-1},
        {"cos", -0x1.ff22a26bfdfd2p+599, -0x1.ea822d7ed83fap-1},
        {"sin", -0x1.ff22a26bfdfd2p+599, 0x1.25912aeb81c6ap-2},
        {"cos", 0x1.a13ffe73a58d0p+699, 0x1.136804946da8dp-2},
        {"sin", 0x1.a13ffe73a58d0p+699, 0x1.ed227c30d7f0dp-1},
        {"cos", -0x1.462804d496cdfp+789, -0x1.e5756986d9ca0p-1},
        {"sin", -0x1.462804d496cdfp+789, -0x1.456a84aeacc48p-2},
        {"cos", 0x1.6ac5b262ca1ffp+849, -0x1.14ae72e6ba22fp-61},
        {"sin", 0x1.6ac5b262ca1ffp+849, 0x1.0000000000000p+0},
        {"cos", 0x1.b0caae1ba8b5ep+929, 0x1.d6ed0be649cacp-1},
        {"sin", 0x1.b0caae1ba8b5ep+929, 0x1.91dbff6b69443p-2},
        {"cos", 0x1.7e43c8800759cp+996, -0x1.2699022adc4c1p-1},
        {"sin", 0x1.7e43c8800759cp+996, -0x1.a2c16b010e385p-1},
        {"cos", 0x1.fffffffffffffp+1023, -0x1.fffe62ecfab75p-1},
        {"sin", 0x1.fffffffffffffp+1023, 0x1.452fc98b34e97p-8},
    };
    for (const auto& c : cases) {
        const std::string f = c.function;
        const double got = f == "atan" ? rounded_atan(c.x) : f == "cos" ? rounded_cos(c.x) : rounded_sin(c.x);
        EXPECT_EQ(got, c.want) << f << "(" << std::hexfloat << c.x << ") = " << got << ", want " << c.want;
    }
}

// The quick evaluations against the careful ones over arguments of every
// kind the quick ones take: the careful sum (within some 2^-100 of the true
// value) lies within a quarter of the quick estimate's error bound, and the
// function gives the careful sum's rounding, whichever way it went.
TEST(RoundedTrig, QuickEstimatesKeepWellWithinTheirErrorBounds) {
    using trig_parts::Estimate;
    using trig_parts::Sum;
    enum Function { sin, cos, atan };
    constexpr double half_pi = 0x1.921fb54442d18p+0;
    // u in [-1, 1), n a whole number in [-2^20, 2^20].
    const struct {
        const char* arguments;
        Function function;
        double (*argument)(double u, double n);
    } kinds[] = {
        {"angles within 2 pi", sin, [](double u, double) { return u * 6.2831853; }},
        {"angles within 2 pi", cos, [](double u, double) { return u * 6.2831853; }},
        {"every binade from 2^-27 to 2^10", sin,
         [](double u, double n) { return std::ldexp(u, static_cast<int>(std::fabs(n)) % 38 - 27); }},
        {"every binade from 2^-27 to 2^10", cos,
         [](double u, double n) { return std::ldexp(u, static_cast<int>(std::fabs(n)) % 38 - 27); }},
        // The table's steps are pi/128; halfway between two is where y is largest.
        {"halfway between two steps", cos,
         [](double u, double n) { return (std::fmod(n, 1024.0) + 0.5 + u * 0x1p-30) * (half_pi / 64.0); }},
        {"next to multiples of pi/2", sin, [](double u, double n) { return std::fmod(n, 64.0) * half_pi + u * 0x1p-20; }},
        {"next to multiples of pi/2", cos, [](double u, double n) { return std::fmod(n, 64.0) * half_pi + u * 0x1p-20; }},
        {"slopes of every steepness", atan, [](double u, double) { return std::tan(u * 1.5707963); }},
        {"every binade from 2^-27 to 2^66", atan,
         [](double u, double n) { return std::ldexp(u, static_cast<int>(std::fabs(n)) % 94 - 27); }},
        // The table's steps are i/64, for |x| above 1 of 1/|x|.
        {"halfway between two steps", atan,
         [](double u, double n) { return (std::fmod(n, 64.0) + 0.5 + u * 0x1p-30) / 64.0; }},
        {"halfway between two steps, inverted", atan,
         [](double u, double n) { return 64.0 / (std::fmod(n, 64.0) + 0.5 + u * 0x1p-30); }},
    };
    std::mt19937_64 bits(37);
    for (const auto& kind : kinds) {
        const char* name = kind.function == sin ? "sin" : kind.function == cos ? "cos" : "atan";
        double worst = 0.0;
        for (int i = 0; i < 20000; ++i) {
            const double u = static_cast<double>(bits() >> 11) * 0x1p-52 - 1.0;
            const double n = static_cast<double>(static_cast<std::int64_t>(bits() >> 43) - (1 << 20));
            const double x = kind.argument(u, n);
            const Estimate quick = kind.function == sin   ? trig_parts::quick_sin(x)
                                   : kind.function == cos ? trig_parts::quick_cos(x)
                                                          : trig_parts::quick_atan(x);
            const Sum careful = kind.function == sin   ? trig_parts::careful_sin(x)
                                : kind.function == cos ? trig_parts::careful_cos(x)
                                                       : trig_parts::careful_atan(x);
            const double got = kind.function == sin ? rounded_sin(x) : kind.function == cos ? rounded_cos(x) : rounded_atan(x);
            ASSERT_EQ(got, careful.hi + careful.lo) << name << "(" << std::hexfloat << x << ")";
            if (std::isinf(quick.error)) continue; // tiny, for the careful evaluation alone
            const double off = std::fabs((quick.hi - careful.hi) + (quick.lo - careful.lo)) / quick.error;
            ASSERT_LE(off, 0.25) << name << "(" << std::hexfloat << x << "), " << kind.arguments;
            worst = std::max(worst, off);
        }
        EXPECT_GT(worst, 0.0) << name << ", " << kind.arguments << ": no argument for the quick evaluation";
    }
}

TEST(RoundedTrig, ZerosInfinitiesAndWhatIsNoNumber) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::signbit(rounded_atan(-0.0)) && rounded_atan(-0.0) == 0.0);
    EXPECT_TRUE(std::signbit(rounded_sin(-0.0)) && rounded_sin(-0.0) == 0.0);
    EXPECT_EQ(rounded_cos(-0.0), 1.0);
    EXPECT_EQ(rounded_atan(inf), 0x1.921fb54442d18p+0);
    EXPECT_EQ(rounded_atan(-inf), -0x1.921fb54442d18p+0);
    EXPECT_EQ(rounded_atan(0x1p-40), 0x1p-40);
    EXPECT_EQ(rounded_sin(0x1p-40), 0x1p-40);
    for (const double x : {inf, -inf, nan}) {
        EXPECT_TRUE(std::isnan(rounded_sin(x))) << x;
        EXPECT_TRUE(std::isnan(rounded_cos(x))) << x;
    }
    EXPECT_TRUE(std::isnan(rounded_atan(nan)));
}

} // namespace
} // namespace slingshot
