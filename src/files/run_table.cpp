/*
 * Gathers a row of figures for each frame and prints them as CSV under the header, whose names the
 * order of the values in add has to follow.
 */
#include "files/run_table.hpp"

#include <cstdio>

namespace slingshot {

void RunTable::add(const FrameObservables& o, const BodyState& state) {
    rows_.push_back({o.frame,
                     {o.frame * base_time_step, state.x2, state.y2, state.x3, state.y3, o.speed2, o.speed3, o.d23,
                      o.d13, o.radial3, o.escape3, o.radial3 / o.escape3}});
}

std::string RunTable::csv() const {
    std::string text = std::string(run_table_header) + "\n";
    // A row is at most 13 numbers of 24 characters and their commas.
    text.reserve(text.size() + rows_.size() * 13 * 25);
    char number[32];
    for (const Row& row : rows_) {
        text += std::to_string(row.frame);
        for (const double value : row.values) {
            // The longest number, such as -1.2345678901234567e-308, has 24 characters; with comma
            // and terminator it fits.
            std::snprintf(number, sizeof number, ",%.17g", value);
            text += number;
        }
        text += '\n';
    }
    return text;
}

} // namespace slingshot
