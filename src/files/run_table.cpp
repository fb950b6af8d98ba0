/*
 * Builds the CSV text in memory, one row for each call.
 */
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

void RunTable::add(const FrameObservables& o, const BodyState& state) {
    csv_ += std::to_string(o.frame);
    // The order here must match run_table_header: twelve values after the frame number, the last a
    // quotient that is not finite when escape3 is 0.
    for (const double value : {o.frame * base_time_step, state.x2, state.y2, state.x3, state.y3, o.speed2, o.speed3,
                               o.d23, o.d13, o.radial3, o.escape3, o.radial3 / o.escape3}) {
        append_number(csv_, value);
    }
    csv_ += "\n";
    ++rows_;
}

} // namespace slingshot
