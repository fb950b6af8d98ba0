#pragma once
// Doubles written in decimal exactly as C's printf writes them, here
// instead: the C library's printf is a tenth of the page's WebAssembly,
// more than every other formatting need of the program together. Like
// printf, each works from the double's exact value and rounds half to
// even, so that the same figure gives the same text on every host; the
// tests hold both to the C library's own for every kind of double.

#include <string>

namespace slingshot {

// The most decimals or digits written; more are taken as these.
inline constexpr int most_precision = 40;

// printf's "%.*f": `decimals` digits after the point ("-0.00", "inf", "-nan").
std::string fixed_text(double value, int decimals);

// printf's "%.*g": `digits` significant digits (0 counts as 1), in fixed or
// exponent form (1e+15, 1.5e-05), trailing zeros left out.
std::string general_text(double value, int digits);

} // namespace slingshot
