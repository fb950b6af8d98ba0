#include "programs/command_line.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace slingshot {

int print_to_stdout(std::string_view program, std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Buffered output meets a full disk only when it is flushed.
    if (written && std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    const int why = errno;
    std::fprintf(stderr, "%.*s: write error%s%s\n", static_cast<int>(program.size()), program.data(),
                 why != 0 ? ": " : "", why != 0 ? std::strerror(why) : "");
    return 1;
}

} // namespace slingshot
