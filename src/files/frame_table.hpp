#pragma once
// The figures behind a run's graphs, frame by frame, as a table that
// spreadsheets and data tools read as it is.

#include <string>

#include "physics/model.hpp"

namespace slingshot {

// The header row: the model's own names for what each column holds.
inline constexpr const char* frame_table_header =
    "frame,time,x2,y2,x3,y3,speed2,speed3,d23,d13,radial3,escape3,escape_fraction,"
    "speed3_from_m2,direction3_from_m2,kinetic3,potential3,energy3";

// CSV text: the header row, then a row for each frame added, taken as the
// run computes it. time is the model time at the end of the frame (the
// frame number times the base time step, a frame's 20 substeps),
// escape_fraction is radial3 / escape3, the figure the fourth graph draws.
// Then the run explained: m3's speed and direction (degrees, counter-clockwise
// from the x axis) relative to m2, and m3's energy per unit of its mass in
// m1's frame, with m1's pull alone: kinetic, potential and their total.
// Every number is printed with 17 significant digits, so that reading it
// back gives the same double.
//
// A frame only keeps its numbers; they are printed when the text is asked
// for, when a file is written, not as each frame comes.
class FrameTable {
public:
    // A frame's figures and the bodies after it.
    void add(const FrameObservables& frame, const BodyState& state);

    int rows() const { return static_cast<int>(numbers_.size() / row_bytes); }
    std::string csv() const;

private:
    static constexpr std::size_t columns = 18;
    static constexpr std::size_t row_bytes = columns * sizeof(double);
    // Row after row, the frame's number first, each double's bytes as they
    // are in memory: a string, whose code the page has anyway, where a
    // vector of doubles would add its own to the page's WebAssembly.
    std::string numbers_;
};

} // namespace slingshot
