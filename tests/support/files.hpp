#pragma once
// Files for the tests: a scratch folder of their own, and what a file or a
// folder holds.

#include <filesystem>
#include <string>
#include <vector>

namespace slingshot::testing {

// A new folder under the temporary folder, taken away with all it holds.
struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The names in it, sorted.
    std::vector<std::string> names() const;

    std::filesystem::path path;
};

// A file's bytes; empty where it cannot be read.
std::string file_text(const std::filesystem::path& file);

// The names in a folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& folder);

} // namespace slingshot::testing
