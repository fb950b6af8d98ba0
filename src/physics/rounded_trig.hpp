#pragma once
// The model's sine, cosine and arctangent, the same on every host: each is
// worked out in double-double arithmetic (some 100 bits) from IEEE
// additions, multiplications, divisions and square roots alone, which every
// host rounds alike, then rounded to the nearest double. The system's
// libraries differ in the last bit of some results (glibc's are correctly
// rounded in all but the rarest cases, emscripten's musl's are not), and
// the figures a run writes went with them.
//
// The results are the nearest doubles to the true values for every
// argument whose true value is not within some 2^-100 of a halfway point
// between two doubles, for every finite argument: sin and cos reduce
// arguments from 2^20 on (far beyond any angle of the model) by 1248 bits
// of 2/pi, so that they hold up to the largest double.

namespace slingshot {

double rounded_sin(double x);
double rounded_cos(double x);
double rounded_atan(double x);

} // namespace slingshot
