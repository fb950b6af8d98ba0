#include "files/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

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

// Where writing to path lands: path itself, or where its symbolic links
// lead, followed as the system follows them (and as far). *found is the
// status of what is there, if anything is.
std::string follow_links(std::string path, std::optional<struct stat>& found, int& why) {
    constexpr int most_links = 40; // Linux's own limit
    for (int links = 0; links <= most_links; ++links) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            why = errno == ENOENT ? 0 : errno;
            found.reset();
            return path;
        }
        if (!S_ISLNK(st.st_mode)) {
            why = 0;
            found = st;
            return path;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) {
            why = errno;
            return path;
        }
        target.resize(static_cast<std::size_t>(n));
        path = !target.empty() && target[0] == '/' ? target : folder_of(path) + target;
    }
    why = ELOOP;
    return path;
}

} // namespace

bool replace_file(const std::string& path, std::span<const unsigned char> bytes, std::string* error) {
    const auto fail = [&](int why) {
        if (error) *error = path + ": " + std::strerror(why);
        return false;
    };
    if (path.empty() || path.back() == '/') return fail(EISDIR);

    std::optional<struct stat> found;
    int why = 0;
    const std::string target = follow_links(path, found, why);
    if (why != 0) return fail(why);
    if (found && S_ISDIR(found->st_mode)) return fail(EISDIR);
    if (found && !S_ISREG(found->st_mode)) {
        // A device or a pipe has no folder to be replaced in: the bytes go
        // straight to it, and an error writing them is an error.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) return fail(errno);
        bool written = write_all(fd, bytes);
        why = errno;
        if (::close(fd) != 0 && written) {
            written = false;
            why = errno;
        }
        return written || fail(why);
    }

    // A hidden name in the target's folder, so that the rename stays on one
    // file system; O_EXCL with the mode a plain new file gets (the umask
    // applies), tried under a few names in case another writer holds one.
    // The name is cut short where needed so that it stays within the
    // file system's limit on a name's length.
    const std::string base = target.substr(folder_of(target).size()).substr(0, 200);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder_of(target) + "." + base + "." + std::to_string(::getpid()) + "-" +
                    std::to_string(attempt) + ".part";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);

    // A file replaced keeps who may read and write it: its owner and group
    // as far as the writer may give them (root may; another user only a
    // group of its own, and otherwise the file is the writer's, as a new one
    // would be), then its mode, which a change of owner would clear in part.
    if (found && ::fchown(fd, found->st_uid, found->st_gid) != 0) {
        [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), found->st_gid);
    }
    const bool mode_kept = !found || ::fchmod(fd, found->st_mode & 07777) == 0;
    const bool written = mode_kept && write_all(fd, bytes) && ::fsync(fd) == 0;
    why = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) why = errno;
    if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    if (written && closed) why = errno;
    ::unlink(temporary.c_str());
    return fail(why);
}

bool create_new_file(const std::string& path, std::span<const unsigned char> bytes, bool* taken, std::string* error) {
    if (taken) *taken = false;
    const auto fail = [&](int why) {
        if (error) *error = path + ": " + std::strerror(why);
        return false;
    };
    const std::string folder = folder_of(path);
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = folder + ".slingshot." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return fail(errno);
    }
    if (fd < 0) return fail(EEXIST);
    const bool written = write_all(fd, bytes) && ::fsync(fd) == 0;
    int why = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) why = errno;
    // link() never replaces what is there, as rename() would.
    const bool linked = written && closed && ::link(temporary.c_str(), path.c_str()) == 0;
    if (written && closed && !linked) why = errno;
    ::unlink(temporary.c_str());
    if (linked) return true;
    if (written && closed && (why == EPERM || why == EOPNOTSUPP)) {
        // A file system without hard links (FAT, on a USB stick): the file
        // is made under its name at once, still never over another.
        const int direct = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (direct >= 0) {
            const bool ok = write_all(direct, bytes);
            why = errno;
            if (::close(direct) == 0 && ok) return true;
            ::unlink(path.c_str());
            return fail(why);
        }
        why = errno;
    }
    if (taken) *taken = why == EEXIST;
    return fail(why);
}

bool append_whole(const std::string& path, const std::string& text, std::string* error) {
    const auto fail = [&](int why) {
        if (error) *error = path + ": " + std::strerror(why);
        return false;
    };
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return fail(errno);
    // One write: a regular file takes it whole, or gives an error.
    ssize_t n = -1;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    int why = errno;
    const bool whole = n == static_cast<ssize_t>(text.size());
    if (n >= 0 && !whole) why = ENOSPC;
    const bool closed = ::close(fd) == 0;
    if (whole && !closed) why = errno;
    return (whole && closed) || fail(why);
}

} // namespace slingshot
