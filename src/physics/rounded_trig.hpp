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
// between two doubles. sin and cos reduce their argument by pi/2 with a
// 159-bit pi/2, accurate for |x| below 2^20 (far beyond any angle of the
// model); above that they stay the same on every host, but lose accuracy.

namespace slingshot {

double rounded_sin(double x);
double rounded_cos(double x);
double rounded_atan(double x);

} // namespace slingshot
