#pragma once
// Reading a small file the program is told of (a settings file of the
// desktop's) without ever waiting on it: opened without blocking, read only
// when it is a plain file, and only up to a size that such a file never
// comes near, so that a pipe, a device or an endless file in its place
// holds nothing up and fills no memory.

#include <cstddef>
#include <string>

namespace slingshot {

enum class SmallFile {
    read,    // *text holds the whole file
    absent,  // there is no such file
    refused, // it could not be read; *why says why ("not a plain file")
};

// Reads the file at path whole into *text, when it is a plain file of at
// most most_bytes.
SmallFile read_small_file(const std::string& path, std::size_t most_bytes, std::string* text, std::string* why);

} // namespace slingshot
