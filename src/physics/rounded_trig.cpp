#include "physics/rounded_trig.hpp"

#include <cmath>
#include <cstdint>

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

// x = k pi/2 + y, |y| <= pi/4 or a little more; k modulo 4.
struct Reduced {
    int quarter;
    Wide y;
};

// For |x| below 2^20, by the 159-bit pi/2: the first two products are
// exact, and k times the third part is far below y's last bit.
Reduced reduced_by_parts(double x) {
    const double k = std::floor(x * two_over_pi + 0.5);
    Wide y = add(Wide{x, 0.0}, negative(two_product(k, half_pi_1)));
    y = add(y, negative(two_product(k, half_pi_2)));
    y = add(y, Wide{-k * half_pi_3, 0.0});
    const double quarter = k - 4.0 * std::floor(k / 4.0); // 0 to 3
    return {static_cast<int>(quarter), y};
}

// 2/pi's first 1248 bits after the point, 32 at a time: enough for the
// largest double, whose 256 bits begin at the 970th.
constexpr std::uint32_t two_over_pi_bits[39] = {
    0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599, 0x3c439041, 0xfe5163ab, 0xdebbc561,
    0xb7246e3a, 0x424dd2e0, 0x06492eea, 0x09d1921c, 0xfe1deb1c, 0xb129a73e, 0xe88235f5, 0x2ebb4484,
    0xe99c7026, 0xb45f7e41, 0x3991d639, 0x835339f4, 0x9c845f8b, 0xbdf9283b, 0x1ff897ff, 0xde05980f,
    0xef2f118b, 0x5a0a6d1f, 0x6d367ecf, 0x27cb09b7, 0x4f463f66, 0x9e5fea2d, 0x7527bac7, 0xebe5f17b,
    0x3d0739f7, 0x8a5292ea, 0x6bfb5fb1, 0x1f8d5d08, 0x56033046, 0xfc7b6bab, 0xf0cfbc20};

// For |x| from 2^20 to the largest double, after Payne and Hanek: |x| is
// M 2^E, M a 53-bit whole number, and |x| 2/pi is worked out in whole
// numbers from 256 bits of 2/pi, those whose products with M fall below 4
// (the bits before them give multiples of 4, which change no quarter) and
// above 2^-201 (the bits after them give less). The fraction that is left
// keeps at least 190 bits after its leading zeros (no double lies within
// 2^-62 of a multiple of pi/2), and is turned into y to some 104 bits.
Reduced reduced_in_whole_numbers(double x) {
    int exponent = 0;
    const double m = std::frexp(std::fabs(x), &exponent); // |x| = m 2^exponent, 1/2 <= m < 1
    const auto M = static_cast<std::uint64_t>(std::ldexp(m, 53));
    const int E = exponent - 53;

    // Bits first to first + 255 of 2/pi (from 1), least significant word first.
    const int first = E >= 2 ? E - 1 : 1;
    const int word = (first - 1) / 32;
    const int shift = (first - 1) % 32;
    std::uint32_t window[8];
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t high = two_over_pi_bits[word + i];
        const std::uint32_t low = two_over_pi_bits[word + i + 1];
        window[7 - i] = shift == 0 ? high : (high << shift) | (low >> (32 - shift));
    }

    // P = M window, 309 bits at most; |x| 2/pi is P 2^-point, modulo 4.
    std::uint32_t P[10] = {};
    const std::uint32_t halves[2] = {static_cast<std::uint32_t>(M), static_cast<std::uint32_t>(M >> 32)};
    for (int i = 0; i < 8; ++i) {
        std::uint64_t carry = 0;
        for (int h = 0; h < 2; ++h) {
            const std::uint64_t t = std::uint64_t{window[i]} * halves[h] + P[i + h] + carry;
            P[i + h] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        for (int j = i + 2; carry != 0; ++j) {
            const std::uint64_t t = std::uint64_t{P[j]} + carry;
            P[j] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
    }
    const int point = first + 255 - E; // 254 to 288
    const auto bit = [&](int b) { return (P[b / 32] >> (b % 32)) & 1u; };
    int quarter = static_cast<int>(bit(point) | (bit(point + 1) << 1));

    // The fraction below the point, F 2^-point; from 1/2 on, it is taken as
    // F 2^-point - 1, a quarter more.
    std::uint32_t F[10] = {};
    for (int b = 0; b < point; ++b) F[b / 32] |= bit(b) << (b % 32);
    const bool past_half = bit(point - 1) != 0;
    if (past_half) {
        // 2^point - F, by the two's complement of F's point bits.
        std::uint64_t carry = 1;
        for (int i = 0; i < 10; ++i) {
            const std::uint64_t t = std::uint64_t{static_cast<std::uint32_t>(~F[i])} + carry;
            F[i] = static_cast<std::uint32_t>(t);
            carry = t >> 32;
        }
        for (int b = point; b < 320; ++b) F[b / 32] &= ~(1u << (b % 32));
        quarter = (quarter + 1) & 3;
    }
    int top = 9;
    while (top > 0 && F[top] == 0) --top;
    Wide f{0.0, 0.0};
    for (int i = top; i >= 0 && i > top - 5; --i) f = add(f, Wide{std::ldexp(static_cast<double>(F[i]), 32 * i), 0.0});
    f = Wide{std::ldexp(f.hi, -point), std::ldexp(f.lo, -point)};
    if (past_half) f = negative(f);

    Wide y = multiply(f, half_pi);
    if (x < 0.0) {
        y = negative(y);
        quarter = (4 - quarter) & 3;
    }
    return {quarter, y};
}

// sin(x) for odd, cos(x) otherwise.
double sine_or_cosine(double x, bool sine) {
    if (!std::isfinite(x)) return x - x; // NaN
    // Below 2^-27, sin x rounds to x and cos x to 1.
    if (std::fabs(x) < 0x1p-27) return sine ? x : 1.0;
    const Reduced r = std::fabs(x) < 0x1p20 ? reduced_by_parts(x) : reduced_in_whole_numbers(x);
    // sin(y + q pi/2) = sin y, cos y, -sin y, -cos y; cos one quarter on.
    const int q = r.quarter + (sine ? 0 : 1);
    const Wide v = sin_or_cos(r.y, q % 2 == 0);
    const double value = v.hi + v.lo;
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
