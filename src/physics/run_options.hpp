#pragma once

namespace slingshot {

// The four answers of the option dialog.
struct RunOptions {
    bool speed_down = false;  // m2 passes so that m3 is slowed
    bool large_scale = false; // m2 passes closer, for a larger effect
    bool slow_update = true;  // frames are paced by the clock
    bool heavy_m3 = false;    // m3 has mass 20 instead of 0
};

} // namespace slingshot
