// Runs started beyond the four answers: the report against the model's
// equations worked out here afresh, values equal to the answers' against
// today's runs, the values refused, and the ranges that keep every figure a
// number.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "display/number_format.hpp"
#include "explore/start_values.hpp"
#include "physics/model.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::HeadlessProgram;
using testing::known_runs;
using testing::KnownRun;

// The model's equations as they are stated, from the stated start: m2 on its
// circle of radius 100 round m1 at (200, 100) at angle theta (degrees),
// moving clockwise at sqrt(M1 / 100); m3 at (200, 175) moving straight up
// at `launch` times sqrt(2 M1 / 75); 12,500 substeps of dt = float(0.002) /
// 20, each taking every pull from the positions at its start.
struct Independent {
    double v3_start, v3_end, v3_escape;
};

Independent independent_run(double theta, double launch, double m2_mass, double m3_mass) {
    const double m1 = 100000.0, pi = 3.141592653589, dt = 0.0020000000949949026 / 20.0;
    const double v2 = -std::sqrt(m1 / 100.0);
    double x2 = std::cos((theta * pi) / 180.0) * 100.0 + 200.0;
    double y2 = std::sin((theta * pi) / 180.0) * 100.0 + 100.0;
    double vx2 = std::cos((theta * pi + 282.74333882301) / 180.0) * v2;
    double vy2 = std::sin((theta * pi + 282.74333882301) / 180.0) * v2;
    double x3 = 200.0, y3 = 175.0, vx3 = 0.0, vy3 = launch * std::sqrt(2.0 * m1 / 75.0);
    const double v3_start = std::fabs(vy3);
    // (dx, dy) / r^3 for a separation (dx, dy).
    const auto pull = [](double dx, double dy, double& ax, double& ay) {
        const double r2 = dx * dx + dy * dy;
        const double r = std::sqrt(r2);
        ax = dx / (r2 * r);
        ay = dy / (r2 * r);
    };
    for (int substep = 0; substep < 625 * 20; ++substep) {
        double ax, ay;
        pull(200.0 - x2, 100.0 - y2, ax, ay);
        vx2 = ax * m1 * dt + vx2;
        vy2 = ay * m1 * dt + vy2;
        pull(200.0 - x3, 100.0 - y3, ax, ay);
        vx3 = ax * m1 * dt + vx3;
        vy3 = ay * m1 * dt + vy3;
        pull(x2 - x3, y2 - y3, ax, ay);
        vx2 = vx2 - ax * m3_mass * dt;
        vy2 = vy2 - ay * m3_mass * dt;
        vx3 = ax * m2_mass * dt + vx3;
        vy3 = ay * m2_mass * dt + vy3;
        x2 = vx2 * dt + x2;
        y2 = vy2 * dt + y2;
        x3 = vx3 * dt + x3;
        y3 = vy3 * dt + y3;
    }
    const double dx = 200.0 - x3, dy = 100.0 - y3;
    return {v3_start, std::sqrt(vx3 * vx3 + vy3 * vy3), std::sqrt(2.0 * m1 / std::sqrt(dx * dx + dy * dy))};
}

// The whole program on its four answers and the values explored, to the
// report: the screen as it then stands, and as it stood once the run's
// header was drawn.
struct Screens {
    Screen header, report;
};
Screens program_screens(const RunOptions& answers, const StartValues& explored) {
    HeadlessProgram p;
    p.explored = explored;
    testing::answer(p.host, answers);
    p.host.type(" ");
    Screens seen;
    p.progress.listener = [&](CycleEvent event, const CycleProgress&) {
        if (event == CycleEvent::run_start) seen.header = p.console.screen();
    };
    bool reported = false;
    p.host.on_input = [&](HeadlessHost& host) {
        if (!reported && p.progress.stage == Stage::end_wait) {
            reported = true;
            seen.report = p.console.screen();
            host.close_window();
        }
    };
    p.run();
    return seen;
}

Screen program_report(const RunOptions& answers, const StartValues& explored) {
    return program_screens(answers, explored).report;
}

// A line as the screen shows it from its first column, as long as `want`:
// the graphs may cross the rest of the row.
std::string shown(const Screen& screen, int row, const std::string& want) {
    return testing::row_text(screen, row, 1, static_cast<int>(want.size()));
}

std::string line(const char* label, double value) {
    char text[400];
    std::snprintf(text, sizeof text, "%s%7.2f", label, value);
    return text;
}

TEST(ExploredStart, TheReportGivesWhatTheStatedStartLeadsTo) {
    struct Case {
        const char* what;
        RunOptions answers;
        StartValues explored;
        // The start angle the answers or the value give, as the program
        // takes it: single-precision values widened.
        double theta;
    };
    const RunOptions up = testing::scenario_options(false, false, false, false);
    const RunOptions down_large_heavy = testing::scenario_options(true, true, true, false);
    const RunOptions large = testing::scenario_options(false, true, false, false);
    const Case cases[] = {
        {"angle 98.6", up, {98.6, {}, {}, {}}, 98.59999847412109},
        {"angle 100.2", up, {100.2, {}, {}, {}}, 100.19999694824219},
        {"angle 99.47: m3 flung away", up, {99.47, {}, {}, {}}, 99.47000122070312},
        {"angle 0: no encounter", up, {0.0, {}, {}, {}}, 0.0},
        {"angle 271.3 with the speed-down answers", down_large_heavy, {271.3, {}, {}, {}}, 271.29998779296875},
        {"launch 1.02", up, {{}, 1.02, {}, {}}, 99.19999694824219},
        {"launch 0.5: m3 falls back short of m2", up, {{}, 0.5, {}, {}}, 99.19999694824219},
        {"launch 0: from rest", up, {{}, 0.0, {}, {}}, 99.19999694824219},
        {"launch 3", large, {{}, 3.0, {}, {}}, 99.39999695122242},
        {"m2's mass 0", up, {{}, {}, 0.0, {}}, 99.19999694824219},
        {"m2's mass 250", up, {{}, {}, 250.0, {}}, 99.19999694824219},
        {"m2's mass 1000", down_large_heavy, {{}, {}, 1000.0, {}}, 99.60000304877758},
        {"m3's mass 7.5 over the answer's 20", down_large_heavy, {{}, {}, {}, 7.5}, 99.60000304877758},
        {"m3's mass 1000", up, {{}, {}, {}, 1000.0}, 99.19999694824219},
        {"all four", large, {99.3, 1.1, 50.0, 7.5}, 99.30000305175781},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const double launch = c.explored.launch_speed.value_or(1.0);
        const double m2 = c.explored.m2_mass.value_or(100.0);
        const double m3 = c.explored.m3_mass.value_or(c.answers.heavy_m3 ? 20.0 : 0.0);
        const Independent want = independent_run(c.theta, launch, m2, m3);
        const Screens screens = program_screens(c.answers, c.explored);
        for (const auto& [row, text] : {std::pair{2, line("v3 str    ", want.v3_start)},
                                        std::pair{3, line("v3 end    ", want.v3_end)},
                                        std::pair{4, line("v3 escape ", want.v3_escape)},
                                        std::pair{5, line("start angle m2 ", c.theta)}}) {
            EXPECT_EQ(shown(screens.report, row, text), text);
        }
        // The header's mass is the run's.
        const std::string header = testing::row_text(screens.header, 1);
        const auto mass = header.find("Mass m3 =");
        ASSERT_NE(mass, std::string::npos) << header;
        EXPECT_EQ(header.substr(mass, 9 + number_text(m3).size()), "Mass m3 =" + number_text(m3));
    }
}

// Each value the answers would set anyway, given as a value: the same run
// to the last bit and the last pixel.
TEST(ExploredStart, ValuesEqualToTheAnswersGiveTodaysRun) {
    for (const KnownRun& known : known_runs) {
        SCOPED_TRACE(testing::scenario_name(known.choice));
        RunOptions answers = testing::scenario_options(known.choice.speed_down, known.choice.large_scale,
                                                      known.choice.heavy_m3);
        StartValues same;
        same.m2_angle = known.start_angle; // 99.2, 99.4, 99.6 or 99.8
        same.launch_speed = 1.0;
        same.m2_mass = 100.0;
        same.m3_mass = known.choice.heavy_m3 ? 20.0 : 0.0;

        RunOptions explored = answers;
        explored.explored = same;
        const testing::ModelTrace plain = testing::model_trace(answers), given = testing::model_trace(explored);
        ASSERT_EQ(given.states.size(), plain.states.size());
        for (std::size_t f = 0; f < plain.states.size(); ++f) {
            ASSERT_EQ(std::memcmp(&given.states[f], &plain.states[f], sizeof(BodyState)), 0) << "frame " << f;
        }
        EXPECT_EQ(std::memcmp(&given.scenario, &plain.scenario, sizeof(Scenario)), 0);

        std::string where;
        EXPECT_TRUE(testing::same_screen(program_report(answers, same), program_report(answers, {}),
                                         "explored-as-answers-" + testing::scenario_name(known.choice), &where))
            << where;
    }
    // Angles as the program takes its own.
    struct Angle {
        double given, taken;
    };
    const Angle angles[] = {
        {99.2, 99.19999694824219},  {99.8, 99.80000305175781}, {99.4, 99.39999695122242},
        {99.6, 99.60000304877758},  {99.400001, 99.39999695122242}, {99.40001, 99.40000915527344},
        {99.39999695122242, 99.39999695122242}, {98.6, 98.59999847412109}, {0.1, 0.10000000149011612},
    };
    for (const Angle& a : angles) EXPECT_EQ(taken_start_angle(a.given), a.taken) << a.given;
}

TEST(StartValues, TakenAsDecimalNumbersWithinTheirRanges) {
    struct Case {
        StartValue which;
        const char* text;
        double want;
    };
    const Case taken[] = {
        {StartValue::m2_angle, "98.6", 98.6},     {StartValue::m2_angle, "0", 0.0},
        {StartValue::m2_angle, "360", 360.0},     {StartValue::m2_angle, "-0", 0.0},
        {StartValue::m2_angle, "+99.2", 99.2},    {StartValue::m2_angle, "1e2", 100.0},
        {StartValue::launch_speed, ".5", 0.5},    {StartValue::launch_speed, "3.", 3.0},
        {StartValue::launch_speed, "1.02", 1.02}, {StartValue::m2_mass, "1000", 1000.0},
        {StartValue::m2_mass, "2.5E+2", 250.0},   {StartValue::m3_mass, "0.000", 0.0},
    };
    for (const Case& c : taken) {
        const TakenValue got = take_start_value(c.which, c.text);
        ASSERT_TRUE(got.value) << c.text << ": " << got.error;
        EXPECT_EQ(*got.value, c.want) << c.text;
        EXPECT_FALSE(std::signbit(*got.value)) << c.text;
        EXPECT_EQ(got.error, "");
    }
}

// The program reads numbers itself, the same way on every host (the page's
// too): as the C library's strtod reads them, the double nearest, for every
// number of up to 15 significant digits.
TEST(StartValues, NumbersAreReadAsTheNearestDouble) {
    std::vector<std::string> texts = {"0", "1", "98.6", "99.2", "0.1", "0.30000000000000004", "1e2", "1E-3",
                                      "123456789012345", "0.000000000000000000001234", "7e22", "9.999e-23",
                                      "00012.5000", "-3.25", "+4", ".5", "5.", "1000e-3"};
    std::uint64_t seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        const int digits = 1 + static_cast<int>((seed >> 33) % 15), point = static_cast<int>((seed >> 40) % (digits + 1));
        std::string text;
        std::uint64_t d = seed;
        for (int i = 0; i < digits; ++i, d /= 10) {
            if (i == point) text += '.';
            text += static_cast<char>('0' + d % 10);
        }
        texts.push_back(text);
    }
    for (const std::string& t : texts) {
        const std::optional<double> got = decimal_value(t);
        ASSERT_TRUE(got) << t;
        EXPECT_EQ(*got, std::strtod(t.c_str(), nullptr) + 0.0) << t;
    }
    for (const char* t : {"1e309", "1e400", "", "-", "e5", "1e+", "0x1p3", "inf", "nan", "1..2", "1.2.3"}) {
        EXPECT_FALSE(decimal_value(t)) << t;
    }
    EXPECT_EQ(decimal_value("1e-400"), 0.0);
}

TEST(StartValues, RefusedWithTheValuesNameAndRange) {
    struct Case {
        StartValue which;
        const char* text;
    };
    const Case refused[] = {
        {StartValue::m2_angle, ""},          {StartValue::m2_angle, "abc"},
        {StartValue::m2_angle, "nan"},       {StartValue::m2_angle, "NaN"},
        {StartValue::m2_angle, "inf"},       {StartValue::m2_angle, "-infinity"},
        {StartValue::m2_angle, "360.0001"},  {StartValue::m2_angle, "-1"},
        {StartValue::m2_angle, "1e400"},     {StartValue::m2_angle, "0x10"},
        {StartValue::m2_angle, " 99"},       {StartValue::m2_angle, "99 "},
        {StartValue::m2_angle, "99,5"},      {StartValue::m2_angle, "99.2deg"},
        {StartValue::m2_angle, "."},         {StartValue::m2_angle, "1e"},
        {StartValue::m2_angle, "--5"},       {StartValue::launch_speed, "3.0000001"},
        {StartValue::launch_speed, "-0.1"},  {StartValue::m2_mass, "1000.5"},
        {StartValue::m2_mass, "-1e-300"},    {StartValue::m3_mass, "1e3x"},
        {StartValue::m3_mass, "twenty"},
    };
    for (const Case& c : refused) {
        const TakenValue got = take_start_value(c.which, c.text);
        EXPECT_FALSE(got.value) << "'" << c.text << "'";
        EXPECT_EQ(got.error, refusal(c.which, c.text));
    }
    // A NUL inside the text is not the end of it.
    EXPECT_FALSE(take_start_value(StartValue::m3_mass, std::string_view("5\0x", 3)).value);

    EXPECT_EQ(refusal(StartValue::m2_angle, "abc"),
              "m2-angle must be a number from 0 to 360 (m2's start angle in degrees), not 'abc'");
    EXPECT_EQ(refusal(StartValue::launch_speed, ""),
              "launch-speed must be a number from 0 to 3 (m3's launch speed as a multiple of the escape speed), "
              "not empty");
    EXPECT_EQ(refusal(StartValue::m2_mass, "-1"), "m2-mass must be a number from 0 to 1000 (m2's mass), not '-1'");
    EXPECT_EQ(refusal(StartValue::m3_mass, "nan"), "m3-mass must be a number from 0 to 1000 (m3's mass), not 'nan'");
    for (const StartValue v : every_start_value) EXPECT_EQ(start_value_named(info(v).name), v);
    EXPECT_FALSE(start_value_named("m2_angle"));
}

// Whether every figure of every frame of a run, and its report, is a
// number; and the report's lines still fit the screen's row.
bool stays_finite(const ScenarioChoice& choice, std::string& what) {
    ModelRun run(choice);
    while (!run.over()) {
        const FrameObservables& f = run.advance();
        for (const double v : {f.speed2, f.speed3, f.d23, f.d13, f.radial3, f.escape3, f.radial3 / f.escape3}) {
            if (!std::isfinite(v)) {
                what = "frame " + std::to_string(f.frame);
                return false;
            }
        }
    }
    const RunFigures r = run.figures();
    for (const double v : {r.v3_start, r.v3_end, r.v3_escape, r.start_angle}) {
        if (!std::isfinite(v) || using_text("start angle m2 ####.##", v).size() > text_columns) {
            what = "the report";
            return false;
        }
    }
    return true;
}

TEST(StartValues, EveryFigureStaysANumberOverTheRanges) {
    // Each value near both ends of its range, with the others as the
    // answers leave them and at their own ends; and the angles of the
    // closest passes, where m3 can be caught by m2 and flung at m1.
    std::vector<StartValues> others = {{}, {{}, 0.0, 1000.0, 1000.0}, {{}, 3.0, 1000.0, 0.0}, {{}, 1.0, 1000.0, 1000.0}};
    int runs = 0;
    for (const StartValue which : every_start_value) {
        const StartValueInfo& v = info(which);
        const double step = (v.most - v.least) / 20000.0;
        for (const StartValues& base : others) {
            for (int i = 0; i <= 40; ++i) {
                for (const double value : {v.least + i * step, v.most - i * step}) {
                    ScenarioChoice c;
                    c.explored = base;
                    value_of(c.explored, which) = value;
                    std::string what;
                    ++runs;
                    EXPECT_TRUE(stays_finite(c, what)) << v.name << " " << value << ": " << what;
                }
            }
        }
    }
    for (const StartValues& base : {StartValues{}, StartValues{{}, {}, 1000.0, 1000.0}, StartValues{{}, 1.3, 1000.0, 20.0}}) {
        for (double angle = 99.40; angle <= 99.56; angle += 0.0002) {
            ScenarioChoice c;
            c.explored = base;
            c.explored.m2_angle = angle;
            std::string what;
            ++runs;
            EXPECT_TRUE(stays_finite(c, what)) << "m2-angle " << angle << ": " << what;
        }
    }
    EXPECT_GT(runs, 3000);
}

TEST(StartValues, SaidInWordsAndNames) {
    const StartValues all{98.6, 1.02, 200.0, 0.30000000000000004};
    EXPECT_EQ(explored_words(all), "m2's start angle 98.60 degrees, m3's launch speed 1.02 times the escape speed, "
                                   "m2's mass 200, m3's mass 0.30000000000000004");
    EXPECT_EQ(explored_names(all), "m2-angle launch-speed m2-mass m3-mass");
    EXPECT_EQ(explored_words({}), "");
    EXPECT_EQ(explored_names({{}, {}, {}, 5.0}), "m3-mass");
    EXPECT_EQ(shortest_number(1000.0), "1000");
    EXPECT_EQ(shortest_number(0.0001), "0.0001");
}

} // namespace
} // namespace slingshot
