// The help's scales, read from its own words, put each graph's point and
// each magnified dot of a known frame on the pixel the run screen draws.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <regex>
#include <string>
#include <vector>

#include "display/run_screen.hpp"
#include "help/help_text.hpp"
#include "core/pc_clock.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

// The numbers the pattern's groups find in the help; fails when it is not there.
std::vector<double> stated(const std::string& pattern) {
    const std::string help = help_markdown();
    std::smatch m;
    if (!std::regex_search(help, m, std::regex(pattern))) {
        ADD_FAILURE() << "the help does not say: " << pattern;
        return std::vector<double>(8, 0.0);
    }
    std::vector<double> numbers;
    for (std::size_t i = 1; i < m.size(); ++i) numbers.push_back(std::stod(m[i].str()));
    return numbers;
}

const std::string number = "([0-9]+(?:\\.[0-9]+)?)";

// Whether frame `frame` drew a pixel of the colour within `slack` rows (and
// columns) of (x, y): a pixel that was not that colour after the frame
// before, and is after this one.
bool drawn_near(const Screen& before, const Screen& after, double x, double y, int color, double slack) {
    for (int py = 0; py < screen_height; ++py) {
        for (int px = 0; px < screen_width; ++px) {
            if (after.pixel(px, py) != color || before.pixel(px, py) == color) continue;
            if (std::fabs(px - x) <= slack && std::fabs(py - y) <= slack) return true;
        }
    }
    return false;
}

TEST(HelpText, EachGraphsStatedScalePutsTheFramesPointWhereItIsDrawn) {
    const auto speed2 = stated("\"v2 of m2\" \\(white\\): m2's speed minus " + number + ", its speed at the start, " +
                               number + " pixels a unit, up is faster; an unchanged speed is at row " + number);
    const auto speed3 = stated("\"v3 of m3\" \\(yellow\\): m3's speed minus " + number + ", " + number +
                               " pixels a unit, up is faster; an unchanged speed is at row " + number);
    const auto distance = stated("\"distance m2,m3\" \\(magenta\\): the distance between m2 and m3, " + number +
                                 " pixels a unit, up is farther; no distance is row " + number);
    const auto fraction = stated("the red line is 1, " + number + " pixels a unit, up is faster; 0 is row " +
                                 number + ", the red line row " + number);
    const auto view = stated("the part of the world from x " + number + " to " + number + " and y " + number +
                             " to " + number + ", " + number + " pixels a unit");
    // The speeds are stated to two decimals: a point may move by that much.
    const double rounding = 0.5 + 0.005 * speed3[1];
    for (const bool large : {false, true}) {
        const RunOptions options = testing::scenario_options(!large, large, false);
        const testing::ModelTrace trace = testing::model_trace(options);
        for (const int frame : {40, 200, 258, 300, 500}) {
            SCOPED_TRACE("large scale " + std::to_string(large) + ", frame " + std::to_string(frame));
            const Screen before = testing::screen_after_frame(options, frame - 1);
            const Screen after = testing::screen_after_frame(options, frame);
            const FrameObservables& f = trace.frames[static_cast<std::size_t>(frame)];
            const BodyState& b = trace.states[static_cast<std::size_t>(frame)];
            const double x = frame;
            // In the order they are drawn: a point drawn over by a later
            // one of the same frame is not seen.
            const struct {
                const char* what;
                double y;
                int color;
                double slack;
            } points[] = {
                {"v2 of m2", speed2[2] - (f.speed2 - speed2[0]) * speed2[1], m2_color, rounding},
                {"v3 of m3", speed3[2] - (f.speed3 - speed3[0]) * speed3[1], m3_color, rounding},
                {"distance m2,m3", distance[1] - f.d23 * distance[0], distance_color, 0.5},
                {"v3 as f of escape velocity", fraction[1] - f.radial3 / f.escape3 * fraction[0], fraction_color, 0.5},
                {"the red line", fraction[2], fraction_color, 0.5},
            };
            for (std::size_t i = 0; i < std::size(points); ++i) {
                const auto& p = points[i];
                const double row = std::floor(p.y + 0.5);
                if (row < 0 || row >= screen_height) continue; // off the screen
                bool covered = false;
                for (std::size_t j = i + 1; j < std::size(points); ++j) {
                    covered = covered || (std::fabs(points[j].y - p.y) < 1.5 && points[j].color != p.color);
                }
                if (covered) continue;
                EXPECT_TRUE(drawn_near(before, after, x, p.y, p.color, p.slack)) << p.what << " at row " << p.y;
            }
            // The magnified view: the world from x view[0] to view[1], y view[2] to view[3].
            for (const auto& [bx, by, color] : {std::tuple{b.x2, b.y2, m2_color}, std::tuple{b.x3, b.y3, m3_color}}) {
                if (bx < view[0] || bx >= view[1] || by <= view[2] || by > view[3]) continue;
                EXPECT_TRUE(drawn_near(before, after, (bx - view[0]) * view[4], (view[3] - by) * view[4], color, 0.5))
                    << "the magnified view's dot of " << (color == m2_color ? "m2" : "m3");
            }
        }
    }
}

// The numbers the help states besides the graphs' scales, each read back
// from its words and held to what the program draws, writes and paces: the
// copies in the README and the manual page are held to the help, not the
// help to them.
TEST(HelpText, EveryOtherNumberItStatesIsWhatTheScreenShows) {
    const RunOptions fast_default = testing::scenario_options(false, false, false);

    // The frame at the top right runs from 1 to the stated last.
    const auto frames = stated("at the right, the frame, 1 to " + number + "\\.");
    EXPECT_EQ(frames[0], frames_per_run);
    const std::string counter = testing::row_text(testing::screen_after_frame(fast_default, frames_per_run), 1, 75, 78);
    EXPECT_EQ(counter, " " + std::to_string(static_cast<int>(frames[0]))) << "the counter after the last frame";

    // m1's circle is drawn round its stated place, which is not its true one.
    const auto m1 = stated("It is drawn at \\(" + number + ", " + number + "\\), higher than its true place \\(" +
                           number + ", " + number + "\\), which is below the screen\\.");
    const Screen first = testing::screen_after_frame(fast_default, 1);
    const int mx = static_cast<int>(m1[0]), my = static_cast<int>(m1[1]);
    for (const auto& [dx, dy] : {std::pair{2, 0}, std::pair{-2, 0}, std::pair{0, 2}, std::pair{0, -2}}) {
        EXPECT_EQ(first.pixel(mx + dx, my + dy), m1_color) << "m1's circle at (" << mx + dx << ", " << my + dy << ")";
    }
    EXPECT_NE(first.pixel(mx, my), m1_color) << "m1's circle is an outline";
    EXPECT_EQ(m1[2], m1[0]);
    EXPECT_GE(m1[3], screen_height);

    // The tracks' scale: m3's track moves by it for each unit m3 climbs.
    const auto tracks = stated("the tracks of m2 \\(white\\) and m3 \\(yellow\\), " + number + " pixels a unit");
    const testing::ModelTrace trace = testing::model_trace(fast_default);
    // m3 climbs straight up its column until it meets m2; the head of its
    // track is the line's top pixel (below the label "m3").
    const int column = static_cast<int>(std::floor(main_view_point(trace.states[1].x3, 0).x + 0.5));
    const auto head = [&](int frame) {
        const Screen s = testing::screen_after_frame(fast_default, frame);
        int top = screen_height;
        for (int y = screen_height - 1; y >= (m3_label.row) * 16; --y) {
            if (s.pixel(column, y) == m3_color) top = y;
        }
        return top;
    };
    const double climbed = trace.states[250].y3 - trace.states[60].y3;
    EXPECT_NEAR(head(60) - head(250), climbed * tracks[0], 1.0) << "m3 climbed " << climbed << " units";

    // The magnified view: the frames the default run's m2 and m3 are in it,
    // by the view's stated place and scale, and their dots drawn there.
    const auto view = stated("the part of the world from x " + number + " to " + number + " and y " + number +
                             " to " + number + ", " + number + " pixels a unit");
    const auto in_view = stated("m2 is in it from frame " + number + " to " + number + ", m3 from frame " + number +
                                " to " + number + "; they pass closest in frame " + number + ", " + number +
                                " apart");
    const auto magnified = [&](double x, double y) {
        return std::pair{(x - view[0]) * view[4], (view[3] - y) * view[4]};
    };
    const auto shown = [](std::pair<double, double> p) {
        return std::floor(p.first + 0.5) >= 0 && std::floor(p.first + 0.5) < screen_width &&
               std::floor(p.second + 0.5) >= 0 && std::floor(p.second + 0.5) < screen_height;
    };
    for (const bool is_m2 : {true, false}) {
        SCOPED_TRACE(is_m2 ? "m2" : "m3");
        const int from = static_cast<int>(in_view[is_m2 ? 0 : 2]), to = static_cast<int>(in_view[is_m2 ? 1 : 3]);
        for (int frame = 1; frame <= frames_per_run; ++frame) {
            const BodyState& b = trace.states[static_cast<std::size_t>(frame)];
            const auto dot = is_m2 ? magnified(b.x2, b.y2) : magnified(b.x3, b.y3);
            ASSERT_EQ(shown(dot), frame >= from && frame <= to) << "frame " << frame;
        }
        const BodyState& b = trace.states[static_cast<std::size_t>(from)];
        const auto dot = is_m2 ? magnified(b.x2, b.y2) : magnified(b.x3, b.y3);
        EXPECT_TRUE(drawn_near(testing::screen_after_frame(fast_default, from - 1),
                               testing::screen_after_frame(fast_default, from), dot.first, dot.second,
                               is_m2 ? m2_color : m3_color, 0.5))
            << "its first dot of the view, in frame " << from;
    }
    int closest = 1;
    for (int frame = 2; frame <= frames_per_run; ++frame) {
        if (trace.frames[static_cast<std::size_t>(frame)].d23 < trace.frames[static_cast<std::size_t>(closest)].d23) {
            closest = frame;
        }
    }
    EXPECT_EQ(in_view[4], closest);
    EXPECT_NEAR(in_view[5], trace.frames[static_cast<std::size_t>(closest)].d23, 0.005);

    // The default run's report says what the help says it says.
    const auto report = stated("In the default run " + number + " is larger than " + number + ": m3 escapes\\.");
    testing::HeadlessProgram p;
    testing::answer(p.host, fast_default);
    p.host.type(" ");
    p.run();
    char end[32], escape[32];
    std::snprintf(end, sizeof end, "v3 end    %7.2f", report[0]);
    std::snprintf(escape, sizeof escape, "v3 escape %7.2f", report[1]);
    EXPECT_EQ(testing::row_text(p.screen(), 3, 1, 17), end);
    EXPECT_EQ(testing::row_text(p.screen(), 4, 1, 17), escape);

    // The heavy m3's mass is the one the header shows.
    const auto mass = stated("n: m3 has mass " + number + " and pulls m2 too\\.");
    const Screen heavy = testing::screen_after_frame(testing::scenario_options(false, false, true), 1);
    EXPECT_NE(testing::row_text(heavy, 1).find("Mass m3 = " + std::to_string(static_cast<int>(mass[0]))),
              std::string::npos)
        << testing::row_text(heavy, 1);

    // A run's length: a slow run's frames take a clock tick each, a fast
    // run's a display refresh (60 a second).
    const auto lengths = stated("one frame a clock tick, about " + number + " s a run\\. n: one frame a display "
                                "refresh, about " + number + " s a run\\.");
    testing::HeadlessProgram slow;
    testing::answer(slow.host, testing::scenario_options(false, false, false, true));
    slow.host.type(" ");
    std::uint64_t ticks_at_start = 0;
    slow.progress.listener = [&](CycleEvent event, const CycleProgress&) {
        if (event == CycleEvent::run_start) ticks_at_start = slow.host.clock_ticks();
    };
    slow.run();
    const double slow_seconds = static_cast<double>(slow.host.clock_ticks() - ticks_at_start) * seconds_per_tick;
    EXPECT_EQ(lengths[0], std::round(slow_seconds)) << slow_seconds << " s";
    EXPECT_EQ(lengths[1], std::round(frames_per_run / 60.0));

    const auto rows = stated("Rows are counted from the top, 0 to " + number + "\\.");
    EXPECT_EQ(rows[0], screen_height - 1);
}

} // namespace
} // namespace slingshot
