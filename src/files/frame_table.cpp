/*
 * Packs each frame's figures into one string as raw doubles, which csv() later cuts back into rows
 * of the same size and prints.
 */
#include "files/frame_table.hpp"

#include <cstring>

#include "core/decimal_text.hpp"
#include "physics/encounter.hpp"

namespace slingshot {

void FrameTable::add(const FrameObservables& o, const BodyState& state) {
    const Velocity seen_from_m2 = m3_seen_from_m2(state);
    const Energy energy = m3_energy(state);
    // The order must match the names in frame_table_header; a value too few would compile and
    // leave a zero in the last column.
    const double row[columns] = {static_cast<double>(o.frame), o.frame * base_time_step, state.x2, state.y2, state.x3,
                                 state.y3, o.speed2, o.speed3, o.d23, o.d13, o.radial3, o.escape3,
                                 o.radial3 / o.escape3, seen_from_m2.speed, seen_from_m2.direction, energy.kinetic,
                                 energy.potential, energy.total};
    numbers_.append(reinterpret_cast<const char*>(row), sizeof row);
}

std::string FrameTable::csv() const {
    std::string text = std::string(frame_table_header) + "\n";
    for (std::size_t at = 0; at < numbers_.size(); at += row_bytes) {
        double row[columns];
        // Copied out, as the string's bytes need not be aligned for a double.
        std::memcpy(row, numbers_.data() + at, sizeof row);
        // Back to an int, so frame 12 prints as "12".
        text += std::to_string(static_cast<int>(row[0]));
        for (std::size_t c = 1; c < columns; ++c) {
            text += ',';
            text += general_text(row[c], 17);
        }
        text += '\n';
    }
    return text;
}

} // namespace slingshot
