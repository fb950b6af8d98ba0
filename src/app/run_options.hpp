#pragma once

#include "physics/model.hpp"

namespace slingshot {

// The four answers of the option dialog: the three that choose the physics,
// and how the run is paced.
struct RunOptions : ScenarioChoice {
    bool slow_update = true; // frames are paced by the clock
};

} // namespace slingshot
