// The help's scales, read from its own words, put each graph's point and
// each magnified dot of a known frame on the pixel the run screen draws.

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "display/run_screen.hpp"
#include "help/help_text.hpp"
#include "support/program.hpp"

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

} // namespace
} // namespace slingshot
