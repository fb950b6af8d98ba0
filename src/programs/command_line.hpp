#pragma once
// What both programs' command lines share.

#include <string_view>

namespace slingshot {

// Writes text to standard output and checks that it got there, as the GNU
// tools do: when it could not be written (a full disk, a closed output),
// says so on standard error. Returns the exit status, 0 or 1.
int print_to_stdout(std::string_view program, std::string_view text);

} // namespace slingshot
