#pragma once
// Writing a file whole or not at all: the bytes go to a new file beside the
// one named and take its name only once every byte is on disk, so that a
// reader never sees half a file and a failed write leaves nothing behind.
// As careful tools do, a symbolic link is written through (the file it
// leads to is the one replaced, in that file's folder), a file replaced
// keeps its permission bits, and what is not a regular file (a device, a
// pipe) is written straight to.

#include <cstddef>
#include <span>
#include <string>

namespace slingshot {

// Writes bytes as the file at path, replacing any file of that name.
// Returns false, with the reason in *error, when it cannot; then the file
// of that name is as it was and no other file is left (a device or a pipe
// may have taken some of the bytes).
bool replace_file(const std::string& path, std::span<const unsigned char> bytes, std::string* error = nullptr);

} // namespace slingshot
