// A sweep of one start value: its range as given, its rows against single
// runs of the same values, and its plot's marks against its rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "explore/sweep.hpp"
#include "explore/sweep_plot.hpp"

namespace slingshot {
namespace {

// Parses a range the test expects to be valid. The check is not fatal: a refused text fails the
// test with the parser's own message, and value_or then hands back a default range, so the empty
// optional is never dereferenced and the calling test runs on.
SweepRange range_of(const char* text) {
    const SweepParse parsed = parse_sweep(text);
    EXPECT_TRUE(parsed.range) << text << ": " << parsed.error;
    return parsed.range.value_or(SweepRange{});
}

TEST(Sweep, TakesItsRangeAsTheDecimalsGiven) {
    struct Case {
        const char* text;
        int runs;
        const char* first;
        const char* last;
    };
    // The texts carry as many decimals as the most precise of the three numbers: 98.6 with a step
    // of 0.01 reads "98.60", and 5e-2 counts as two decimals. A TO that the steps do not hit is
    // left out: 0:1:0.3 gives 0.0, 0.3, 0.6 and 0.9, as 1.2 would be past it. The last case makes
    // 360 / 0.036 + 1 = 10001 runs, the most a sweep may have.
    const Case cases[] = {
        {"m2-angle=98.6:100.2:0.01", 161, "98.60", "100.20"},
        {"launch-speed=0:3:0.5", 7, "0.0", "3.0"},
        {"m2-mass=0:1000:250", 5, "0", "1000"},
        {"m3-mass=0:1:0.3", 4, "0.0", "0.9"},
        {"m2-angle=99.2:99.2:0.1", 1, "99.2", "99.2"},
        {"m2-angle=99:99.5:5e-2", 11, "99.00", "99.50"},
        {"m2-angle=0:360:0.036", 10001, "0.000", "360.000"},
    };
    for (const Case& c : cases) {
        const SweepRange r = range_of(c.text);
        EXPECT_EQ(r.runs(), c.runs) << c.text;
        EXPECT_EQ(r.text(0), c.first) << c.text;
        EXPECT_EQ(r.text(r.runs() - 1), c.last) << c.text;
    }
    // Each value is the double its text is read as, not the sum of steps.
    const SweepRange r = range_of("m2-angle=98.6:100.2:0.01");
    // Exact equality is meant here: a value typed on its own must start the very same run as the
    // sweep's value of that text.
    for (int k = 0; k < r.runs(); ++k) {
        ASSERT_EQ(r.value(k), take_start_value(StartValue::m2_angle, r.text(k)).value) << r.text(k);
    }
    EXPECT_EQ(r.value(1), 98.61);
    // Shows that the next check can tell the two ways apart: in doubles 98.6 + 0.01 * 7 is not
    // 98.67, so a range that worked its values out by adding steps would fail at k = 7.
    EXPECT_NE(98.6 + 0.01 * 7, 98.67);
    EXPECT_EQ(r.value(7), 98.67);
}

TEST(Sweep, RefusesWhatIsNoRangeOfAValue) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The messages are compared whole, so rewording one means changing it here too. Where a text
    // breaks two rules, the case also fixes which is reported: 0:1:1e-13 would make far more than
    // 10001 runs, yet the complaint is about its 13 decimals. The count in the message includes
    // both ends: 360 / 0.01 + 1 = 36001.
    const Case cases[] = {
        {"m2-angle", "a sweep is NAME=FROM:TO:STEP, not 'm2-angle'"},
        {"m2-angle=1:2", "a sweep is NAME=FROM:TO:STEP, not 'm2-angle=1:2'"},
        {"m2-angle=1:2:3:4", "a sweep is NAME=FROM:TO:STEP, not 'm2-angle=1:2:3:4'"},
        {"m2_angle=1:2:1", "cannot sweep 'm2_angle': NAME is m2-angle, launch-speed, m2-mass or m3-mass"},
        {"=1:2:1", "cannot sweep '': NAME is m2-angle, launch-speed, m2-mass or m3-mass"},
        {"m2-angle=a:2:1",
         "the sweep's FROM: m2-angle must be a number from 0 to 360 (m2's start angle in degrees), not 'a'"},
        {"launch-speed=0:3.5:0.5",
         "the sweep's TO: launch-speed must be a number from 0 to 3 (m3's launch speed as a multiple of the escape "
         "speed), not '3.5'"},
        {"m2-mass=0:10:0", "the sweep's STEP must be a number above 0, not '0'"},
        {"m2-mass=0:10:-1", "the sweep's STEP must be a number above 0, not '-1'"},
        {"m2-mass=0:10:nan", "the sweep's STEP must be a number above 0, not 'nan'"},
        {"m2-mass=0:10:", "the sweep's STEP must be a number above 0, not ''"},
        {"m2-mass=10:0:1", "the sweep's FROM, 10, is above its TO, 0"},
        {"m2-angle=0:360:0.01", "the sweep would make 36001 runs; at most 10001 are made (a larger STEP makes fewer)"},
        {"m2-angle=0:1:1e-13", "the sweep's numbers have more than 12 decimals"},
    };
    for (const Case& c : cases) {
        const SweepParse parsed = parse_sweep(c.text);
        EXPECT_FALSE(parsed.range) << c.text;
        EXPECT_EQ(parsed.error, c.error) << c.text;
    }
}

// Each row is the run its value starts on its own, from the same answers
// and other values: the same four figures to the last bit, and the closest
// approach over the whole run (the first frame of the least distance).
TEST(Sweep, EachRowIsTheSingleRunOfItsValue) {
    struct Case {
        const char* range;
        ScenarioChoice base;
    };
    // The bases differ in their answers, and two of them also set a start value other than the
    // swept one, so a sweep that dropped the base's answers or its other values would give
    // different rows.
    const Case cases[] = {
        {"m2-angle=99.40:99.56:0.01", {}},
        {"launch-speed=0.8:1.2:0.05", {true, true, false, {{}, {}, 250.0, {}}}},
        {"m2-mass=0:1000:125", {false, true, true, {}}},
        {"m3-mass=0:400:50", {false, false, false, {99.45, {}, {}, {}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        const SweepRange range = range_of(c.range);
        int told = 0;
        // The callback must come once a run with the number done so far, 1, 2, 3 and so on; told
        // keeps the expected number, and its total is checked against the runs below.
        const std::vector<SweepRow> rows = run_sweep(c.base, range, [&](int done) { EXPECT_EQ(done, ++told); });
        // Fatal, because the loop below indexes rows by the run's number.
        ASSERT_EQ(static_cast<int>(rows.size()), range.runs());
        EXPECT_EQ(told, range.runs());
        for (int k = 0; k < range.runs(); ++k) {
            ScenarioChoice single = c.base;
            // Puts the swept value into the single run's choice by reading the same text a user
            // would type, leaving the base's other explored values as they are.
            value_of(single.explored, range.which) = take_start_value(range.which, range.text(k)).value;
            ModelRun run(single);
            // Starting from infinity lets the first frame with a finite distance set the least.
            double least = std::numeric_limits<double>::infinity();
            int frame = 0;
            while (!run.over()) {
                const FrameObservables& f = run.advance();
                // The strict comparison keeps the earliest frame when a later one is equally
                // close, which is the frame the row must name.
                if (f.d23 < least) {
                    least = f.d23;
                    frame = f.frame;
                }
            }
            const SweepRow& row = rows[static_cast<std::size_t>(k)];
            EXPECT_EQ(row.text, range.text(k));
            // The figures are compared with EXPECT_EQ rather than a tolerance: the sweep must do
            // the same arithmetic as a single run, so a difference in the last bit is a failure.
            EXPECT_EQ(row.figures.v3_start, run.figures().v3_start) << row.text;
            EXPECT_EQ(row.figures.v3_end, run.figures().v3_end) << row.text;
            EXPECT_EQ(row.figures.v3_escape, run.figures().v3_escape) << row.text;
            EXPECT_EQ(row.figures.start_angle, run.figures().start_angle) << row.text;
            EXPECT_EQ(row.closest_frame, frame) << row.text;
            EXPECT_EQ(row.closest_distance, least) << row.text;
        }
    }
}

TEST(Sweep, TheTableHasARowARunAndReadsBackTheSameFigures) {
    const SweepRange range = range_of("m2-angle=99.46:99.50:0.02");
    const std::vector<SweepRow> rows = run_sweep({}, range);
    const std::string csv = sweep_csv(range, rows);
    std::vector<std::string> lines;
    // Splits the table at its newlines. The newline closing the last row brings `at` to
    // csv.size(), so no empty line is added after it.
    for (std::size_t at = 0, end; at < csv.size(); at = end + 1) {
        end = csv.find('\n', at);
        lines.push_back(csv.substr(at, end - at));
    }
    // The header and three rows, for 99.46, 99.48 and 99.50.
    ASSERT_EQ(lines.size(), 4u) << csv;
    EXPECT_EQ(lines[0], "m2-angle,v3 str,v3 end,v3 escape,closest frame,closest distance,m3");
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const std::string& line = lines[k + 1];
        std::vector<std::string> cells;
        // The last cell has no comma after it, so min ends it at the line's end. The loop runs
        // while at <= line.size() so that an empty last cell would still be counted.
        for (std::size_t at = 0, end; at <= line.size(); at = end + 1) {
            end = std::min(line.find(',', at), line.size());
            cells.push_back(line.substr(at, end - at));
        }
        ASSERT_EQ(cells.size(), 7u) << line;
        EXPECT_EQ(cells[0], rows[k].text);
        // Reading the cell back must give the identical double, so the table has to write enough
        // digits for that; rounding the figures for looks would break this.
        EXPECT_EQ(std::stod(cells[2]), rows[k].figures.v3_end) << line;
        EXPECT_EQ(std::stod(cells[3]), rows[k].figures.v3_escape) << line;
        EXPECT_EQ(std::stoi(cells[4]), rows[k].closest_frame) << line;
        EXPECT_EQ(std::stod(cells[5]), rows[k].closest_distance) << line;
        EXPECT_EQ(cells[6], verdict_value(rows[k].figures)) << line;
    }
}

// Every change of verdict is marked half way between the two runs, and
// nothing else is: in the plot's layout, its SVG and its pixels.
TEST(SweepPlot, MarksEachChangeOfVerdictBetweenItsRuns) {
    // The ranges run from coarse to fine: 99.44 to 99.50 in steps of 0.0005 makes 121 runs, and
    // the last makes a single run, which has no neighbour and so no change to mark.
    for (const char* text : {"m2-angle=98.6:100.2:0.01", "m2-angle=99.44:99.50:0.0005", "launch-speed=0:3:0.05",
                             "m2-mass=0:1000:100", "m2-angle=99.2:99.2:1"}) {
        SCOPED_TRACE(text);
        const SweepRange range = range_of(text);
        const std::vector<SweepRow> rows = run_sweep({}, range);
        const std::vector<int> changes = verdict_changes(rows);
        // An entry k in changes means that run k ends differently from run k - 1. The count must
        // be exactly 1 or 0, so a change listed twice fails as well as a missing one.
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const bool changed = escapes(rows[k].figures) != escapes(rows[k - 1].figures);
            EXPECT_EQ(std::count(changes.begin(), changes.end(), static_cast<int>(k)), changed ? 1 : 0);
        }
        const SweepPlot plot = plot_sweep(range, rows, "the answers");
        ASSERT_EQ(plot.change_x.size(), changes.size());
        for (std::size_t i = 0; i < changes.size(); ++i) {
            // Entry i of change_x belongs to entry i of changes, so the mark must lie between the
            // runs changes[i] - 1 and changes[i].
            const double before = plot.x_of(rows[changes[i] - 1].value), after = plot.x_of(rows[changes[i]].value);
            EXPECT_GT(plot.change_x[i], before);
            EXPECT_LT(plot.change_x[i], after);
            EXPECT_NEAR(plot.change_x[i], (before + after) / 2, 1e-9);
        }

        // The shading of the runs where m3 falls back ends at the changes,
        // or at the plot's own edges.
        std::vector<double> edges;
        for (const SweepPlot::Shape& s : plot.shapes) {
            // Keeps only the boxes in the falling-back ink that start at the top of the plot's
            // area, and takes both sides of each as an edge.
            if (s.kind != SweepPlot::Kind::box || s.ink != PlotInk::falls_back || s.y1 != plot.top) continue;
            edges.push_back(s.x1);
            edges.push_back(s.x2);
        }
        // Checked both ways: here each change must have a shading edge, and in the next loop each
        // edge must be a change or a border of the plot. Either check alone would let missing or
        // surplus shading through.
        for (const double x : plot.change_x) {
            EXPECT_TRUE(std::any_of(edges.begin(), edges.end(), [&](double e) { return std::fabs(e - x) < 1e-9; }))
                << "no shading ends at the change at " << x;
        }
        for (const double e : edges) {
            const bool at_change = std::any_of(plot.change_x.begin(), plot.change_x.end(),
                                               [&](double x) { return std::fabs(e - x) < 1e-9; });
            EXPECT_TRUE(at_change || e == plot.left || e == plot.right) << "shading ends at " << e;
        }

        // The SVG: a dashed line a change, and one more in the key.
        const std::string svg = plot_svg(plot);
        std::size_t dashed = 0;
        for (auto at = svg.find("stroke-dasharray"); at != std::string::npos; at = svg.find("stroke-dasharray", at + 1)) {
            ++dashed;
        }
        EXPECT_EQ(dashed, changes.size() + 1);
        // Both sides are truth values: a summary without '&' must stand word for word in the
        // title, and one with '&' must not, since SVG text has to write that character as an
        // entity.
        EXPECT_EQ(svg.find("<title>" + sweep_summary(range, rows) + "</title>") != std::string::npos,
                  sweep_summary(range, rows).find('&') == std::string::npos);

        // The pixels: the change's colour in the plot's area only in the
        // columns of the changes (and the key's).
        const std::vector<unsigned char> rgb = plot_rgb(plot);
        // Three bytes a pixel, row by row. Fatal, because the pixel reads below rely on this size.
        ASSERT_EQ(rgb.size(), static_cast<std::size_t>(plot_width) * plot_height * 3);
        const Rgb mark = plot_colours[static_cast<std::size_t>(PlotInk::change)];
        std::vector<int> columns;
        const int y = static_cast<int>(plot.bottom) - 2; // below the key, whichever corner it is in
        for (int x = 0; x < plot_width; ++x) {
            bool in_column = false;
            // The lines are dashed, so a single row could fall in a gap; a column counts as marked
            // if one of the ten rows from y upwards has the colour.
            for (int dy = 0; dy < 10; ++dy) {
                const unsigned char* p = &rgb[(static_cast<std::size_t>(y - dy) * plot_width + x) * 3];
                in_column = in_column || (p[0] == mark.r && p[1] == mark.g && p[2] == mark.b);
            }
            if (in_column) columns.push_back(x);
        }
        std::vector<int> want;
        // A mark at x = 412.7 colours column 412. Changes closer together than a pixel can share a
        // column, which the scan finds once, so repeats are dropped; unique removes only
        // neighbouring ones, which is enough because the marks run from left to right.
        for (const double x : plot.change_x) want.push_back(static_cast<int>(std::floor(x)));
        want.erase(std::unique(want.begin(), want.end()), want.end());
        EXPECT_EQ(columns, want);
    }
}

TEST(SweepPlot, SaysItsRunsInASentence) {
    const SweepRange angle = range_of("m2-angle=98.6:100.2:0.01");
    EXPECT_EQ(sweep_summary(angle, run_sweep({}, angle)),
              "m3 escapes from 98.60 to 99.48 and falls back from 99.49 to 100.20 (m2's start angle in degrees).");
    // A sweep of one run has no range to tell, so the sentence names the single value.
    const SweepRange one = range_of("m2-mass=0:0:1");
    EXPECT_EQ(sweep_summary(one, run_sweep({}, one)), "m3 falls back at 0 (m2's mass).");
    const SweepRange chaos = range_of("m2-angle=99.44:99.50:0.0005");
    const std::vector<SweepRow> rows = run_sweep({}, chaos);
    const std::string said = sweep_summary(chaos, rows);
    // With many changes the sentence counts those after the first five instead of listing them: 12
    // changes would read "then changes 7 times more". The number is worked out from the rows, and
    // the end is written "99.5000" because the step has four decimals.
    EXPECT_NE(said.find("then changes " + std::to_string(verdict_changes(rows).size() - 5) + " times more up to 99.5000"),
              std::string::npos)
        << said;
}

} // namespace
} // namespace slingshot
