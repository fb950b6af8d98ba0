#pragma once
// Numbers as the program prints them.

#include <string>
#include <string_view>

namespace slingshot {

// A number as print_number_line writes it, the way BASIC prints one: a blank
// (or the sign), the digits and a trailing blank.
std::string number_text(double value);

// The line print_using_line writes, without its line end: the format's
// "####.##" field replaced by the value, right-aligned in those seven
// characters with two decimals; a value too wide for the field is printed
// whole after a "%".
std::string using_text(std::string_view format, double value);

} // namespace slingshot
