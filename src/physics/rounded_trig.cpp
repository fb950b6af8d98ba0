#include "physics/rounded_trig.hpp"

#include <cmath>
#include <cstdint>

#include "physics/rounded_trig_parts.hpp"

// Double-double arithmetic after Dekker (1971) and Knuth: a value is an
// unevaluated sum hi + lo of two doubles, |lo| at most half an ulp of hi.
// Products are split by Veltkamp's constant rather than fused, so that the
// same operations give the same bits with or without a fused multiply-add.

namespace slingshot {
namespace trig_parts {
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

// A value that needs no rounding: adding -0.0 leaves every double as it
// is, -0.0 included.
Sum exactly(double v) { return {v, -0.0}; }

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
Sum careful_sine_or_cosine(double x, bool sine) {
    if (!std::isfinite(x)) return exactly(x - x); // NaN
    // Below 2^-27, sin x rounds to x and cos x to 1.
    if (std::fabs(x) < 0x1p-27) return exactly(sine ? x : 1.0);
    const Reduced r = std::fabs(x) < 0x1p20 ? reduced_by_parts(x) : reduced_in_whole_numbers(x);
    // sin(y + q pi/2) = sin y, cos y, -sin y, -cos y; cos one quarter on.
    const int q = r.quarter + (sine ? 0 : 1);
    const Wide v = sin_or_cos(r.y, q % 2 == 0);
    return (q % 4) >= 2 ? Sum{-v.hi, -v.lo} : Sum{v.hi, v.lo};
}

// atan a for 0 < a <= 1.
Wide atan_of_at_most_one(Wide a) {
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
    return Wide{sum.hi * scale, sum.lo * scale};
}

// The quick evaluations start from tables worked out once by the careful
// ones: sin(j pi/128) for j = 0 to 64 (cos(j pi/128) is sin((64 - j) pi/128))
// and atan(i/64) for i = 0 to 64, each to some 100 bits.
struct Tables {
    Wide sine[65];
    Wide arctangent[65];
};

Tables make_tables() {
    Tables t{};
    const Wide step = {half_pi_1 / 64.0, half_pi_2 / 64.0}; // pi/128
    for (int j = 1; j <= 64; ++j) {
        // sin(j step) for j up to 32 (pi/4), cos((64 - j) step) above.
        const bool odd = j <= 32;
        t.sine[j] = sin_or_cos(multiply(step, static_cast<double>(odd ? j : 64 - j)), odd);
    }
    for (int i = 1; i <= 64; ++i) t.arctangent[i] = atan_of_at_most_one(Wide{i / 64.0, 0.0});
    return t;
}

const Tables& tables() {
    static const Tables t = make_tables();
    return t;
}

constexpr double unbounded = HUGE_VAL;

// x - k pi/128 in three parts: the first two have 37 bits, so that k times
// either is exact for |k| below 2^16 (|x| up to 2^10); the three carry
// pi/128 to 2^-131 of itself.
constexpr double step_1 = 0x1.921fb54440000p-6;
constexpr double step_2 = 0x1.68c234c4c0000p-45;
constexpr double step_3 = 0x1.98a2e03707345p-83;
constexpr double steps_per_radian = 0x1.45f306dc9c883p+5; // 128/pi

// x = k pi/128 + y, |y| <= pi/256; with k = 64 q + j (0 <= j < 64),
// sin x = +-sin(j pi/128 + y) or +-cos(j pi/128 + y) by the quarter q, and
// each of those is A cos y + B sin y for A and B from the table:
// sin(s + y) = sin s cos y + cos s sin y, cos(s + y) = cos s cos y - sin s sin y.
//
// The error, R the true |result|. With |y| <= pi/256, |A| <= 2R and
// |B y| <= R. y is within 2^-112 of x - k pi/128 (the first two products
// and the first subtraction are exact, k step_3 and one addition are
// rounded), an absolute 2^-112 in the result; the tables are within
// 2^-100 of themselves, 2^-98 R. cos y - 1 (at most 2^-13.7) and
// sin y / y - 1 (2^-15.3) are Horner's sums in double at y's high part,
// y's low part coming in by the derivative, (B - A y) y_lo; their series
// stop at y^8, 2^-84 R short. Each is within 4 ulps of itself: A (cos y - 1)
// within 2^-63.7 R, B y (sin y / y - 1) within 2^-66.3 R. The products by
// A and B, the last two additions to the tail and the low parts left out
// (A_lo (cos y - 1) above all) add 2^-63.8 R more. In all less than
// 2^-62.6 R, bounded by 2^-61 R (which also covers rounding the bound) plus
// 2^-110. Against the careful evaluation the largest error seen is a tenth
// of the bound.
Estimate quick_sine_or_cosine(double x, bool sine) {
    const double ax = std::fabs(x);
    if (!(ax >= 0x1p-27 && ax <= 0x1p10)) return {0.0, 0.0, unbounded};
    const double k = std::floor(x * steps_per_radian + 0.5);
    const double a = x - k * step_1;
    const Wide s = two_sum(a, -(k * step_2));
    const Wide y = two_sum(s.hi, s.lo - k * step_3);

    const int n = static_cast<int>(k);
    const int j = n & 63;
    const int quarter = ((n >> 6) + (sine ? 0 : 1)) & 3;
    const Tables& t = tables();
    const bool odd_quarter = (quarter & 1) != 0;
    const Wide A = odd_quarter ? t.sine[64 - j] : t.sine[j];
    const Wide B = odd_quarter ? negative(t.sine[j]) : t.sine[64 - j];

    const double y2 = y.hi * y.hi;
    const double cos_less_one = y2 * (-0.5 + y2 * (1.0 / 24.0 + y2 * (-1.0 / 720.0 + y2 * (1.0 / 40320.0))));
    const double sin_ratio_less_one =
        y2 * (-1.0 / 6.0 + y2 * (1.0 / 120.0 + y2 * (-1.0 / 5040.0 + y2 * (1.0 / 362880.0))));
    const Wide p = two_product(B.hi, y.hi);
    const Wide head = two_sum(A.hi, p.hi);
    const double tail = head.lo + p.lo + A.lo + B.lo * y.hi + (B.hi - A.hi * y.hi) * y.lo +
                        B.hi * (y.hi * sin_ratio_less_one) + A.hi * cos_less_one;
    const Wide r = two_sum(head.hi, tail);
    const double error = std::fabs(r.hi) * 0x1p-61 + 0x1p-110;
    return quarter >= 2 ? Estimate{-r.hi, -r.lo, error} : Estimate{r.hi, r.lo, error};
}

} // namespace

Sum careful_sin(double x) { return careful_sine_or_cosine(x, true); }

Sum careful_cos(double x) { return careful_sine_or_cosine(x, false); }

Sum careful_atan(double x) {
    if (std::isnan(x)) return exactly(x);
    const double ax = std::fabs(x);
    // Below 2^-27, atan x rounds to x; above 2^66, to the double nearest
    // pi/2 (1/x is far below half its ulp).
    if (ax < 0x1p-27) return exactly(x);
    if (ax > 0x1p66) return exactly(std::copysign(half_pi_1, x));
    // atan x = pi/2 - atan(1/x) for x > 1.
    Wide a{ax, 0.0};
    const bool inverted = ax > 1.0;
    if (inverted) {
        const double r = 1.0 / ax;
        const Wide p = two_product(r, ax);
        a = quick_two_sum(r, ((1.0 - p.hi) - p.lo) / ax);
    }
    Wide sum = atan_of_at_most_one(a);
    if (inverted) sum = add(half_pi, negative(sum));
    return x < 0.0 ? Sum{-sum.hi, -sum.lo} : Sum{sum.hi, sum.lo};
}

Estimate quick_sin(double x) { return quick_sine_or_cosine(x, true); }

Estimate quick_cos(double x) { return quick_sine_or_cosine(x, false); }

// atan(u/v) = atan c + atan t with t = (u - c v) / (v + c u), where u/v is
// |x| up to 1 and 1/|x| above (atan |x| = pi/2 - atan(1/|x|)), and c the
// nearest i/64 to u/v, so that |t| <= 2^-7. c has 7 bits at most, so c u
// and c v are exact as double-doubles, and u - c v is exact where it must
// be (Sterbenz: c v lies within a factor of 2 of u); t is worked out to
// 2^-100 of itself by one division and its remainder.
//
// The error, R the true result: |t| <= R above all. atan t / t - 1 (at most
// 2^-15.6) is Horner's sum in double, stopping at t^8 (2^-73.5 |t| short),
// within 4 ulps of itself (2^-66.6 |t|); the product by t and the tail's
// additions add 2^-67.5 |t|; the table, pi/2 and t are within 2^-99 R. In
// all less than 2^-65.8 R, bounded by 2^-63 R; the largest error seen is
// an eighth of that.
Estimate quick_atan(double x) {
    const double ax = std::fabs(x);
    if (!(ax >= 0x1p-27 && ax <= 0x1p66)) return {0.0, 0.0, unbounded};
    const bool inverted = ax > 1.0;
    const double i = std::floor((inverted ? 1.0 / ax : ax) * 64.0 + 0.5);
    const double c = i / 64.0;
    Wide numerator, denominator;
    if (!inverted) {
        numerator = {ax - c, 0.0};
        const Wide p = two_product(ax, c);
        const Wide s = two_sum(1.0, p.hi);
        denominator = {s.hi, s.lo + p.lo};
    } else {
        const Wide p = two_product(c, ax);
        numerator = two_sum(1.0 - p.hi, -p.lo);
        denominator = two_sum(ax, c);
    }
    // The remainder of a rounded quotient is a double; worked out exactly.
    const double q = numerator.hi / denominator.hi;
    const Wide m = two_product(q, denominator.hi);
    const double remainder = (((numerator.hi - m.hi) - m.lo) + numerator.lo) - q * denominator.lo;
    const Wide t = {q, remainder / denominator.hi};

    const double t2 = t.hi * t.hi;
    const double odd_ratio_less_one = t2 * (-1.0 / 3.0 + t2 * (1.0 / 5.0 + t2 * (-1.0 / 7.0 + t2 * (1.0 / 9.0))));
    const Wide a = tables().arctangent[static_cast<int>(i)];
    Wide r;
    if (!inverted) {
        const Wide s = two_sum(a.hi, t.hi);
        r = two_sum(s.hi, s.lo + a.lo + t.lo + t.hi * odd_ratio_less_one);
    } else {
        const Wide s1 = two_sum(half_pi_1, -a.hi);
        const Wide s2 = two_sum(s1.hi, -t.hi);
        r = two_sum(s2.hi, s1.lo + s2.lo + half_pi_2 - a.lo - t.lo - t.hi * odd_ratio_less_one);
    }
    const double error = r.hi * 0x1p-63;
    return x < 0.0 ? Estimate{-r.hi, -r.lo, error} : Estimate{r.hi, r.lo, error};
}

// Rounding is monotonic: if both ends of the interval round to the same
// double, so does every value between. lo -+ error are rounded first, by
// far less than the bounds' own slack.
bool settles(const Estimate& e, double& nearest) {
    const double below = e.hi + (e.lo - e.error);
    const double above = e.hi + (e.lo + e.error);
    if (below != above) return false;
    nearest = below;
    return true;
}

} // namespace trig_parts

namespace {

double rounded(trig_parts::Estimate quick, trig_parts::Sum (*careful)(double), double x) {
    double nearest = 0.0;
    if (trig_parts::settles(quick, nearest)) return nearest;
    const trig_parts::Sum s = careful(x);
    return s.hi + s.lo;
}

} // namespace

double rounded_sin(double x) { return rounded(trig_parts::quick_sin(x), trig_parts::careful_sin, x); }

double rounded_cos(double x) { return rounded(trig_parts::quick_cos(x), trig_parts::careful_cos, x); }

double rounded_atan(double x) { return rounded(trig_parts::quick_atan(x), trig_parts::careful_atan, x); }

} // namespace slingshot
