// The program's decimal text against the C library's printf, which it
// stands in for: the same characters for every kind of double.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/decimal_text.hpp"

namespace slingshot {
namespace {

std::string printf_fixed(double value, int decimals) {
    std::vector<char> text(512);
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

std::string printf_general(double value, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

// Each value in every form the program writes numbers in, and a few more.
void expect_as_printf(double value) {
    for (const int decimals : {0, 1, 2, 3, 6}) {
        ASSERT_EQ(fixed_text(value, decimals), printf_fixed(value, decimals))
            << "%." << decimals << "f of " << printf_general(value, 17);
    }
    for (const int digits : {0, 1, 2, 7, 15, 17}) {
        ASSERT_EQ(general_text(value, digits), printf_general(value, digits))
            << "%." << digits << "g of " << printf_general(value, 17);
    }
}

double from_bits(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(DecimalText, AsPrintfWritesTheValuesThatTestItsRules) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    for (const double value : {
             // Exact halves: to the even digit, up or down.
             0.5, 1.5, 2.5, 0.125, 0.375, 0.625, 0.875, 1.0625, 2.25, 1e22 + 0.0, 5e-1, 1.5e15, 2.5e15,
             // Just either side of a half, as printed numbers mostly are.
             0.005, 0.015, 0.025, 1.005, 2.675, 9.995, 99.995, 999.995, 1.45, 0.45,
             // Carries that add a digit, in fixed and in exponent form.
             9.999999, 99.99999, 999999.5, 9999999.5, 0.00099999995, 9.9999999999999999e14,
             // Where %g changes form.
             1e-4, 9.99995e-5, 1e-5, 123456.7, 1234567.0, 1e15, 1e16, 1e17, 123456789012345678.0,
             // The run's own figures, as the report and the table show them.
             51.64, 44.90, 38.59, 99.20, 0.35, 413.12, 258.0, 625.0,
             // Zeros, the extremes, and what is not a number.
             0.0, -0.0, -0.001, -0.004, DBL_MIN, DBL_MAX, DBL_TRUE_MIN, -DBL_TRUE_MIN, from_bits(0x000FFFFFFFFFFFFFu),
             std::ldexp(1.0, 63), std::ldexp(1.0, 64) - 2048, inf, -inf, nan, -nan}) {
        SCOPED_TRACE(printf_general(value, 17));
        expect_as_printf(value);
        expect_as_printf(-value);
    }
}

TEST(DecimalText, AsPrintfWritesRandomDoubles) {
    std::mt19937_64 random(20260502);
    // Any bit pattern: every exponent alike, from the subnormals up.
    for (int i = 0; i < 4000; ++i) expect_as_printf(from_bits(random()));
    // Numbers of the sizes the program prints, many of them near a tie.
    std::uniform_real_distribution<double> size(-6.0, 7.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::pow(10.0, size(random));
        expect_as_printf(value);
        expect_as_printf(std::round(value * 200.0) / 200.0); // 1.005, 2.675: a half in decimal, not in binary
        expect_as_printf(std::nextafter(std::round(value * 8.0) / 8.0, 0.0)); // just under a binary half
    }
}

} // namespace
} // namespace slingshot
