#pragma once
// The four values a run can be started with beyond the answers, as the
// command line, the page's address and its Explore panel name them: each
// one's name, what it is in words, its range, and how a typed value is
// taken or refused. One table for every program, so that each refuses the
// same values with the same words.

#include <optional>
#include <string>
#include <string_view>

#include "physics/model.hpp"
#include "words/words.hpp"

namespace slingshot {

enum class StartValue { m2_angle, launch_speed, m2_mass, m3_mass };
inline constexpr StartValue every_start_value[] = {StartValue::m2_angle, StartValue::launch_speed,
                                                   StartValue::m2_mass, StartValue::m3_mass};

struct StartValueInfo {
    const char* name;  // on the command line (--NAME) and in the page's address
    Word words;        // what it is: "m2's start angle"
    Word value;        // a value of it in words: "m2's start angle {value} degrees"
    bool has_measure;  // whether it is measured in something of its own
    Word measured;     // how: "in degrees"
    // The range, both ends included. Over the whole of it, every figure of
    // every frame stays a finite number: a near collision can fling m3 away
    // at thousands of units, but a launch from rest still climbs or falls
    // for longer than a run before it could reach m1, and m2 and m3 never
    // meet exactly.
    double least, most;
};

const StartValueInfo& info(StartValue which);
std::optional<StartValue> start_value_named(std::string_view name);

std::optional<double>& value_of(StartValues& values, StartValue which);
const std::optional<double>& value_of(const StartValues& values, StartValue which);

// A decimal number as typed: digits with an optional point, sign and
// exponent, and nothing else, read as the double nearest it; nullopt for
// anything else, or one too large for a double.
std::optional<double> decimal_value(std::string_view text);

// A value as typed: a decimal number (digits with an optional point,
// sign and exponent, "98.6", "-0", "1e3"), whole, within its range.
// Anything else (blanks around it, "1,5", "nan", "inf", hexadecimal) is
// refused with a message that names the value and its range. -0 is 0.
struct TakenValue {
    std::optional<double> value;
    std::string error; // when refused
};
TakenValue take_start_value(StartValue which, std::string_view text);

// "a number from 0 to 360 (m2's start angle in degrees)"
std::string range_words(StartValue which);

// "m2-angle must be a number from 0 to 360 (m2's start angle in degrees),
// not 'abc'"
std::string refusal(StartValue which, std::string_view text);

// A number with as few decimals as read back give the same double: 1.02,
// 200, 0.30000000000000004 (and, where no 17 decimals do, as %.17g).
std::string shortest_number(double value);

// A value as the words and tables give it: the start angle with the
// report's two decimals, the others as short as they are exact.
std::string value_text(StartValue which, double value);

// The values explored, in words, in the order of the table: "m2's start
// angle 98.60 degrees, m2's mass 200"; empty when none is.
std::string explored_words(const StartValues& values);

// Their names, separated by blanks: "m2-angle m2-mass".
std::string explored_names(const StartValues& values);

} // namespace slingshot
