#include "files/run_table.hpp"

#include <cstdio>

namespace slingshot {
namespace {

void append_number(std::string& row, double value) {
    char text[32];
    std::snprintf(text, sizeof text, ",%.17g", value);
    row += text;
}

} // namespace

std::string run_table_csv(const ScenarioChoice& choice, int frames) {
    std::string csv = run_table_header;
    csv += "\n";
    auto [scenario, state] = make_scenario(choice);
    for (int frame = 1; frame <= frames; ++frame) {
        const FrameObservables o = advance_frame(scenario, state, frame);
        const double time = frame * base_time_step;
        csv += std::to_string(o.frame);
        for (const double value : {time, state.x2, state.y2, state.x3, state.y3, o.speed2, o.speed3, o.d23, o.d13,
                                   o.radial3, o.escape3, o.radial3 / o.escape3}) {
            append_number(csv, value);
        }
        csv += "\n";
    }
    return csv;
}

} // namespace slingshot
