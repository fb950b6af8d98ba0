// What the page's views beside the picture are handed of a run: the CSV's
// own figures frame by frame, the encounter's ends where the program takes
// them, and a frame's figures when a reader asks for them.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "files/frame_table.hpp"
#include "hosts/web/page_views.hpp"
#include "support/known_figures.hpp"

namespace slingshot {
namespace {

using testing::known_runs;
using testing::KnownRun;

struct Recorded : PageViews::Outlet {
    struct Frame {
        int frame;
        double x, y;
        Energy energy;
    };
    struct End {
        bool out;
        int frame;
        double x, y;
        Velocity seen, m2, m3;
        double most;
    };
    struct Told {
        FrameObservables frame;
        Energy energy;
        int closest;
        double turn, total_without_m2;
    };
    double reach = -1, top = -1, step = -1;
    std::vector<Frame> frames;
    std::vector<End> ends;
    std::vector<Told> told;

    void started(double r, double t, double s) override {
        reach = r;
        top = t;
        step = s;
    }
    void frame(int f, double x, double y, const Energy& e) override { frames.push_back({f, x, y, e}); }
    void encounter_end(bool out, int f, double x, double y, const Velocity& s, const Velocity& m2, const Velocity& m3,
                       double most) override {
        ends.push_back({out, f, x, y, s, m2, m3, most});
    }
    void figures(const FrameObservables& f, const Energy& e, int closest, double turn, double alone) override {
        told.push_back({f, e, closest, turn, alone});
    }
};

// The CSV's rows as the render tool writes them, by frame, their fields as
// text.
std::vector<std::map<std::string, std::string>> csv_rows(const std::string& csv) {
    std::stringstream lines(csv);
    std::string header;
    std::getline(lines, header);
    std::vector<std::string> names;
    std::stringstream fields(header);
    for (std::string name; std::getline(fields, name, ',');) names.push_back(name);
    std::vector<std::map<std::string, std::string>> rows(1);
    for (std::string line; std::getline(lines, line);) {
        std::stringstream values(line);
        std::map<std::string, std::string>& row = rows.emplace_back();
        for (std::size_t c = 0; c < names.size() && std::getline(values, row[names[c]], ',');) ++c;
    }
    return rows;
}

struct Followed {
    Recorded page;
    std::string csv;
    // The figures told at these frames, in order.
    std::vector<int> told_at;
};

Followed follow(const ScenarioChoice& choice, const std::vector<int>& tell_at) {
    Followed f;
    PageViews views(f.page);
    ModelRun run(choice);
    FrameTable table;
    views.start(run.scenario(), run.state());
    std::size_t next = 0;
    while (!run.over()) {
        run.advance();
        table.add(run.last_frame(), run.state());
        views.add(run.last_frame(), run.state());
        if (next < tell_at.size() && tell_at[next] == run.last_frame().frame) {
            views.tell();
            f.told_at.push_back(tell_at[next++]);
        }
    }
    f.csv = table.csv();
    return f;
}

TEST(PageViews, EachFrameIsHandedTheCsvsOwnFigures) {
    for (const KnownRun& known : known_runs) {
        SCOPED_TRACE(testing::scenario_name(known.choice));
        const Followed f = follow(known.choice, {});
        const std::vector<std::map<std::string, std::string>> rows = csv_rows(f.csv);
        ASSERT_EQ(f.page.frames.size(), static_cast<std::size_t>(frames_per_run + 1));
        // The start first, as frame 0: m3 at the escape speed, energy 0.
        EXPECT_EQ(f.page.frames[0].frame, 0);
        EXPECT_NEAR(f.page.frames[0].energy.total, 0.0, 1e-9);
        for (int frame = 1; frame <= frames_per_run; ++frame) {
            const Recorded::Frame& got = f.page.frames[static_cast<std::size_t>(frame)];
            const std::map<std::string, std::string>& row = rows[static_cast<std::size_t>(frame)];
            ASSERT_EQ(got.frame, frame);
            // The CSV gives the program's doubles back exactly.
            ASSERT_EQ(got.energy.kinetic, std::stod(row.at("kinetic3")));
            ASSERT_EQ(got.energy.potential, std::stod(row.at("potential3")));
            ASSERT_EQ(got.energy.total, std::stod(row.at("energy3")));
            ASSERT_NEAR(got.x, std::stod(row.at("x3")) - std::stod(row.at("x2")), 1e-12);
            ASSERT_NEAR(got.y, std::stod(row.at("y3")) - std::stod(row.at("y2")), 1e-12);
        }
        // The encounter's ends where the program takes them, coming in first.
        ASSERT_EQ(f.page.ends.size(), 2u);
        EXPECT_FALSE(f.page.ends[0].out);
        EXPECT_TRUE(f.page.ends[1].out);
        EXPECT_NEAR(f.page.ends[0].seen.speed, known.seen_in, 0.005);
        EXPECT_NEAR(f.page.ends[1].seen.speed, known.seen_out, 0.005);
        for (const Recorded::End& end : f.page.ends) {
            const int frame = end.out ? known.out_frame : known.in_frame;
            EXPECT_EQ(end.frame, frame);
            const std::map<std::string, std::string>& row = rows[static_cast<std::size_t>(frame)];
            EXPECT_EQ(end.seen.speed, std::stod(row.at("speed3_from_m2")));
            EXPECT_EQ(end.m3.speed, std::stod(row.at("speed3")));
            EXPECT_NEAR(end.m2.vx + end.seen.vx, end.m3.vx, 1e-12);
            EXPECT_NEAR(end.m2.vy + end.seen.vy, end.m3.vy, 1e-12);
            EXPECT_NEAR(std::hypot(end.x, end.y), f.page.reach, 0.12);
            EXPECT_EQ(end.most, std::max({end.seen.speed, end.m2.speed, end.m3.speed}));
        }
        EXPECT_NEAR(f.page.reach, 6.31, 0.005);
        EXPECT_EQ(f.page.top, 1500.0);
        EXPECT_EQ(f.page.step, 500.0);
    }
}

TEST(PageViews, AFramesFiguresAreTheCsvsWithTheTurnOncePastAndTheRunWithoutM2AtTheEnd) {
    const KnownRun& known = known_runs[0];
    const Followed f = follow(known.choice, {100, 258, 400, frames_per_run});
    const std::vector<std::map<std::string, std::string>> rows = csv_rows(f.csv);
    ASSERT_EQ(f.page.told.size(), 4u);
    for (std::size_t i = 0; i < f.told_at.size(); ++i) {
        const int frame = f.told_at[i];
        SCOPED_TRACE(frame);
        const std::map<std::string, std::string>& row = rows[static_cast<std::size_t>(frame)];
        const Recorded::Told& told = f.page.told[i];
        EXPECT_EQ(told.frame.frame, frame);
        EXPECT_EQ(told.frame.speed3, std::stod(row.at("speed3")));
        EXPECT_EQ(told.frame.speed2, std::stod(row.at("speed2")));
        EXPECT_EQ(told.frame.d23, std::stod(row.at("d23")));
        EXPECT_EQ(told.frame.radial3 / told.frame.escape3, std::stod(row.at("escape_fraction")));
        EXPECT_EQ(told.energy.kinetic, std::stod(row.at("kinetic3")));
        EXPECT_EQ(told.energy.total, std::stod(row.at("energy3")));
    }
    // The turn only once m3 has left m2's reach (frame 315), as the
    // encounter's own; the run without m2 only at the end.
    EXPECT_TRUE(std::isnan(f.page.told[0].turn));
    EXPECT_TRUE(std::isnan(f.page.told[1].turn));
    EXPECT_NEAR(f.page.told[2].turn, -9.99, 0.005);
    EXPECT_EQ(f.page.told[3].turn, f.page.told[2].turn);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(f.page.told[i].total_without_m2));
    EXPECT_EQ(f.page.told[3].total_without_m2,
              m3_energy(run_without_m2(make_scenario(known.choice)).state()).total);
    // The closest approach so far: still coming at frame 100, then 258.
    std::vector<int> closest;
    for (const Recorded::Told& told : f.page.told) closest.push_back(told.closest);
    EXPECT_EQ(closest, (std::vector<int>{100, known.closest_frame, known.closest_frame, known.closest_frame}));
}

TEST(PageViews, SpeedDownTurnsCounterClockwiseAndAnEncounterNeverEndedStaysComingIn) {
    const Followed down = follow(known_runs[4].choice, {frames_per_run});
    EXPECT_NEAR(down.page.told[0].turn, 8.04, 0.005);

    // m3 launched at rest falls back to m1 and never meets m2.
    ScenarioChoice at_rest;
    at_rest.explored.launch_speed = 0.0;
    const Followed fallen = follow(at_rest, {frames_per_run});
    EXPECT_TRUE(fallen.page.ends.empty());
    EXPECT_TRUE(std::isnan(fallen.page.told[0].turn));

    // Without m2 there is no reach and nothing without m2 to compare with.
    ScenarioChoice alone;
    alone.explored.m2_mass = 0.0;
    const Followed without = follow(alone, {frames_per_run});
    EXPECT_EQ(without.page.reach, 0.0);
    EXPECT_TRUE(std::isnan(without.page.told[0].total_without_m2));
}

TEST(PageViews, TheEnergyAxisReachesTheStartsLargerEnergyInAtMostThreeRoundSteps) {
    const struct {
        double kinetic, potential;
        double top, step;
    } cases[] = {
        {1333.33, -1333.33, 1500, 500}, // the answers' runs
        {12000, -1333.33, 15000, 5000}, // launched at three times the escape speed
        {0, -1333.33, 1500, 500},       // at rest
        {1500, -1500, 1500, 500},       // exactly three steps
        {1500.001, 0, 2000, 1000},
        {6, 0, 6, 2},
        {7, 0, 10, 5},
        {0.5, -0.25, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kinetic);
        const EnergyAxis axis = energy_axis({c.kinetic, c.potential, c.kinetic + c.potential});
        EXPECT_EQ(axis.top, c.top);
        EXPECT_EQ(axis.step, c.step);
    }
}

} // namespace
} // namespace slingshot
