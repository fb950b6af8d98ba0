#include "programs/kept_runs.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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

std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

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
    std::string stem = "slingshot-" + std::to_string(t.tm_year + 1900) + "-" + two(t.tm_mon + 1) + "-" +
                       two(t.tm_mday) + "-" + two(t.tm_hour) + two(t.tm_min) + two(t.tm_sec);
    if (has_run_) stem += "-" + scenario_name(record_.choice, record_.slow_update);
    const std::string& csv = table_.csv();
    const std::string base = (folder.empty() || folder.back() == '/' ? folder : folder + "/");
    for (int n = 1; n <= 100; ++n) {
        const std::string name = base + stem + (n == 1 ? "" : "-" + std::to_string(n));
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

bool open_runs_file(const std::string& path, bool& not_table, std::string& error) {
    not_table = false;
    const std::string header = std::string(runs_table_header) + "\n";
    bool taken = false;
    if (create_new_file(path, std::span(reinterpret_cast<const unsigned char*>(header.data()), header.size()), &taken,
                        &error)) {
        return true;
    }
    if (!taken) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    if (!is_runs_table(content)) {
        not_table = true;
        error = path + ": not a table of runs (its first line is not \"" + runs_table_header +
                "\"); it is left as it is";
        return false;
    }
    if (content.empty()) return append_whole(path, header, &error);
    // A file that can be read but not written is found out now, not at the
    // end of the first run.
    if (::access(path.c_str(), W_OK) != 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace slingshot
