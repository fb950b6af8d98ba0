/*
 * Reads, checks and words the values a run can be started with. Typed text goes through
 * decimal_value and then the range in the infos table, and comes back from take_start_value as a
 * value or a refusal. In the other direction, shortest_number uses decimal_value to test that its
 * text reads back as the same double, so a change to the parser also affects how numbers and
 * ranges are printed.
 */
#include "explore/start_values.hpp"

#include "core/decimal_text.hpp"

#include <cmath>
#include <algorithm>
#include <cstdint>

namespace slingshot {
namespace {

// The rows must stand in the order of the StartValue enumerators, since info uses the enumerator
// as an index. The masses have no measure; their fifth field only fills the place, and range_text
// does not read it.
constexpr StartValueInfo infos[] = {
    {"m2-angle", Words::explore_m2_angle, Words::explore_m2_angle_value, true, Words::explore_m2_angle_measured, 0.0,
     360.0},
    {"launch-speed", Words::explore_launch_speed, Words::explore_launch_speed_value, true,
     Words::explore_launch_speed_measured, 0.0, 3.0},
    {"m2-mass", Words::explore_m2_mass, Words::explore_m2_mass_value, false, Words::explore_m2_mass, 0.0, 1000.0},
    {"m3-mass", Words::explore_m3_mass, Words::explore_m3_mass_value, false, Words::explore_m3_mass, 0.0, 1000.0},
};

// Compared directly, so the locale has no say in what counts as a digit.
bool digit(char c) { return c >= '0' && c <= '9'; }

// Exact up to n = 22, the largest that decimal_value asks for.
double power_of_ten(int n) {
    double p = 1.0;
    while (n-- > 0) p *= 10.0;
    return p;
}

} // namespace

std::optional<double> decimal_value(std::string_view t) {
    // Digits with an optional sign, point and exponent, and nothing else;
    // up to 19 significant digits kept exactly, the rest left out.
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::uint64_t mantissa = 0;
    int kept = 0, exponent = 0, digits = 0;
    bool point = false;
    // A second point ends the loop and is then refused as left-over text.
    for (; i < t.size() && (digit(t[i]) || (t[i] == '.' && !point)); ++i) {
        if (t[i] == '.') {
            point = true;
            continue;
        }
        ++digits;
        // Nineteen digits always fit in 64 bits, so the mantissa cannot overflow. Leading zeros do
        // not use up the allowance.
        if (kept < 19 && (mantissa != 0 || t[i] != '0')) {
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(t[i] - '0');
            ++kept;
            // "12.5" gives 125 with exponent -1; "0.05" gives 5 with exponent -2, one step from
            // the zero after the point and one from the 5.
            if (point) --exponent;
        } else if (mantissa != 0 && !point) {
            ++exponent; // a digit beyond those kept, before the point
        } else if (mantissa == 0 && point) {
            --exponent; // a zero after the point, before the first digit
        }
    }
    // Refuses empty text, a lone sign and a lone point.
    if (digits == 0) return std::nullopt;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        const bool down = i < t.size() && t[i] == '-';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        int e = 0, e_digits = 0;
        // The cap keeps a long exponent from overflowing int; 1e999999 still grows past the
        // largest double and is refused below.
        for (; i < t.size() && digit(t[i]); ++i, ++e_digits) e = std::min(e * 10 + (t[i] - '0'), 100000);
        if (e_digits == 0) return std::nullopt;
        exponent += down ? -e : e;
    }
    if (i != t.size()) return std::nullopt;
    // Returning before the scaling also makes the exponent of a zero irrelevant: 0e999 is 0.
    if (mantissa == 0) return 0.0; // -0 is 0
    // The mantissa times a power of ten: a single rounding, and so the
    // double nearest the number, for up to 15 digits and powers of ten up
    // to 10^22 (each of which a double holds exactly); beyond them the same
    // on every host all the same, as every step is.
    double value = static_cast<double>(mantissa);
    // Brings the exponent within -22 to 22: 1e30 becomes 1e22 with 8 left over. Stopping at
    // infinity or zero keeps huge exponents to a few passes. A number too small for a double ends
    // as zero and is not refused.
    for (; exponent > 22 && std::isfinite(value); exponent -= 22) value *= 1e22;
    for (; exponent < -22 && value > 0.0; exponent += 22) value /= 1e22;
    if (value > 0.0 && std::isfinite(value)) {
        // Negative powers divide because 10 is exact in a double and 0.1 is not: 12.5 is 125 / 10.
        value = exponent >= 0 ? value * power_of_ten(exponent) : value / power_of_ten(-exponent);
    }
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

namespace {

// The ends are worded by shortest_number, so 360.0 reads "360".
std::string range_text(const StartValueInfo& v) {
    const std::string least = shortest_number(v.least), most = shortest_number(v.most), what = say(v.words);
    if (!v.has_measure) return say(Words::explore_range, {{"least", least}, {"most", most}, {"what", what}});
    return say(Words::explore_range_measured,
               {{"least", least}, {"most", most}, {"what", what}, {"measured", say(v.measured)}});
}

} // namespace

const StartValueInfo& info(StartValue which) { return infos[static_cast<int>(which)]; }

std::optional<StartValue> start_value_named(std::string_view name) {
    for (const StartValue v : every_start_value) {
        if (name == info(v).name) return v;
    }
    return std::nullopt;
}

// Gives a reference into the caller's struct, so assigning through it sets or empties that value.
// m3_mass leaves the switch so that every path returns something.
std::optional<double>& value_of(StartValues& values, StartValue which) {
    switch (which) {
    case StartValue::m2_angle: return values.m2_angle;
    case StartValue::launch_speed: return values.launch_speed;
    case StartValue::m2_mass: return values.m2_mass;
    case StartValue::m3_mass: break;
    }
    return values.m3_mass;
}

const std::optional<double>& value_of(const StartValues& values, StartValue which) {
    // The cast only lets both overloads share one switch; nothing is written, and the result is
    // const again.
    return value_of(const_cast<StartValues&>(values), which);
}

std::string range_words(StartValue which) {
    const StartValueInfo& v = info(which);
    return range_text(v);
}

// Does not test the text itself; it is for a value already found unacceptable.
std::string refusal(StartValue which, std::string_view text) {
    const StartValueInfo& v = info(which);
    const std::string range = range_text(v);
    if (text.empty()) return say(Words::explore_refused_empty, {{"name", v.name}, {"range", range}});
    return say(Words::explore_refused, {{"name", v.name}, {"range", range}, {"given", text}});
}

TakenValue take_start_value(StartValue which, std::string_view text) {
    const StartValueInfo& v = info(which);
    const std::optional<double> value = decimal_value(text);
    // Both ends are accepted: an angle of 360 is taken, 360.5 refused.
    if (!value || !(*value >= v.least && *value <= v.most)) return {std::nullopt, refusal(which, text)};
    return {value, {}};
}

std::string shortest_number(double value) {
    // The first text that reads back equal has the fewest decimals: 1.02 fails as "1" and "1.0",
    // then passes. 1e-20 is still all zeros at 17 decimals and falls through to general_text.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        std::string text = fixed_text(value, decimals);
        if (decimal_value(text) == value) return text;
    }
    return general_text(value, 17);
}

std::string value_text(StartValue which, double value) {
    if (which != StartValue::m2_angle) return shortest_number(value);
    // The angle shown is the one taken_start_angle returns, which need not be the number passed
    // in.
    return fixed_text(taken_start_angle(value), 2);
}

std::string explored_words(const StartValues& values) {
    std::string text;
    for (const StartValue which : every_start_value) {
        const std::optional<double>& value = value_of(values, which);
        if (!value) continue;
        const std::string said = say(info(which).value, {{"value", value_text(which, *value)}});
        // All the words so far become the "first" part of the next join, so three values pass
        // through the list phrase twice.
        text = text.empty() ? said : say(Words::narrate_list, {{"first", text}, {"next", said}});
    }
    return text;
}

std::string explored_names(const StartValues& values) {
    std::string text;
    for (const StartValue which : every_start_value) {
        // Tests whether a value is held, not its size: a mass set to 0 is still named.
        if (!value_of(values, which)) continue;
        if (!text.empty()) text += ' ';
        text += info(which).name;
    }
    return text;
}

} // namespace slingshot
