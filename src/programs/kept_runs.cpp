#include "programs/kept_runs.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string_view>
#include <sstream>
#include <vector>

#include "core/utf8.hpp"
#include "files/input_file.hpp"
#include "files/output_file.hpp"
#include "files/png_file.hpp"
#include "words/words.hpp"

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

// The value of a line of user-dirs.dirs, rest being what follows its "=",
// as a shell takes the word: quoted in double quotes (where \ escapes
// $, `, " and \), in single quotes, or not at all (where \ escapes any
// character), $HOME and ${HOME} expanded in all but single quotes. Only a
// blank, a ; or a comment may follow it. nullopt for anything else a shell
// would do more with (another variable, a command, a ~).
std::optional<std::string> user_dir_value(std::string_view rest, const std::string& home) {
    std::string value;
    std::size_t i = 0;
    const auto name_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    // At a $: $HOME or ${HOME} is the home folder, a $ before what cannot
    // start a name is itself, anything else is refused.
    const auto dollar = [&]() -> bool {
        const std::string_view after = rest.substr(i + 1);
        if (after.starts_with("{HOME}")) {
            value += home;
            i += 7;
        } else if (after.starts_with("HOME") && (after.size() == 4 || !name_char(after[4]))) {
            value += home;
            i += 5;
        } else if (after.empty() || !(name_char(after[0]) || std::string_view("{(@*#?$!-").find(after[0]) !=
                                                                  std::string_view::npos)) {
            value += '$';
            ++i;
        } else {
            return false;
        }
        return true;
    };
    constexpr std::string_view word_ends = " \t\r;";
    constexpr std::string_view shell_only = "`<>|&()";
    while (i < rest.size() && word_ends.find(rest[i]) == std::string_view::npos) {
        const char c = rest[i];
        if (c == '"') {
            for (++i;; ) {
                if (i >= rest.size()) return std::nullopt; // never closed
                const char q = rest[i];
                if (q == '"') break;
                if (q == '\\' && i + 1 < rest.size() && std::string_view("$`\"\\").find(rest[i + 1]) !=
                                                            std::string_view::npos) {
                    value += rest[i + 1];
                    i += 2;
                } else if (q == '$') {
                    if (!dollar()) return std::nullopt;
                } else if (q == '`') {
                    return std::nullopt;
                } else {
                    value += q;
                    ++i;
                }
            }
            ++i;
        } else if (c == '\'') {
            const auto close = rest.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            value += rest.substr(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == '\\') {
            if (i + 1 >= rest.size()) return std::nullopt; // a line continued
            value += rest[i + 1];
            i += 2;
        } else if (c == '$') {
            if (!dollar()) return std::nullopt;
        } else if ((c == '~' && i == 0) || shell_only.find(c) != std::string_view::npos) {
            return std::nullopt;
        } else {
            value += c;
            ++i;
        }
    }
    const auto blanks = [&] {
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r')) ++i;
    };
    blanks();
    if (i < rest.size() && rest[i] == ';') {
        ++i;
        blanks();
    }
    if (i < rest.size() && rest[i] != '#') return std::nullopt;
    return value;
}

// The user directories file: desktops write a few hundred bytes.
constexpr std::size_t user_dirs_most_bytes = 64 * 1024;

// The folder's name as the title can show it: what is not UTF-8, and
// control characters, become U+FFFD.
std::string readable(std::string_view name) {
    std::string out;
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t c = next_code_point(name, pos);
        append_utf8(out, c < 0x20 || c == 0x7F ? replacement_character : c);
    }
    return out;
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

PicturesFolder pictures_folder(const Environment& env) {
    std::string home = get(env, "HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    std::string config = get(env, "XDG_CONFIG_HOME");
    if (config.empty() || config.front() != '/') config = home + "/.config";
    const std::string dirs_path = config + "/user-dirs.dirs";
    std::string dirs, why;
    PicturesFolder folder;
    if (read_small_file(dirs_path, user_dirs_most_bytes, &dirs, &why) == SmallFile::refused) {
        folder.unread = dirs_path + ": " + why;
    }
    std::string pictures;
    for (std::size_t at = 0; at < dirs.size();) {
        const auto end = std::min(dirs.find('\n', at), dirs.size());
        std::string_view line = std::string_view(dirs).substr(at, end - at);
        at = end + 1;
        const auto start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) continue;
        line.remove_prefix(start);
        if (line.starts_with("export ")) {
            line.remove_prefix(7);
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        }
        constexpr std::string_view key = "XDG_PICTURES_DIR=";
        if (!line.starts_with(key)) continue;
        // The last line that sets it counts, as in the shell.
        if (const auto v = user_dir_value(line.substr(key.size()), home)) pictures = *v;
    }
    if (!pictures.empty() && pictures.front() == '/' && is_folder(pictures)) {
        folder.path = pictures;
    } else {
        folder.path = home.empty() ? "." : home;
    }
    return folder;
}

void KeptRuns::run_ended(const RunRecord& run) {
    if (runs_path_.empty()) return;
    std::string error;
    bool not_table = false;
    if (!append_to_runs_file(runs_path_, runs_row(run, explored_columns_), not_table, error, explored_columns_) &&
        !append_error_) {
        append_error_ = error;
    }
}

std::optional<std::string> KeptRuns::take_append_error() {
    std::optional<std::string> error;
    error.swap(append_error_);
    return error;
}

std::string KeptRuns::save(const Screen& screen, const RunFollower& run, const PicturesFolder& where,
                           std::time_t now) const {
    const std::string& folder = where.path;
    std::vector<unsigned char> png;
    std::string error;
    if (!encode_png(screen, false, png, &error)) return say(Words::window_not_saved_picture, {{"why", error}});
    std::tm t{};
    ::localtime_r(&now, &t);
    // The names are built up piece by piece: GCC 12 at -O3 takes a literal
    // added to a temporary string for an overlapping copy, a false warning.
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d-%H%M%S", &t);
    const bool has_run = run.has_run();
    std::string stem = std::string("slingshot-") + when;
    if (has_run) {
        stem += '-';
        stem += scenario_name(run.record().choice, run.record().slow_update);
    }
    const std::string csv = has_run ? run.table().csv() : std::string();
    const std::string base = (folder.empty() || folder.back() == '/' ? folder : folder + "/");
    for (int n = 1; n <= 100; ++n) {
        std::string name = base + stem;
        if (n > 1) {
            name += '-';
            name += std::to_string(n);
        }
        bool taken = false;
        if (has_run) {
            // Both names must be free; the table is made first, the picture
            // after it, and a table left without its picture is taken back.
            if (!create_new_file(name + ".csv", std::span(reinterpret_cast<const unsigned char*>(csv.data()),
                                                          csv.size()),
                                 &taken, &error)) {
                if (taken) continue;
                return say(Words::window_not_saved, {{"why", readable(error)}});
            }
        }
        if (!create_new_file(name + ".png", png, &taken, &error)) {
            if (has_run) ::unlink((name + ".csv").c_str());
            if (taken) continue;
            return say(Words::window_not_saved, {{"why", readable(error)}});
        }
        const std::string file = name.substr(base.size());
        const std::string in = readable(folder);
        std::string said = say(has_run ? Words::window_saved : Words::window_saved_picture_only,
                               {{"file", file}, {"folder", in}});
        if (!where.unread.empty()) {
            said = say(Words::window_saved_folder_unknown, {{"said", said}, {"why", readable(where.unread)}});
        }
        return said;
    }
    return say(Words::window_names_taken, {{"stem", stem}, {"folder", readable(folder)}});
}

namespace {

// The start of a table of runs, as far as it tells its form (a byte-order
// mark, the header and its line end), with "\n" or "?" after it for the
// table's last byte, whether or not it ends in a newline: enough to tell a
// table of runs from anything else without reading it all. nullopt, with
// errno set, where it could not be read.
std::optional<std::string> table_ends(int fd, off_t size) {
    std::string start(3 + std::string_view(runs_table_header).size() + std::string_view(explored_runs_columns).size() + 2,
                      '\0');
    const ssize_t got = ::pread(fd, start.data(), start.size(), 0);
    char last = 0;
    const ssize_t got_last = ::pread(fd, &last, 1, size - 1);
    if (got < 0 || got_last < 0) return std::nullopt;
    if (got_last != 1) {
        errno = EIO;
        return std::nullopt;
    }
    start.resize(static_cast<std::size_t>(got));
    if (static_cast<off_t>(start.size()) < size) start += last == '\n' ? "\n" : "?";
    return start;
}

} // namespace

namespace {

// What append_to_runs_file does, and the form of the table it found (or
// made), for open_runs_file.
bool append_rows(const std::string& path, const std::string& rows, bool& not_table, std::string& error,
                 std::optional<bool> explored_columns, bool& found_explored_columns) {
    not_table = false;
    const int fd = open_to_append(path, &error);
    if (fd < 0) {
        if (error == path + ": " + say(Words::files_not_plain)) error = say(Words::runs_only_in_plain_file, {{"why", error}});
        return false;
    }
    struct stat info {};
    std::string text;
    if (::fstat(fd, &info) != 0) {
        error = path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (info.st_size == 0) {
        // New, made again after it was deleted, or emptied: the header first.
        found_explored_columns = explored_columns.value_or(false);
        text = runs_header({"\n", found_explored_columns}) + "\n" + rows;
    } else {
        RunsTableForm form;
        const std::optional<std::string> ends = table_ends(fd, info.st_size);
        // A file that may be written but not read is taken at its word.
        if (!ends && errno != EBADF) {
            error = path + ": " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (ends && !is_runs_table(*ends, &form)) {
            not_table = true;
            error = say(Words::runs_not_a_table, {{"path", path}, {"header", runs_table_header}});
            ::close(fd);
            return false;
        }
        if (!ends) form.explored_columns = explored_columns.value_or(false);
        found_explored_columns = form.explored_columns;
        if (explored_columns && *explored_columns != form.explored_columns) {
            not_table = true;
            error = say(form.explored_columns ? Words::runs_other_columns : Words::runs_older_columns, {{"path", path}});
            ::close(fd);
            return false;
        }
        text = in_form(rows, form);
    }
    const bool appended = text.empty() || append_whole(fd, path, text, &error);
    if (::close(fd) != 0 && appended) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    return appended;
}

} // namespace

bool append_to_runs_file(const std::string& path, const std::string& rows, bool& not_table, std::string& error,
                         bool explored_columns) {
    bool found = false;
    return append_rows(path, rows, not_table, error, explored_columns, found);
}

bool open_runs_file(const std::string& path, bool& not_table, std::string& error, bool explored,
                    bool* explored_columns) {
    // A session that explores nothing adds its rows to a table of either
    // form; one that explores values only to one that has their columns.
    bool found = false;
    const bool opened = append_rows(path, "", not_table, error, explored ? std::optional<bool>(true) : std::nullopt, found);
    if (explored_columns) *explored_columns = found;
    return opened;
}

} // namespace slingshot
