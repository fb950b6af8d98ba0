#pragma once
// The run explained, as drawings for a worksheet (SVG, each with a title and
// a description that give its figures in words): the encounter seen from
// m2, and m3's energy over the run. Both are drawn from the model's states
// alone: the run's first `frames` frames, given again by the model from the
// run's start.

#include <string>

#include "physics/model.hpp"

namespace slingshot {

// m3's path relative to m2 through the encounter, within m2's reach, with
// m3's velocity seen from m2 where it comes in and where it goes out; beside
// it the same velocities added to m2's own, which gives m3's in m1's frame
// before and after; below, the figures.
std::string seen_from_m2_svg(const ScenarioStart& start, int frames);

// m3's energy per unit of its mass in m1's frame, frame by frame: kinetic,
// potential and their total, with the total of the same start without m2,
// and the frames where m3 is within m2's reach marked.
std::string energy_svg(const ScenarioStart& start, int frames);

} // namespace slingshot
