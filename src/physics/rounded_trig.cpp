#include "physics/rounded_trig.hpp"

#include <cmath>

// Double-double arithmetic after Dekker (1971) and Knuth: a value is an
// unevaluated sum hi + lo of two doubles, |lo| at most half an ulp of hi.
// Products are split by Veltkamp's constant rather than fused, so that the
// same operations give the same bits with or without a fused multiply-add.

namespace slingshot {
namespace {

struct Wide {
    double hi, lo;
};

Wide two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// For |a| >= |b|.
Wide quick_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

Wide split(double a) {
    const double t = 134217729.0 * a; // 2^27 + 1
    const double hi = t - (t - a);
    return {hi, a - hi};
}

Wide two_product(double a, double b) {
    const double p = a * b;
    const Wide x = split(a);
    const Wide y = split(b);
    return {p, ((x.hi * y.hi - p) + x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo};
}

Wide add(Wide a, Wide b) {
    Wide s = two_sum(a.hi, b.hi);
    const Wide t = two_sum(a.lo, b.lo);
    s = quick_two_sum(s.hi, s.lo + t.hi);
    return quick_two_sum(s.hi, s.lo + t.lo);
}

Wide negative(Wide a) { return {-a.hi, -a.lo}; }

Wide multiply(Wide a, Wide b) {
    const Wide p = two_product(a.hi, b.hi);
    return quick_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Wide multiply(Wide a, double b) {
    const Wide p = two_product(a.hi, b);
    return quick_two_sum(p.hi, p.lo + a.lo * b);
}

Wide divide(Wide a, Wide b) {
    const double q1 = a.hi / b.hi;
    Wide r = add(a, negative(multiply(b, q1)));
    const double q2 = r.hi / b.hi;
    r = add(r, negative(multiply(b, q2)));
    const double q3 = r.hi / b.hi;
    return add(quick_two_sum(q1, q2), Wide{q3, 0.0});
}

Wide square_root(Wide a) {
    const double s = std::sqrt(a.hi); // correctly rounded on every host
    const Wide r = add(a, negative(two_product(s, s)));
    return quick_two_sum(s, r.hi / (2.0 * s));
}

// pi/2 to 159 bits, in three parts.
constexpr double half_pi_1 = 0x1.921fb54442d18p+0;
constexpr double half_pi_2 = 0x1.1a62633145c07p-54;
constexpr double half_pi_3 = -0x1.f1976b7ed8fbcp-110;
constexpr Wide half_pi = {half_pi_1, half_pi_2};
constexpr double two_over_pi = 0x1.45f306dc9c883p-1;

// A series' terms are added until the next is below 2^-110 of the sum.
constexpr double negligible = 0x1p-110;

// sin(y) (odd) or cos(y) (even), |y| <= pi/4 or a little more, by Taylor's
// series: the terms fall at least as fast as (pi/4)^2 / 6 a term.
Wide sin_or_cos(Wide y, bool odd) {
    const Wide y2 = multiply(y, y);
    Wide term = odd ? y : Wide{1.0, 0.0};
    Wide sum = term;
    for (int n = odd ? 3 : 2;; n += 2) {
        term = negative(multiply(term, y2));
        term = divide(term, Wide{static_cast<double>(n) * (n - 1), 0.0});
        if (std::fabs(term.hi) < negligible * std::fabs(sum.hi)) break;
        sum = add(sum, term);
    }
    return sum;
}

// sin(x) for odd, cos(x) otherwise.
double sine_or_cosine(double x, bool sine) {
    if (!std::isfinite(x)) return x - x; // NaN
    // Below 2^-27, sin x rounds to x and cos x to 1.
    if (std::fabs(x) < 0x1p-27) return sine ? x : 1.0;
    // x - k pi/2, k the nearest whole number to x / (pi/2).
    const double k = std::floor(x * two_over_pi + 0.5);
    Wide y = add(Wide{x, 0.0}, negative(two_product(k, half_pi_1)));
    y = add(y, negative(two_product(k, half_pi_2)));
    y = add(y, Wide{-k * half_pi_3, 0.0});
    const double quarter = k - 4.0 * std::floor(k / 4.0); // 0 to 3
    // sin(y + q pi/2) = sin y, cos y, -sin y, -cos y; cos one quarter on.
    const int q = static_cast<int>(quarter) + (sine ? 0 : 1);
    const Wide r = sin_or_cos(y, q % 2 == 0);
    const double value = r.hi + r.lo;
    return (q % 4) >= 2 ? -value : value;
}

} // namespace

double rounded_sin(double x) { return sine_or_cosine(x, true); }

double rounded_cos(double x) { return sine_or_cosine(x, false); }

double rounded_atan(double x) {
    if (std::isnan(x)) return x;
    const double ax = std::fabs(x);
    // Below 2^-27, atan x rounds to x; above 2^66, to the double nearest
    // pi/2 (1/x is far below half its ulp).
    if (ax < 0x1p-27) return x;
    if (ax > 0x1p66) return std::copysign(half_pi_1, x);
    // atan x = pi/2 - atan(1/x) for x > 1.
    Wide a{ax, 0.0};
    const bool inverted = ax > 1.0;
    if (inverted) {
        const double r = 1.0 / ax;
        const Wide p = two_product(r, ax);
        a = quick_two_sum(r, ((1.0 - p.hi) - p.lo) / ax);
    }
    // atan a = 2 atan(a / (1 + sqrt(1 + a^2))): halved until a <= 1/8, at
    // most three times, so that the series' terms fall 64-fold a term.
    int halvings = 0;
    const Wide one{1.0, 0.0};
    while (a.hi > 0.125) {
        a = divide(a, add(one, square_root(add(one, multiply(a, a)))));
        ++halvings;
    }
    // atan a = a - a^3/3 + a^5/5 - ...
    const Wide a2 = multiply(a, a);
    Wide power = a;
    Wide sum = a;
    for (int n = 3;; n += 2) {
        power = negative(multiply(power, a2));
        const Wide term = divide(power, Wide{static_cast<double>(n), 0.0});
        if (std::fabs(term.hi) < negligible * std::fabs(sum.hi)) break;
        sum = add(sum, term);
    }
    const double scale = static_cast<double>(1 << halvings);
    sum = Wide{sum.hi * scale, sum.lo * scale};
    if (inverted) sum = add(half_pi, negative(sum));
    return std::copysign(sum.hi + sum.lo, x);
}

} // namespace slingshot
