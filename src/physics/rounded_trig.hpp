#pragma once
// The model's sine, cosine and arctangent, the same on every host: each is
// worked out from IEEE additions, multiplications, divisions and square
// roots alone, which every host rounds alike, and rounded to the nearest
// double. The system's libraries differ in the last bit of some results
// (glibc's are correctly rounded in all but the rarest cases, emscripten's
// musl's are not), and the figures a run writes went with them.
//
// Each is evaluated twice over if need be (Ziv's way): first quickly, to
// some 62 bits with a bound on the error, and that rounding is returned
// when every value within the bound rounds to the same double; only
// otherwise (a few calls in a thousand) in double-double arithmetic, to
// some 100 bits (rounded_trig_parts.hpp). The results are the nearest
// doubles to the true values for every finite argument whose true value is
// not within some 2^-100 of a halfway point between two doubles: sin and
// cos reduce arguments from 2^20 on (far beyond any angle of the model) by
// 1248 bits of 2/pi, so that they hold up to the largest double.

namespace slingshot {

double rounded_sin(double x);
double rounded_cos(double x);
double rounded_atan(double x);

} // namespace slingshot
