#include "files/output_file.hpp"
#include "words/words.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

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
// status of what is there, if anything is. The links in /proc (/dev/stdout
// leads to one) stand for files a process holds open, not for names in a
// folder: at the first of them, why is set to EXDEV.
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
        if (path.starts_with("/proc/")) {
            why = EXDEV;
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

// Copies the extended attributes of the file at from, its access ACL among
// them, to the file open as fd; false when one cannot be copied. An access
// ACL that fd took from its folder's default ACL, and from has none of, is
// taken away again.
bool copy_attributes(const std::string& from, int fd) {
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0) return errno == ENOTSUP; // a file system without them
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0) return false;
    names.resize(static_cast<std::size_t>(size));
    constexpr const char* access_acl = "system.posix_acl_access";
    bool has_acl = false;
    for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        has_acl = has_acl || std::strcmp(name, access_acl) == 0;
        ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        if (length < 0) return false;
        std::vector<char> value(static_cast<std::size_t>(length));
        length = ::getxattr(from.c_str(), name, value.data(), value.size());
        if (length < 0 || ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(length), 0) != 0) return false;
    }
    return has_acl || ::fremovexattr(fd, access_acl) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// The reason an error number gives, in the words of the messages.
std::string reason(int why) { return why == EPIPE ? say(Words::files_broken_pipe) : std::strerror(why); }

// Writes bytes to what path names as a shell's > does: opened as it is,
// emptied if it is a file, written, and for a file flushed to the disk.
// Returns 0, or the error number of what failed.
int write_in_place(const std::string& path, std::span<const unsigned char> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int why = 0;
    if (!write_all(fd, bytes) || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fsync(fd) != 0)) why = errno;
    if (::close(fd) != 0 && why == 0) why = errno;
    return why;
}

// Errors that say a file can be written, but not replaced: its folder is
// not the writer's to change (or not for this file, in a sticky folder
// such as /tmp), or the file is a mount point of its own.
bool cannot_replace(int why) { return why == EACCES || why == EPERM || why == EROFS || why == EBUSY || why == EXDEV; }

} // namespace

bool replace_file(const std::string& path, std::span<const unsigned char> bytes, std::string* error) {
    const auto fail = [&](int why) {
        if (error) *error = path + ": " + reason(why);
        return false;
    };
    if (path.empty() || path.back() == '/') return fail(EISDIR);

    // What is there, as the system finds it.
    struct stat there {};
    const bool exists = ::stat(path.c_str(), &there) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    if (exists && S_ISDIR(there.st_mode)) return fail(EISDIR);
    // A device or a pipe has no folder to be replaced in: the bytes go
    // straight to it, and an error writing them is an error.
    if (exists && !S_ISREG(there.st_mode)) {
        const int why = write_in_place(path, bytes);
        return why == 0 || fail(why);
    }
    // A file its owner has made read-only is refused, as a shell refuses it.
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        if (errno != EACCES) return fail(errno);
        if (error) *error = say(Words::files_write_protected, {{"path", path}});
        return false;
    }
    const auto in_place = [&] {
        const int why = write_in_place(path, bytes);
        return why == 0 || fail(why);
    };

    std::optional<struct stat> found;
    int why = 0;
    const std::string target = follow_links(path, found, why);
    if (!exists && why != 0) return fail(why);
    // A link the system follows by itself (/dev/stdout, /proc/self/fd/N)
    // leads to a file held open, not to a folder it could be replaced in.
    if (exists && (why != 0 || !found || found->st_dev != there.st_dev || found->st_ino != there.st_ino)) {
        return in_place();
    }
    // A file with other names (hard links) is one file under each of them:
    // replacing it under one name would leave the others with the old bytes.
    if (exists && there.st_nlink > 1) return in_place();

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
        if (fd < 0 && errno != EEXIST) return exists && cannot_replace(errno) ? in_place() : fail(errno);
    }
    if (fd < 0) return fail(EEXIST);

    // A file replaced keeps who may read and write it: its owner and group
    // as far as the writer may give them (root may; another user only a
    // group of its own, and otherwise the file is the writer's, as a new one
    // would be), its extended attributes and ACLs, then its mode, which a
    // change of owner would clear in part. Where the attributes cannot all
    // be kept, the file is written in place instead, keeping them all.
    if (found && ::fchown(fd, found->st_uid, found->st_gid) != 0) {
        [[maybe_unused]] const int group_only = ::fchown(fd, static_cast<uid_t>(-1), found->st_gid);
    }
    if (found && !copy_attributes(target, fd)) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return in_place();
    }
    const bool mode_kept = !found || ::fchmod(fd, found->st_mode & 07777) == 0;
    const bool written = mode_kept && write_all(fd, bytes) && ::fsync(fd) == 0;
    why = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed) why = errno;
    if (written && closed && ::rename(temporary.c_str(), target.c_str()) == 0) return true;
    if (written && closed) why = errno;
    ::unlink(temporary.c_str());
    if (written && closed && exists && cannot_replace(why)) return in_place();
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

int open_to_append(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = path + ": " + why;
        return -1;
    };
    // O_NONBLOCK: a pipe without a reader would otherwise hold the open up
    // (read and write, it never does), and a device may. O_CREAT without
    // O_EXCL follows a link to where nothing is, as the shell does.
    constexpr int flags = O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | flags, 0666);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat info {};
    const bool stated = ::fstat(fd, &info) == 0;
    const int why = errno;
    if (!stated || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(stated ? say(Words::files_not_plain) : std::string(std::strerror(why)));
    }
    return fd;
}

bool append_whole(int fd, const std::string& path, const std::string& text, std::string* error) {
    const auto fail = [&](int why) {
        if (error) *error = path + ": " + std::strerror(why);
        return false;
    };
    // One write: a regular file takes it whole, or gives an error.
    ssize_t n = -1;
    do {
        n = ::write(fd, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    int why = errno;
    const bool whole = n == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    if (n >= 0 && !whole) why = n == static_cast<ssize_t>(text.size()) ? errno : ENOSPC;
    if (n > 0 && n < static_cast<ssize_t>(text.size())) {
        // A disk that filled part of the way: the part written is taken
        // back, where it is still the file's end, so that the table never
        // holds a partial row.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        struct stat now {};
        if (end >= n && ::fstat(fd, &now) == 0 && now.st_size == end) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, end - n);
        }
    }
    return whole || fail(why);
}

bool append_whole(const std::string& path, const std::string& text, std::string* error) {
    const int fd = open_to_append(path, error);
    if (fd < 0) return false;
    const bool appended = append_whole(fd, path, text, error);
    const int why = errno;
    if (::close(fd) != 0 && appended) {
        if (error) *error = path + ": " + std::strerror(errno);
        return false;
    }
    errno = why;
    return appended;
}

} // namespace slingshot
