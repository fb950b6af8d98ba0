/*
 * Builds the text of a number first, without touching the screen, and then has print_line write it
 * and end the line.
 */
#include "display/number_format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace slingshot {

std::string number_text(double value) {
    char digits[32];
    if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::trunc(value)) {
        // The frame counter takes this path 625 times a run.
        const auto whole = static_cast<long long>(std::fabs(value));
        *std::to_chars(digits, digits + sizeof digits - 1, whole).ptr = '\0';
    } else {
        // Fractions, NaN, infinities and sizes from 1e15 up come here; 1234.5678 is cut to seven
        // significant digits, 1234.568.
        std::snprintf(digits, sizeof digits, "%.7g", std::fabs(value));
    }
    // The digits come from the absolute value, so the sign is added only here; -0.0 gets the
    // blank.
    std::string text(1, std::signbit(value) && value != 0.0 ? '-' : ' ');
    text += digits;
    text += ' ';
    return text;
}

std::string using_text(std::string_view format, double value) {
    constexpr std::string_view field = "####.##";
    const auto at = format.find(field);
    if (at == std::string_view::npos) return std::string(format);
    char number[400];
    std::snprintf(number, sizeof number, "%7.2f", value);
    std::string text(format.substr(0, at));
    // The format pads to seven characters but never shortens: 9999.99 just fits, while 10000 takes
    // eight and comes out as %10000.00.
    if (std::string_view(number).size() > field.size()) text += '%';
    text += number;
    text += format.substr(at + field.size());
    return text;
}

void print_number_line(Screen& screen, double value) { screen.print_line(number_text(value)); }

void print_using_line(Screen& screen, std::string_view format, double value) {
    screen.print_line(using_text(format, value));
}

} // namespace slingshot
