#pragma once
// The two evaluations behind rounded_trig.hpp, apart so that their tests
// can reach them. rounded_sin, rounded_cos and rounded_atan first try the
// quick one; they take the careful one only where the quick one cannot
// tell which double is nearest.

namespace slingshot::trig_parts {

// An unevaluated sum of two doubles, lo far below hi.
struct Sum {
    double hi = 0.0, lo = 0.0;
};

// Worked out in double-double arithmetic to some 100 bits. Rounded
// (hi + lo), they give the nearest double wherever the true value is not
// within some 2^-100 of halfway between two doubles.
Sum careful_sin(double x);
Sum careful_cos(double x);
Sum careful_atan(double x);

// The true value lies within `error` of hi + lo. An error of infinity: the
// quick evaluation leaves this argument to the careful one (sin and cos
// take 2^-27 <= |x| <= 2^10, atan 2^-27 <= |x| <= 2^66).
struct Estimate {
    double hi = 0.0, lo = 0.0, error = 0.0;
};

Estimate quick_sin(double x);
Estimate quick_cos(double x);
Estimate quick_atan(double x);

// Whether every value within the estimate's error rounds to one double,
// and if so that double.
bool settles(const Estimate& estimate, double& nearest);

} // namespace slingshot::trig_parts
