#include "files/input_file.hpp"
#include "words/words.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace slingshot {

SmallFile read_small_file(const std::string& path, std::size_t most_bytes, std::string* text, std::string* why) {
    text->clear();
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a
    // writer, and a device may wait for anything.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return SmallFile::absent;
        *why = std::strerror(errno);
        return SmallFile::refused;
    }
    struct stat info {};
    std::string refusal;
    if (::fstat(fd, &info) != 0) {
        refusal = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        refusal = say(Words::files_not_plain);
    } else if (static_cast<std::size_t>(info.st_size) > most_bytes) {
        refusal = say(Words::files_too_large, {{"kib", std::to_string(most_bytes / 1024)}});
    } else {
        // One more byte than the most asked for: a file that grows while it
        // is read is refused as one that was too large.
        text->resize(most_bytes + 1);
        std::size_t got = 0;
        while (got < text->size()) {
            const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                refusal = std::strerror(errno);
                break;
            }
            if (n == 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (refusal.empty() && got > most_bytes) {
            refusal = say(Words::files_too_large, {{"kib", std::to_string(most_bytes / 1024)}});
        }
        text->resize(got);
    }
    ::close(fd);
    if (refusal.empty()) return SmallFile::read;
    text->clear();
    *why = refusal;
    return SmallFile::refused;
}

} // namespace slingshot
