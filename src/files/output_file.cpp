#include "files/output_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace slingshot {
namespace {

// The folder part of path, with its final slash ("" for a bare name).
std::string folder_of(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool write_all(int fd, std::span<const unsigned char> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

bool replace_file(const std::string& path, std::span<const unsigned char> bytes, std::string* error) {
    const auto fail = [&](int why) {
        if (error) *error = path + ": " + std::strerror(why);
        return false;
    };
    if (path.empty() || path.back() == '/') return fail(EISDIR);

    // A hidden name in the same folder, so that the rename stays on one
    // file system; O_EXCL with the mode a plain new file gets (the umask
    // applies), tried under a few names in case another writer holds one.
    // The name is cut short where needed so that it stays within the
    // file system's limit on a name's length.
    const std::string base = path.substr(folder_of(path).size()).substr(0, 200);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder_of(path) + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) +
                    ".part";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);

    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    int why = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) why = errno;
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0) return true;
    if (written && closed) why = errno;
    ::unlink(temporary.c_str());
    return fail(why);
}

} // namespace slingshot
