#pragma once
// Numbers as the program prints them on the screen: the run screen's frame
// counter and mass, and the report's figures.

#include <string>
#include <string_view>

#include "core/screen.hpp"

namespace slingshot {

// A number the way BASIC prints one: a blank (or the sign), the digits and a
// trailing blank.
std::string number_text(double value);

// The format's "####.##" field replaced by the value, right-aligned in those
// seven characters with two decimals; a value too wide for the field is
// printed whole after a "%".
std::string using_text(std::string_view format, double value);

// Each writes its text at the cursor, then ends the line.
void print_number_line(Screen& screen, double value);
void print_using_line(Screen& screen, std::string_view format, double value);

} // namespace slingshot
