#include "core/decimal_text.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace slingshot {
namespace {

// A double's exact decimal expansion ends: it is a whole number times a
// power of two. Its digits before the point are at most 309, after it at
// most 1074 (the smallest subnormal's), never both many; rounding adds at
// most most_precision zeros and a carry.
constexpr std::size_t most_digits = 1076 + static_cast<std::size_t>(most_precision);
constexpr std::uint32_t limb_base = 1'000'000'000;

// The decimal digits of a finite double's magnitude, every one of them,
// `fraction` of them after the point and at least one before it.
struct ExactDigits {
    char digits[most_digits];
    std::size_t count = 0;
    std::size_t fraction = 0;

    explicit ExactDigits(double value);
    std::size_t whole() const { return count - fraction; }
    // The first digit that is not 0; a zero's is its units.
    std::size_t first() const {
        std::size_t at = 0;
        while (at < count && digits[at] == '0') ++at;
        return at < count ? at : whole() - 1;
    }
    void round(std::size_t keep);
};

ExactDigits::ExactDigits(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    if (exponent == 0) {
        exponent = 1; // subnormal
    } else {
        mantissa |= std::uint64_t{1} << 52;
    }
    exponent -= 1075; // |value| = mantissa * 2^exponent

    // mantissa * 2^exponent, or for a negative exponent mantissa * 5^-exponent
    // (the value times 10^-exponent), in limbs of nine digits, lowest first.
    std::uint32_t limbs[1076 / 9 + 2] = {static_cast<std::uint32_t>(mantissa % limb_base),
                                                static_cast<std::uint32_t>(mantissa / limb_base)};
    std::size_t used = 2;
    const auto multiply = [&](std::uint32_t by) {
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < used; ++i) {
            carry += std::uint64_t{limbs[i]} * by;
            limbs[i] = static_cast<std::uint32_t>(carry % limb_base);
            carry /= limb_base;
        }
        for (; carry != 0; carry /= limb_base) limbs[used++] = static_cast<std::uint32_t>(carry % limb_base);
    };
    for (int left = exponent; left > 0; left -= 29) multiply(std::uint32_t{1} << std::min(left, 29));
    for (int left = -exponent; left > 0; left -= 13) {
        std::uint32_t power = 1;
        for (int i = std::min(left, 13); i > 0; --i) power *= 5; // 5^13 < 2^31
        multiply(power);
    }

    fraction = exponent < 0 ? static_cast<std::size_t>(-exponent) : 0;
    // The limbs' digits, highest first, without the zeros before the first
    // digit that counts, but as many as the fraction and its units need.
    while (count + 9 * used <= fraction) digits[count++] = '0';
    bool leading = true;
    for (std::size_t limb = used; limb-- > 0;) {
        std::uint32_t unit = limb_base / 10;
        for (std::size_t place = 9 * limb + 8; unit != 0; --place, unit /= 10) {
            const char digit = static_cast<char>('0' + limbs[limb] / unit % 10);
            leading = leading && digit == '0' && place > fraction;
            if (!leading) digits[count++] = digit;
        }
    }
}

// Rounds to the first `keep` digits as printf rounds the exact value: to
// nearest, half to even. The digits after them are left out, or become 0
// before the point; a carry can make the number a digit longer ("999" ->
// "1000").
void ExactDigits::round(std::size_t keep) {
    const std::size_t units = whole();
    const std::size_t kept = std::max(keep, units);
    if (keep >= count) {
        std::fill(digits + count, digits + keep, '0');
    } else {
        const char next = digits[keep];
        const bool beyond = std::any_of(digits + keep + 1, digits + count, [](char d) { return d != '0'; });
        const bool odd = keep > 0 && (digits[keep - 1] - '0') % 2 == 1;
        std::fill(digits + keep, digits + kept, '0');
        bool carry = next > '5' || (next == '5' && (beyond || odd));
        for (std::size_t i = keep; carry && i-- > 0;) {
            carry = digits[i] == '9';
            digits[i] = carry ? '0' : static_cast<char>(digits[i] + 1);
        }
        if (carry) {
            std::memmove(digits + 1, digits, kept);
            digits[0] = '1';
            count = kept + 1;
            fraction = kept - units;
            return;
        }
    }
    count = kept;
    fraction = kept - units;
}

// printf's %f with `precision` decimals, or %g with `precision` digits.
std::string written(double value, int precision, bool general) {
    char text[most_digits + 8];
    std::size_t length = 0;
    const auto put = [&](const char* from, std::size_t n) {
        std::memcpy(text + length, from, n);
        length += n;
    };
    if (std::signbit(value)) text[length++] = '-';
    if (!std::isfinite(value)) {
        put(std::isnan(value) ? "nan" : "inf", 3);
        return {text, length};
    }
    ExactDigits exact(value);
    const auto wanted = static_cast<std::size_t>(std::clamp(precision, general ? 1 : 0, most_precision));
    exact.round(general ? exact.first() + wanted : exact.whole() + wanted);
    const std::size_t first = exact.first();
    const long exponent = static_cast<long>(exact.whole()) - 1 - static_cast<long>(first);
    const bool exponent_form = general && (exponent < -4 || exponent >= static_cast<long>(wanted));
    if (exponent_form) {
        put(exact.digits + first, 1);
        text[length++] = '.';
        put(exact.digits + first + 1, wanted - 1);
    } else {
        put(exact.digits, exact.whole());
        text[length++] = '.';
        put(exact.digits + exact.whole(), exact.count - exact.whole());
    }
    // %g leaves out the fraction's trailing zeros, and a point with nothing
    // after it goes.
    if (general) {
        while (text[length - 1] == '0') --length;
    }
    if (text[length - 1] == '.') --length;
    if (exponent_form) {
        const auto magnitude = static_cast<unsigned long>(std::labs(exponent));
        text[length++] = 'e';
        text[length++] = exponent < 0 ? '-' : '+';
        if (magnitude >= 100) text[length++] = static_cast<char>('0' + magnitude / 100);
        text[length++] = static_cast<char>('0' + magnitude / 10 % 10);
        text[length++] = static_cast<char>('0' + magnitude % 10);
    }
    return {text, length};
}

} // namespace

std::string fixed_text(double value, int decimals) { return written(value, decimals, false); }

std::string general_text(double value, int digits) { return written(value, digits, true); }

} // namespace slingshot
