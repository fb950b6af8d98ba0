#pragma once
// What the eight scenarios of the three answers that change the physics are
// known to give: the report's figures and the frames whose graph points fall
// off the screen. The model, the drawing and the files are all checked
// against these.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "physics/model.hpp"

namespace slingshot::testing {

inline std::set<int> frames_from(int first, int last) {
    std::set<int> frames;
    for (int f = first; f <= last; ++f) frames.insert(f);
    return frames;
}

inline std::set<int> frames_both(std::set<int> a, const std::set<int>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct KnownRun {
    ScenarioChoice choice;
    // The report's four figures, to two decimals.
    double v3_start, v3_end, v3_escape, start_angle;
    // The frames whose escape-fraction point lies above the top edge, and
    // whose m3 speed point lies below the bottom; every other graph point of
    // every frame is on the screen.
    std::set<int> fraction_off, speed3_off;
    // Where m2 and m3 pass closest: the frame whose last substep has the
    // least distance, and that distance to two decimals.
    int closest_frame;
    double closest_distance;
    // The encounter seen from m2: the frames where m3's velocity relative to
    // m2 is taken, just outside m2's reach coming in and going out, its
    // speeds there and the turn between them in degrees (counter-clockwise
    // positive), all to two decimals.
    int in_frame, out_frame;
    double seen_in, seen_out, turn;
    // v3 end less that of the same start without m2, to two decimals.
    double gain;
};

// Without m2, m3 climbs away from m1 alone, the same in every scenario.
inline constexpr double v3_end_without_m2 = 39.17;

// In the order of the answers as bits: speed down, large scale, heavy m3.
inline const std::vector<KnownRun> known_runs = {
    {{false, false, false}, 51.64, 44.90, 38.59, 99.20, {}, {}, 258, 0.35,
     201, 315, 55.16, 55.16, -9.99, 5.72},
    {{false, false, true}, 51.64, 44.76, 38.61, 99.20, {}, {}, 258, 0.34,
     201, 315, 55.21, 55.20, -11.97, 5.58},
    {{false, true, false}, 51.64, 60.41, 37.75, 99.40, frames_both({259, 260}, frames_from(619, 625)), {}, 259, 0.08,
     202, 316, 55.07, 55.09, -38.82, 21.24},
    {{false, true, true}, 51.64, 58.28, 37.98, 99.40, {259}, {}, 259, 0.06,
     202, 316, 55.11, 55.14, -45.86, 19.10},
    {{true, false, false}, 51.64, 34.65, 39.68, 99.80, {}, {}, 263, 0.45,
     206, 321, 54.88, 54.87, 8.04, -4.53},
    {{true, false, true}, 51.64, 34.55, 39.69, 99.80, {}, {}, 263, 0.44,
     206, 321, 54.92, 54.91, 9.64, -4.62},
    {{true, true, false}, 51.64, 28.49, 40.64, 99.60, {}, frames_from(525, 625), 261, 0.17,
     204, 319, 54.97, 54.93, 19.89, -10.68},
    {{true, true, true}, 51.64, 27.92, 40.69, 99.60, {}, frames_from(486, 625), 261, 0.16,
     204, 318, 55.02, 54.98, 23.77, -11.25},
};

inline const KnownRun& known_run(const ScenarioChoice& c) {
    return known_runs[static_cast<std::size_t>(c.speed_down * 4 + c.large_scale * 2 + c.heavy_m3)];
}

// The report's four lines as the screen shows them.
inline std::vector<std::string> report_lines(const KnownRun& run) {
    const struct {
        const char* label;
        double value;
    } lines[] = {{"v3 str    ", run.v3_start},
                 {"v3 end    ", run.v3_end},
                 {"v3 escape ", run.v3_escape},
                 {"start angle m2 ", run.start_angle}};
    std::vector<std::string> text;
    for (const auto& l : lines) {
        char line[48];
        std::snprintf(line, sizeof line, "%s%7.2f", l.label, l.value);
        text.emplace_back(line);
    }
    return text;
}

// A scenario's name, as the golden screens' files are named.
inline std::string scenario_name(const ScenarioChoice& c) {
    return std::string(c.speed_down ? "speed-down" : "speed-up") + (c.large_scale ? "-large-scale" : "-small-scale") +
           (c.heavy_m3 ? "-m3-20" : "-m3-0");
}

} // namespace slingshot::testing
