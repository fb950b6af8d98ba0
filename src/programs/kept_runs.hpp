#pragma once
// What the window keeps of its runs: Ctrl+S saves the screen and the run's
// figures into the user's Pictures folder, the same files as
// slingshot-render writes for the same keys; with --runs, each finished
// run adds its row to a table of runs.

#include <ctime>
#include <map>
#include <optional>
#include <string>

#include "core/screen.hpp"
#include "files/runs_table.hpp"
#include "follower/run_follower.hpp"

namespace slingshot {

using Environment = std::map<std::string, std::string>;

// Where Ctrl+S saves.
struct PicturesFolder {
    std::string path;
    // Why the user directories file could not be read, where it could not
    // ("PATH: not a plain file"); the path is then the home folder.
    std::string unread;
};

// The user's Pictures folder as the XDG user directories name it
// (XDG_PICTURES_DIR in $XDG_CONFIG_HOME/user-dirs.dirs, ~/.config by
// default), read as xdg-user-dir reads it, when it is a folder; else the
// home folder. The file is a shell script to xdg-user-dir; here it is never
// run: a value is taken in double or single quotes or none, with $HOME or
// ${HOME} in it and nothing else expanded, and a line with anything else
// is passed over. The file is read without waiting, only when it is a plain
// file and small, so that whatever stands in its place never holds up the
// window.
PicturesFolder pictures_folder(const Environment& env);

// The process's own environment, for pictures_folder.
Environment process_environment();

// What the window does with the runs it follows: each finished run's row
// goes to the table of runs, and Ctrl+S saves the latest.
class KeptRuns {
public:
    // Where finished runs are appended, and in which form; checked first
    // by open_runs_file.
    void append_runs_to(std::string path, bool explored_columns = false) {
        runs_path_ = std::move(path);
        explored_columns_ = explored_columns;
    }

    // A run is over: its row is appended, where there is a table of runs.
    void run_ended(const RunRecord& run);

    // Saves the screen as a PNG and, once `run` has seen a run start, that
    // run's frames so far as a CSV, as new files in folder named by the
    // time and the scenario. Returns what the title bar says: where they
    // went (the folder's name as valid UTF-8), or why they could not be
    // saved.
    std::string save(const Screen& screen, const RunFollower& run, const PicturesFolder& folder,
                     std::time_t now) const;

    // A row that could not be appended, and why; said once.
    std::optional<std::string> take_append_error();

private:
    std::string runs_path_;
    bool explored_columns_ = false;
    std::optional<std::string> append_error_;
};

// Appends rows (each ended by "\n", with the explored values' columns or
// without) to the table of runs at path, opened again as a shell's >>
// opens it: a file that is not there (deleted meanwhile, or where a link
// leads to nothing) is made, and a new or empty one gets the header of the
// rows' form first; a table of runs of that form is taken as it is, its
// rows written with its own line ends. Returns false, with the reason in
// error, for a file that is not such a table (then left as it is, and
// not_table set; a table of the other form is not), one that is not a
// plain file (a pipe, a device: never waited on), or one that cannot be
// read or written.
bool append_to_runs_file(const std::string& path, const std::string& rows, bool& not_table, std::string& error,
                         bool explored_columns = false);

// Makes the file at path ready to take the rows of a session's runs, and
// says in *explored_columns which form they are to take: a new or empty
// file's rows have the explored values' columns when the runs explore
// values, a table's rows its own. A table without those columns is
// refused for runs that explore values (not_table set), as are the files
// append_to_runs_file refuses: nothing is added to a table of runs.
bool open_runs_file(const std::string& path, bool& not_table, std::string& error, bool explored = false,
                    bool* explored_columns = nullptr);

} // namespace slingshot
