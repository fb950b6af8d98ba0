#pragma once
// The figures behind a run's graphs, frame by frame, as a table that
// spreadsheets and data tools read as it is.

#include <string>

#include "physics/model.hpp"

namespace slingshot {

// The header row: the model's own names for what each column holds.
inline constexpr const char* run_table_header =
    "frame,time,x2,y2,x3,y3,speed2,speed3,d23,d13,radial3,escape3,escape_fraction";

// CSV text: the header row, then a row for each frame added, taken as the
// run computes it. time is the model time at the end of the frame (the
// frame number times the base time step, a frame's 20 substeps),
// escape_fraction is radial3 / escape3, the figure the fourth graph draws.
// Every number is printed with 17 significant digits, so that reading it
// back gives the same double.
class RunTable {
public:
    RunTable() : csv_(std::string(run_table_header) + "\n") {}

    // A frame's figures and the bodies after it.
    void add(const FrameObservables& frame, const BodyState& state);

    int rows() const { return rows_; }
    const std::string& csv() const { return csv_; }

private:
    std::string csv_;
    int rows_ = 0;
};

} // namespace slingshot
