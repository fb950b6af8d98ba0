#pragma once
// Writing a file whole or not at all: the bytes go to a new file beside the
// one named and take its name only once every byte is on disk, so that a
// reader never sees half a file and a failed write leaves nothing behind.
// As careful tools do, a symbolic link is written through (the file it
// leads to is the one replaced, in that file's folder), a file replaced
// keeps its owner, permission bits, ACLs and extended attributes, and what
// is not a regular file (a device, a pipe) is written straight to.
// Where a shell's > would write and a replacement cannot be made (a folder
// the writer may not change, another user's file in a sticky folder such
// as /tmp, a file mounted on its own, a link the system follows by itself
// such as /dev/stdout), the file is written in place as the shell writes
// it: emptied, then written. A file the writer may not write (mode 444) is
// refused, as the shell refuses it.

#include <cstddef>
#include <span>
#include <string>

namespace slingshot {

// Writes bytes as the file at path, replacing any file of that name.
// Returns false, with the reason in *error ("PATH: No space left on
// device", "PATH is write-protected"), when it cannot; then the file of
// that name is as it was and no other file is left (a device, a pipe or a
// file written in place may have taken some of the bytes).
bool replace_file(const std::string& path, std::span<const unsigned char> bytes, std::string* error = nullptr);

// Writes bytes as a new file at path, whole or not at all, never over a
// file that is there: the bytes go to a hidden file beside it, which is
// then linked under the name. Returns false, with the reason in *error,
// when it cannot; *taken is then true when a file of that name was there.
bool create_new_file(const std::string& path, std::span<const unsigned char> bytes, bool* taken = nullptr,
                     std::string* error = nullptr);

// Opens the file at path to be appended to, as a shell's >> opens it: made
// where it is not there (where a symbolic link leads to nothing too, as
// its target), never waiting on a pipe or a device, and refused, with the
// reason in *error ("PATH: not a plain file"), where it is not a plain
// file. Open for reading as well where the file may be read. Returns the
// open file, or -1.
int open_to_append(const std::string& path, std::string* error = nullptr);

// Appends text to the file open as fd (by open_to_append) in one write, so
// that a reader or a program killed meanwhile never sees part of it; a part
// that a full disk cut short is taken back. Returns false, with the reason
// in *error (named by path), when it cannot.
bool append_whole(int fd, const std::string& path, const std::string& text, std::string* error = nullptr);

// Both: opens the file at path, appends text, and closes it.
bool append_whole(const std::string& path, const std::string& text, std::string* error = nullptr);

} // namespace slingshot
