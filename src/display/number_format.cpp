/*
 * Builds the text for printed numbers as plain strings, which the two print functions then hand to
 * the screen's print_line. The string builders need no screen.
 */
#include "display/number_format.hpp"

#include <charconv>
#include <cmath>

#include "core/decimal_text.hpp"

namespace slingshot {

std::string number_text(double value) {
    // signbit is true for -0.0 as well, so the comparison with zero gives that a blank.
    std::string text(1, std::signbit(value) && value != 0.0 ? '-' : ' ');
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        // The frame counter takes this path 625 times a run.
        char digits[24];
        // Below 1e15 the cast is exact and the digits fit the buffer. to_chars writes no
        // terminator; its returned pointer marks the end.
        text.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(std::fabs(value))).ptr);
    } else {
        text += general_text(std::fabs(value), 7);
    }
    text += ' ';
    return text;
}

std::string using_text(std::string_view format, double value) {
    constexpr std::string_view field = "####.##";
    const auto at = format.find(field);
    if (at == std::string_view::npos) return std::string(format);
    std::string number = fixed_text(value, 2);
    if (number.size() < field.size()) number.insert(0, field.size() - number.size(), ' ');
    std::string text(format.substr(0, at));
    // 3.14159 becomes "3.14" padded to seven characters; 12345.678 needs eight, "12345.68", and is
    // printed as "%12345.68".
    if (number.size() > field.size()) text += '%';
    text += number;
    text += format.substr(at + field.size());
    return text;
}

void print_number_line(Screen& screen, double value) { screen.print_line(number_text(value)); }

void print_using_line(Screen& screen, std::string_view format, double value) {
    screen.print_line(using_text(format, value));
}

} // namespace slingshot
