#include "programs/kept_runs.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <fstream>
#include <sstream>
#include <vector>

#include "files/output_file.hpp"
#include "files/png_file.hpp"

extern char** environ;

namespace slingshot {
namespace {

std::string get(const Environment& env, const std::string& name) {
    const auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A value of user-dirs.dirs: "$HOME/Pictures" or "/absolute", in double
// quotes, with \-escapes; nullopt for anything else.
std::optional<std::string> user_dir_value(std::string_view quoted, const std::string& home) {
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return std::nullopt;
    quoted = quoted.substr(1, quoted.size() - 2);
    std::string value;
    if (quoted.substr(0, 5) == "$HOME" && (quoted.size() == 5 || quoted[5] == '/')) {
        value = home;
        quoted.remove_prefix(5);
    } else if (quoted.empty() || quoted.front() != '/') {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
        value += quoted[i];
    }
    return value;
}

} // namespace

Environment process_environment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry = *e;
        const auto eq = entry.find('=');
        if (eq != std::string::npos) env.emplace(entry.substr(0, eq), entry.substr(eq + 1));
    }
    return env;
}

std::string pictures_folder(const Environment& env) {
    std::string home = get(env, "HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    std::string config = get(env, "XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line, pictures;
    while (std::getline(dirs, line)) {
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (std::string_view(line).substr(start, key.size()) != key) continue;
        std::string_view value = std::string_view(line).substr(start + key.size());
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) {
            value.remove_suffix(1);
        }
        if (const auto v = user_dir_value(value, home)) pictures = *v;
    }
    if (is_folder(pictures)) return pictures;
    return home.empty() ? "." : home;
}

void KeptRuns::follow(CycleEvent event, const CycleProgress& p) {
    switch (event) {
    case CycleEvent::run_start:
        has_run_ = true;
        record_ = RunRecord{p.options, p.options.slow_update, {}};
        table_ = RunTable{};
        return;
    case CycleEvent::frame:
        if (p.frame > table_.rows()) table_.add(p.observed, p.state);
        return;
    case CycleEvent::report: {
        record_.figures = p.figures;
        if (runs_path_.empty()) return;
        std::string error;
        if (!append_whole(runs_path_, runs_row(record_), &error) && !append_error_) append_error_ = error;
        return;
    }
    default:
        return;
    }
}

std::optional<std::string> KeptRuns::take_append_error() {
    std::optional<std::string> error;
    error.swap(append_error_);
    return error;
}

std::string KeptRuns::save(const Screen& screen, const std::string& folder, std::time_t now) const {
    std::vector<unsigned char> png;
    std::string error;
    if (!encode_png(screen, false, png, &error)) return "could not save the picture: " + error;
    std::tm t{};
    ::localtime_r(&now, &t);
    // The names are built up piece by piece: GCC 12 at -O3 takes a literal
    // added to a temporary string for an overlapping copy, a false warning.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d-%H%M%S", &t);
    std::string stem = std::string("slingshot-") + when;
    if (has_run_) {
        stem += '-';
        stem += scenario_name(record_.choice, record_.slow_update);
    }
    const std::string csv = has_run_ ? table_.csv() : std::string();
    const std::string base = (folder.empty() || folder.back() == '/' ? folder : folder + "/");
    for (int n = 1; n <= 100; ++n) {
        std::string name = base + stem;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        bool taken = false;
        if (has_run_) {
            // Both names must be free; the table is made first, the picture
            // after it, and a table left without its picture is taken back.
            if (!create_new_file(name + ".csv", std::span(reinterpret_cast<const unsigned char*>(csv.data()),
                                                          csv.size()),
                                 &taken, &error)) {
                if (taken) continue;
                return "could not save: " + error;
            }
        }
        if (!create_new_file(name + ".png", png, &taken, &error)) {
            if (has_run_) ::unlink((name + ".csv").c_str());
            if (taken) continue;
            return "could not save: " + error;
        }
        const std::string file = name.substr(base.size());
        return has_run_ ? "saved " + file + ".png and .csv in " + folder
                        : "saved " + file + ".png in " + folder + " (no run yet, so no table)";
    }
    return "could not save: every name for " + stem + " is taken in " + folder;
}

namespace {

// What an existing file of runs begins and ends with: enough to tell a table
// of runs from anything else without reading it all. Empty where it could
// not be read; *why says why.
struct TableEnds {
    std::string start; // its first bytes, up to the header's length and one more
    char last = '\n';  // its last byte ('\n' for an empty file)
    bool empty = true;
};

std::optional<TableEnds> read_table_ends(const std::string& path, std::string& error) {
    // Never held up by a pipe or a device: opened without waiting, and only
    // a plain file is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    struct stat info {};
    TableEnds ends;
    int why = 0;
    if (::fstat(fd, &info) != 0) {
        why = errno;
    } else if (!S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    } else if (info.st_size > 0) {
        ends.empty = false;
        std::string start(std::string_view(runs_table_header).size() + 1, '\0');
        const ssize_t got = ::pread(fd, start.data(), start.size(), 0);
        const ssize_t last = ::pread(fd, &ends.last, 1, info.st_size - 1);
        if (got < 0 || last != 1) why = got < 0 || last < 0 ? errno : EIO;
        ends.start = start.substr(0, got < 0 ? 0 : static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (why == EINVAL) {
        error = path + ": not a plain file; a table of runs is kept only in one";
        return std::nullopt;
    }
    if (why != 0) {
        error = path + ": " + std::strerror(why);
        return std::nullopt;
    }
    return ends;
}

} // namespace

bool open_runs_file(const std::string& path, bool& not_table, std::string& error) {
    not_table = false;
    const std::string header = std::string(runs_table_header) + "\n";
    // A file that is there is only read: it needs no new file beside it
    // (its folder may not be the user's to write, its disk may be full).
    struct stat there {};
    if (::stat(path.c_str(), &there) != 0) {
        if (errno != ENOENT) {
            error = path + ": " + std::strerror(errno);
            return false;
        }
        bool taken = false;
        if (create_new_file(path, std::span(reinterpret_cast<const unsigned char*>(header.data()), header.size()),
                            &taken, &error)) {
            return true;
        }
        if (!taken) return false; // made by someone else meanwhile: read as any other
    }
    const std::optional<TableEnds> ends = read_table_ends(path, error);
    if (!ends) return false;
    // The table's rule judged on its two ends: the start as it is, followed
    // by a byte that is not a line's end where the file does not end in one.
    if (!ends->empty && !is_runs_table(ends->start + (ends->last == '\n' ? "" : "?"))) {
        not_table = true;
        error = path + ": not a table of runs (its first line is not \"" + runs_table_header +
                "\"); it is left as it is";
        return false;
    }
    if (ends->empty) return append_whole(path, header, &error);
    // A file that can be read but not written is found out now, not at the
    // end of the first run.
    if (::access(path.c_str(), W_OK) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace slingshot
