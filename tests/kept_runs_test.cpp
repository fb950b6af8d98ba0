// What the window keeps of its runs: the table of runs --runs appends to,
// the files Ctrl+S saves, and where they go.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/output_file.hpp"
#include "programs/kept_runs.hpp"
#include "support/files.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

namespace fs = std::filesystem;

using testing::file_text;
using testing::names_in;
using testing::ScratchFolder;

// The whole program, headless, on one scenario, its cycle followed as the
// window follows it.
void run_followed(KeptRuns& kept, const RunOptions& options,
                  const std::function<void(CycleEvent, const CycleProgress&, const Screen&, const RunFollower&)>&
                      also = {}) {
    // Everything the program will read is queued on the host before run() is called, because run()
    // does not return until the program is over and nothing here could type in between.
    testing::HeadlessProgram program;
    testing::answer(program.host, options);
    program.host.type(" ");
    program.host.type(std::string(1, key_escape));
    // A local struct cannot capture the function's variables, so it carries a pointer to kept, set
    // just below and before any event can reach it. It passes on the finished run's record and
    // ignores the progress.
    struct : RunOutlet {
        KeptRuns* kept = nullptr;
        void run_ended(const CycleProgress&, const RunRecord& run) override { kept->run_ended(run); }
    } rows;
    rows.kept = &kept;
    // The follower keeps hold of rows by address, so rows is declared before it and outlives it.
    RunFollower follower(&rows);
    program.progress.listener = [&](CycleEvent event, const CycleProgress& p) {
        // The follower takes each event before also does. A callback that saves at frame 100
        // therefore finds frame 100 already among the followed ones; with the order reversed the
        // saved table would end a frame earlier.
        follower.follow(event, p);
        // The default for also is an empty std::function, and calling one throws
        // std::bad_function_call, hence the test.
        if (also) also(event, p, program.screen(), follower);
    };
    program.run();
}

// Runs each known scenario through the whole program into one table and builds the expected text
// beside it. The comparison at the end covers the whole file, so a missing, doubled or misplaced
// row fails as surely as a wrong figure.
TEST(KeptRuns, EachFinishedRunAppendsItsRowWithTheVerdict) {
    ScratchFolder folder;
    const std::string path = (folder.path / "runs.csv").string();
    bool not_table = true;
    std::string error;
    // Opening makes the table and gives it its header, so this comes before the first run and the
    // expected text starts with that header.
    ASSERT_TRUE(open_runs_file(path, not_table, error)) << error;
    KeptRuns kept;
    kept.append_runs_to(path);
    std::string want = std::string(runs_table_header) + "\n";
    for (const testing::KnownRun& known : testing::known_runs) {
        const RunOptions options =
            testing::scenario_options(known.choice.speed_down, known.choice.large_scale, known.choice.heavy_m3);
        run_followed(kept, options);
        char row[200];
        // The speed column is a fixed "fast" because scenario_options is given no slow flag here.
        // Figures are rounded to two decimals, so the default scenario's row reads
        // up,small,fast,0,51.64,44.90,38.59,99.20,escapes.
        std::snprintf(row, sizeof row, "%s,%s,fast,%s,%.2f,%.2f,%.2f,%.2f,%s\n", known.choice.speed_down ? "down" : "up",
                      known.choice.large_scale ? "large" : "small", known.choice.heavy_m3 ? "20" : "0",
                      known.v3_start, known.v3_end, known.v3_escape, known.start_angle,
                      // Sped up, m3 escapes in every scenario; slowed, it falls back.
                      known.choice.speed_down ? "falls back" : "escapes");
        want += row;
    }
    EXPECT_EQ(file_text(path), want);
    EXPECT_FALSE(kept.take_append_error());
}

// Each case gives the file's bytes before opening, whether it is taken, and its bytes after. A
// file counts as a table only if it starts with the full header line and ends with a complete row;
// only a missing or empty file is written to.
TEST(KeptRuns, OnlyATableOfRunsIsTakenAndWhatIsRefusedIsLeftAsItWas) {
    const std::string header = std::string(runs_table_header) + "\n";
    const std::string row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n";
    const struct {
        const char* what;
        std::optional<std::string> before; // none: no file
        bool taken;
        std::string after;
    } cases[] = {
        {"no file: made with the header", std::nullopt, true, header},
        {"an empty file: given the header", "", true, header},
        {"a table of runs", header + row, true, header + row},
        {"the header alone", header, true, header},
        {"other text", "milk\n", false, "milk\n"},
        {"the header without its newline", std::string(runs_table_header), false, std::string(runs_table_header)},
        {"a last row cut short", header + "up,sm", false, header + "up,sm"},
        {"another table's header", "frame,time\n", false, "frame,time\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const fs::path path = folder.path / "runs.csv";
        // No value leaves the path without a file, while an empty string makes an empty file: two
        // different cases. The unnamed stream is closed at the end of the statement, so the bytes
        // are in the file before it is opened below.
        if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
        // Starts false, so the refused cases pass only if the call itself sets it.
        bool not_table = false;
        std::string error;
        EXPECT_EQ(open_runs_file(path.string(), not_table, error), c.taken) << c.what << ": " << error;
        EXPECT_EQ(not_table, !c.taken) << c.what;
        EXPECT_EQ(file_text(path), c.after) << c.what;
        // The folder must hold the table alone: a lock, backup or temporary file left beside it
        // would show up here.
        EXPECT_EQ(names_in(folder.path), std::vector<std::string>{"runs.csv"}) << c.what;
    }
}

// What is no plain file is refused at once, never read: a pipe would hold the
// window up before it opens, a device would be read without end.
TEST(KeptRuns, WhatIsNoPlainFileIsRefusedAtOnce) {
    ScratchFolder folder;
    const fs::path fifo = folder.path / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder.path / "folder");
    for (const std::string& path : {fifo.string(), std::string("/dev/zero"), (folder.path / "folder").string()}) {
        // Starts true, the opposite of what is expected, so that the call has to clear it.
        bool not_table = true;
        std::string error;
        EXPECT_FALSE(open_runs_file(path, not_table, error)) << path;
        // not_table is kept for a file whose text was looked at and found to be something else. A
        // path that is no plain file fails with the flag false and the reason in error.
        EXPECT_FALSE(not_table) << path;
        // rfind with a start of 0 can match only at the very beginning, so this asks whether the
        // message starts with the path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    }
    // Refusing must neither remove nor replace what stood at the path.
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"fifo", "folder"}));
}

// A disk that fills part of the way through a row: the part written is taken
// back, so that the table never holds a partial row and is still taken as a
// table afterwards. Needs a small file system of its own (root may mount one).
TEST(KeptRuns, ARowTheDiskHadNoRoomForIsTakenBackWhole) {
    ScratchFolder folder;
    // The user is checked first, so a mount is tried only as root. The small file system is laid
    // over the scratch folder itself, which must be unmounted again before the folder is cleared
    // away.
    if (::geteuid() != 0 || ::mount("tmpfs", folder.path.c_str(), "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << "needs to mount a small tmpfs (root)";
    }
    const fs::path path = folder.path / "runs.csv";
    const std::string header = std::string(runs_table_header) + "\n";
    const std::string row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n";
    // The row is 48 bytes, so the loop stops once the table has at least 8120 bytes, and at most
    // 8167: 25 to 72 bytes short of 8192. At most one more whole row fits, and the failure comes
    // within an append or two.
    std::string table = header;
    while (table.size() + row.size() < 8192 - row.size() / 2) table += row;
    std::ofstream(path, std::ios::binary) << table;
    std::string error;
    bool appended = true;
    while (appended) {
        // The expected text grows only when append_whole reports success. After the failure that
        // ends the loop, table holds exactly the rows that were written whole.
        appended = append_whole(path.string(), row, &error);
        if (appended) table += row;
    }
    // This is the system's wording for ENOSPC; it shows that the append failed for lack of room
    // and not for some other reason.
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(file_text(path), table);
    // A table with a last row cut short would be refused, so being taken again confirms that the
    // partial row is gone. The flag is not looked at here; only the result counts.
    bool not_table = true;
    EXPECT_TRUE(open_runs_file(path.string(), not_table, error)) << error;
    ::umount(folder.path.c_str());
}

// Saves twice at frame 100 with the same time, into a folder where the first name is already in
// use. The names must move on to -2 and then -3, and both tables must hold the frames up to that
// moment.
TEST(KeptRuns, SavingMidRunGivesTheFramesSoFarAndNeverTakesANameInUse) {
    ScratchFolder folder;
    KeptRuns kept;
    // A fixed time gives both saves the same stem, which forces the clash of names. The stamp is
    // in local time, so the test forms its own with localtime_r instead of spelling it out.
    const std::time_t when = 1'700'000'000;
    std::tm t{};
    ::localtime_r(&when, &t);
    char stamp[80];
    std::strftime(stamp, sizeof stamp, "slingshot-%Y-%m-%d-%H%M%S-up-small-fast-m0", &t);
    const std::string stem = stamp;
    // Someone's own file under the first name.
    std::ofstream(folder.path / (stem + ".png")) << "mine";
    std::vector<std::string> said;
    run_followed(kept, testing::scenario_options(false, false, false),
                 [&](CycleEvent event, const CycleProgress& p, const Screen& screen, const RunFollower& run) {
                     if (event == CycleEvent::frame && p.frame == 100) {
                         said.push_back(kept.save(screen, run, {folder.path.string(), ""}, when));
                         said.push_back(kept.save(screen, run, {folder.path.string(), ""}, when));
                     }
                 });
    ASSERT_EQ(said.size(), 2u);
    // Only the .png of the plain stem was taken, yet the .csv gets -2 as well: a picture and its
    // table share one number, so they can be matched by name.
    EXPECT_EQ(said[0], "saved " + stem + "-2.png and .csv in " + folder.path.string());
    // The names are listed in byte order, where '-' comes before '.', so the numbered files
    // precede the plain .png.
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{stem + "-2.csv", stem + "-2.png", stem + "-3.csv",
                                                               stem + "-3.png", stem + ".png"}));
    EXPECT_EQ(file_text(folder.path / (stem + ".png")), "mine");
    const std::string csv = file_text(folder.path / (stem + "-2.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101) << "the header and the first 100 frames";
    // Looks for a line that begins with frame 100. Together with the count of 101 line ends it
    // shows that the table reaches the frame at which it was saved.
    EXPECT_EQ(csv.rfind("\n100,", csv.size() - 2) != std::string::npos, true);
    EXPECT_EQ(file_text(folder.path / (stem + "-3.csv")), csv);
    // A PNG file begins with one byte that is not ASCII, followed by the letters PNG, so the
    // letters are at offsets 1 to 3.
    EXPECT_EQ(file_text(folder.path / (stem + "-2.png")).substr(1, 3), "PNG");
}

// Each case writes a user-dirs.dirs and gives the folder that must come out. The home folder is
// the fallback when no line gives an existing absolute folder. A line that cannot be used does not
// undo an earlier good one: Bilder followed by $USER/x still gives Bilder.
TEST(KeptRuns, ThePicturesFolderAsTheUserDirectoriesNameIt) {
    ScratchFolder home;
    fs::create_directories(home.path / ".config");
    // The folders the cases name have to exist, since a folder that is not there yields the home
    // folder. "Gone" is deliberately not made.
    fs::create_directories(home.path / "Bilder");
    fs::create_directories(home.path / "my \"shots\"");
    fs::create_directories(home.path / "elsewhere");
    const std::string h = home.path.string();
    const struct {
        const char* what;
        std::optional<std::string> dirs; // none: no user-dirs.dirs
        // An empty config_home stands for XDG_CONFIG_HOME not being set, and the file is then put
        // in .config under the home folder.
        std::string config_home, want;
    } cases[] = {
        {"no file: the home folder", std::nullopt, "", h},
        {"under $HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", h + "/Bilder"},
        {"an absolute path", "XDG_PICTURES_DIR=\"" + h + "/Bilder\"\n", "", h + "/Bilder"},
        {"quotes escaped", "XDG_PICTURES_DIR=\"$HOME/my \\\"shots\\\"\"\n", "", h + "/my \"shots\""},
        {"a folder that is not there: the home folder", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", "", h},
        {"commented out", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", h},
        {"$HOME alone: the home folder", "XDG_PICTURES_DIR=\"$HOME\"\n", "", h},
        {"a relative path is not allowed", "XDG_PICTURES_DIR=\"Bilder\"\n", "", h},
        {"another name's folder is not taken", "XDG_DESKTOP_DIR=\"$HOME/Bilder\"\n", "", h},
        {"the last of two lines counts", "XDG_PICTURES_DIR=\"$HOME/Gone\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "",
         h + "/Bilder"},
        {"XDG_CONFIG_HOME names where the file is", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", h + "/elsewhere",
         h + "/Bilder"},
        // As the shell that xdg-user-dir sources the file with takes it.
        {"unquoted", "XDG_PICTURES_DIR=$HOME/Bilder\n", "", h + "/Bilder"},
        {"${HOME} in quotes", "XDG_PICTURES_DIR=\"${HOME}/Bilder\"\n", "", h + "/Bilder"},
        {"${HOME} unquoted", "XDG_PICTURES_DIR=${HOME}/Bilder\n", "", h + "/Bilder"},
        {"single quotes: nothing expanded", "XDG_PICTURES_DIR='" + h + "/Bilder'\n", "", h + "/Bilder"},
        {"single-quoted $HOME is no variable", "XDG_PICTURES_DIR='$HOME/Bilder'\n", "", h},
        {"a blank escaped, unquoted", "XDG_PICTURES_DIR=$HOME/my\\ \\\"shots\\\"\n", "", h + "/my \"shots\""},
        {"pieces quoted differently", "XDG_PICTURES_DIR=$HOME/'my '\"\\\"shots\\\"\"\n", "", h + "/my \"shots\""},
        {"exported, with a comment after it", "export XDG_PICTURES_DIR=\"$HOME/Bilder\"  # mine\n", "",
         h + "/Bilder"},
        {"a line ended by CR LF", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\r\n", "", h + "/Bilder"},
        {"indented, then ;", "  XDG_PICTURES_DIR=\"$HOME/Bilder\";\n", "", h + "/Bilder"},
        // Nothing else is expanded or run: such a line is passed over.
        {"another variable", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIR=\"$USER/x\"\n", "", h + "/Bilder"},
        {"a command", "XDG_PICTURES_DIR=\"$(echo $HOME/Bilder)\"\n", "", h},
        {"a command in backquotes", "XDG_PICTURES_DIR=`echo $HOME/Bilder`\n", "", h},
        {"a tilde", "XDG_PICTURES_DIR=~/Bilder\n", "", h},
        {"a quote never closed", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", "", h},
        {"a command after it", "XDG_PICTURES_DIR=$HOME/Bilder rm\n", "", h},
    };
    for (const auto& c : cases) {
        // The cases share one home, so both places are cleared first; otherwise a case without a
        // file would read the one before it. Removing a file that is not there is no error.
        fs::remove(home.path / ".config" / "user-dirs.dirs");
        fs::remove(home.path / "elsewhere" / "user-dirs.dirs");
        const fs::path config = c.config_home.empty() ? home.path / ".config" : fs::path(c.config_home);
        if (c.dirs) std::ofstream(config / "user-dirs.dirs") << *c.dirs;
        // The environment is handed over as a map, so the result does not depend on the variables
        // of whoever runs the tests.
        Environment env{{"HOME", h}};
        if (!c.config_home.empty()) env["XDG_CONFIG_HOME"] = c.config_home;
        const PicturesFolder got = pictures_folder(env);
        EXPECT_EQ(got.path, c.want) << c.what;
        // A line passed over, or no file at all, is not a failure to read: unread stays empty in
        // every case here, even where the home folder is the answer.
        EXPECT_EQ(got.unread, "") << c.what;
    }
}

// Runs what on a thread of its own; false when it has not ended within the
// seconds given (the thread is then left behind, stuck).
bool ends_within(double seconds, std::function<void()> what) {
    // The promise is shared with the thread because a stuck thread outlives this call; a promise
    // on this stack would be gone by the time it was set.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([done, what = std::move(what)] {
        what();
        done->set_value();
    }).detach();
    // A future from a promise does not wait in its destructor, as one from std::async would, so
    // the function can return while the thread is still stuck.
    return ended.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready;
}

// A user directories file that is not one to read is never waited on nor
// read without end: the save goes to the home folder, and says why.
TEST(KeptRuns, AUserDirectoriesFileThatCannotBeReadIsSaidAndNeverWaitedOn) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* why;
    } cases[] = {
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a plain file"},
        {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "not a plain file"},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "not a plain file"},
        {"a file of more than 64 KiB",
         [](const fs::path& p) {
             // The good line comes first and Bilder exists, so falling back to the home folder
             // shows that the file is refused as a whole, not read up to the limit. The 65536 '#'
             // alone fill 64 KiB; the rest takes it over.
             std::ofstream(p) << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n" << std::string(64 * 1024, '#') << "\n";
         },
         "larger than 64 KiB"},
    };
    for (const auto& c : cases) {
        auto home = std::make_shared<ScratchFolder>();
        fs::create_directories(home->path / ".config");
        fs::create_directories(home->path / "Bilder");
        const fs::path dirs = home->path / ".config" / "user-dirs.dirs";
        c.make(dirs);
        // The thread holds its own share of the result and its own copy of the environment. If it
        // is left behind, a late write still lands in live memory.
        auto got = std::make_shared<PicturesFolder>();
        const Environment env{{"HOME", home->path.string()}};
        ASSERT_TRUE(ends_within(2, [got, env] { *got = pictures_folder(env); })) << c.what << ": still reading";
        EXPECT_EQ(got->path, home->path.string()) << c.what;
        EXPECT_EQ(got->unread, dirs.string() + ": " + c.why) << c.what;
        // The default RunFollower has followed no run, so the save makes the picture alone and
        // says that there is no table.
        const std::string said = KeptRuns().save(Screen(), RunFollower(), *got, 1'700'000'000);
        // Compared from " in " onward, because the file name before it contains a stamp in local
        // time.
        EXPECT_EQ(said.substr(said.find(" in ")), " in " + home->path.string() + " (no run yet, so no table)" +
                                                      "; the Pictures folder is unknown: " + got->unread)
            << c.what;
    }
}

// The title is UTF-8: a folder named in another encoding (Latin-1 here) is
// shown with U+FFFD for what is not.
TEST(KeptRuns, AFolderNotNamedInUtf8IsShownReadably) {
    ScratchFolder home;
    // In Latin-1 the byte E9 is a whole letter; in UTF-8 it opens a three-byte sequence, which
    // nothing completes here.
    const fs::path latin1 = home.path / "Bilder-caf\xE9";
    fs::create_directories(latin1);
    const std::string said = KeptRuns().save(Screen(), RunFollower(), {latin1.string(), ""}, 1'700'000'000);
    // EF BF BD is U+FFFD in UTF-8. It replaces the one bad byte, and the rest of the path is shown
    // unchanged.
    EXPECT_NE(said.find(" in " + home.path.string() + "/Bilder-caf\xEF\xBF\xBD (no run yet"), std::string::npos)
        << said;
    // The replacement is for show only: the picture itself must land in the folder with the
    // original bytes in its name.
    EXPECT_EQ(names_in(latin1).size(), 1u);
}

// A table as a spreadsheet may save it, with a byte-order mark or lines
// ended by CR LF, is taken, and its rows are added with its line ends.
TEST(KeptRuns, ATableWithCrLfOrAByteOrderMarkIsTakenInItsOwnForm) {
    const std::string header = runs_table_header;
    // Kept without a line end, since each case adds its own. It is also the row that the default
    // scenario run below must produce.
    const std::string row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes";
    const struct {
        const char* what;
        std::string before, line_end;
    } cases[] = {
        {"CR LF", header + "\r\n" + row + "\r\n", "\r\n"},
        {"the header alone, CR LF", header + "\r\n", "\r\n"},
        {"a byte-order mark", "\xEF\xBB\xBF" + header + "\n" + row + "\n", "\n"},
        {"both", "\xEF\xBB\xBF" + header + "\r\n", "\r\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const fs::path path = folder.path / "runs.csv";
        std::ofstream(path, std::ios::binary) << c.before;
        bool not_table = true;
        std::string error;
        ASSERT_TRUE(open_runs_file(path.string(), not_table, error)) << c.what << ": " << error;
        // Opening must not normalise the file: the byte-order mark and the line ends are still
        // there before any row is added.
        EXPECT_EQ(file_text(path), c.before) << c.what;
        KeptRuns kept;
        kept.append_runs_to(path.string());
        run_followed(kept, testing::scenario_options(false, false, false));
        EXPECT_FALSE(kept.take_append_error()) << c.what;
        // The old bytes, then the new row with the table's own line end. With a plain newline
        // after CR LF lines the table would have mixed endings.
        EXPECT_EQ(file_text(path), c.before + row + c.line_end) << c.what;
    }
}

// What happens to the table during a session is met as a shell's >> meets
// it at each row: deleted, it is made again with its header; where a link
// leads to nothing, its target is made; swapped for a pipe, or for a file
// that is no table, the row is not added, said, and nothing waits.
TEST(KeptRuns, EachRowOpensTheTableAgainAsItIsThen) {
    const std::string header = std::string(runs_table_header) + "\n";
    const std::string row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n";
    const struct {
        const char* what;
        std::function<void(const fs::path&)> change; // during the run
        std::string after, error;
    } cases[] = {
        {"deleted", [](const fs::path& p) { fs::remove(p); }, header + row, ""},
        {"left as it is", [](const fs::path&) {}, header + row, ""},
        {"a link to where nothing is",
         [](const fs::path& p) {
             // The old table is removed first, because a link cannot be made over an existing
             // name. The target is relative, so it leads to target.csv in the link's own folder.
             fs::remove(p);
             fs::create_symlink("target.csv", p);
         },
         "", ""},
        {"swapped for a pipe",
         [](const fs::path& p) {
             fs::remove(p);
             ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         },
         "", ": not a plain file; a table of runs is kept only in one"},
        {"swapped for other text",
         [](const fs::path& p) {
             fs::remove(p);
             std::ofstream(p) << "milk\n";
         },
         "milk\n", ": not a table of runs"},
    };
    for (const auto& c : cases) {
        auto folder = std::make_shared<ScratchFolder>();
        const fs::path path = folder->path / "runs.csv";
        bool not_table = true;
        std::string error;
        ASSERT_TRUE(open_runs_file(path.string(), not_table, error)) << error;
        // Shared with the thread for the same reason as the result in the test above: if the
        // append hangs, the thread goes on using it after the test has given up.
        auto kept = std::make_shared<KeptRuns>();
        kept->append_runs_to(path.string());
        const auto change = c.change;
        ASSERT_TRUE(ends_within(20, [kept, change, path] {
            run_followed(*kept, testing::scenario_options(false, false, false),
                         [&](CycleEvent event, const CycleProgress& p, const Screen&, const RunFollower&) {
                             // Frame 100 lies after the table was opened and before the run ends,
                             // so the row's append is the first to meet the change.
                             if (event == CycleEvent::frame && p.frame == 100) change(path);
                         });
        })) << c.what << ": the row's append never ended";
        const std::optional<std::string> said = kept->take_append_error();
        if (c.error.empty()) {
            EXPECT_FALSE(said) << c.what << ": " << *said;
        } else {
            ASSERT_TRUE(said) << c.what;
            // Only the start of the message is compared, the path and then the reason, so it may
            // say more after that.
            EXPECT_EQ(said->substr(0, path.string().size() + c.error.size()), path.string() + c.error) << c.what;
        }
        // Links are asked about first, because is_regular_file follows a link and would answer for
        // its target. A pipe matches neither branch and is left unread, since opening it here
        // would block.
        if (fs::is_symlink(path)) {
            EXPECT_EQ(file_text(folder->path / "target.csv"), header + row) << c.what;
        } else if (fs::is_regular_file(path)) {
            EXPECT_EQ(file_text(path), c.after) << c.what;
        }
    }
}

// At the start, a link to where nothing is names the table to make, as it
// would for the shell's >>.
TEST(KeptRuns, ATableNamedByALinkToNothingIsMadeWhereItLeads) {
    ScratchFolder folder;
    const fs::path link = folder.path / "runs.csv";
    fs::create_symlink("target.csv", link);
    bool not_table = true;
    std::string error;
    ASSERT_TRUE(open_runs_file(link.string(), not_table, error)) << error;
    // The link itself must survive: the table is made at its target, not put in the link's place.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(file_text(folder.path / "target.csv"), std::string(runs_table_header) + "\n");
}

// Runs that explore values beyond the answers keep them in three columns
// more; a table without those columns, as every table was before, is still
// taken and added to in its own form by runs of the answers alone, and left
// as it is for runs that explore values.
TEST(KeptRuns, ExploredRunsKeepTheirValuesAndOlderTablesTheirForm) {
    const std::string plain_header = std::string(runs_table_header) + "\n";
    const std::string long_header = std::string(runs_table_header) + explored_runs_columns + "\n";
    const std::string old_row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n";
    // The figures carry more digits than a row shows: 51.63977794943222 is written as 51.64 and
    // 99.19999694824219 as 99.20.
    RunRecord answers_alone{ScenarioChoice{}, false, {51.63977794943222, 44.8963, 38.5924, 99.19999694824219}};
    RunRecord explored = answers_alone;
    // Only two of the four values go into the added columns, as 200 and 1.02. The mass 7.5 goes
    // into the existing m3 column, and the angle 98.6 shows as the start angle, 98.60. The last
    // column names the values that were explored.
    explored.choice.explored = {98.6, 1.02, 200.0, 7.5};
    explored.figures = {52.672, 40.9164, 38.9647, 98.59999847412109};
    const std::string explored_row = "up,small,fast,7.5,52.67,40.92,38.96,98.60,escapes,200,1.02,"
                                     "m2-angle launch-speed m2-mass m3-mass\n";
    EXPECT_EQ(runs_row(answers_alone), old_row);
    // In the longer form a run of the answers alone gets 100 and 1 and an empty list of names, so
    // its row has as many columns as an explored one.
    EXPECT_EQ(runs_row(answers_alone, true), "up,small,fast,0,51.64,44.90,38.59,99.20,escapes,100,1,\n");
    EXPECT_EQ(runs_row(explored, true), explored_row);
    // The name spells out m3's mass and marks the run as explored; the other explored values are
    // found only in the row.
    EXPECT_EQ(scenario_name(explored.choice, false), "up-small-fast-m7.5-explored");
    EXPECT_EQ(scenario_name(answers_alone.choice, true), "up-small-slow-m0");
    // A row of the shorter form, completed, is the same run's longer row.
    EXPECT_EQ(runs_row(answers_alone, true),
              runs_row(answers_alone).substr(0, old_row.size() - 1) + unexplored_row_columns + "\n");

    const struct {
        const char* what;
        std::optional<std::string> before;
        const RunRecord* run;
        bool taken;
        std::string after;
    } cases[] = {
        {"a new table for runs of the answers alone", std::nullopt, &answers_alone, true, plain_header + old_row},
        {"a new table for explored runs", std::nullopt, &explored, true, long_header + explored_row},
        {"an older table and a run of the answers alone", plain_header + old_row, &answers_alone, true,
         plain_header + old_row + old_row},
        {"an older table and an explored run: refused", plain_header + old_row, &explored, false,
         plain_header + old_row},
        {"a longer table and a run of the answers alone", long_header, &answers_alone, true,
         long_header + "up,small,fast,0,51.64,44.90,38.59,99.20,escapes,100,1,\n"},
        {"a spreadsheet's longer table", "\xEF\xBB\xBF" + std::string(runs_table_header) + explored_runs_columns + "\r\n",
         &explored, true,
         "\xEF\xBB\xBF" + std::string(runs_table_header) + explored_runs_columns + "\r\n" +
             explored_row.substr(0, explored_row.size() - 1) + "\r\n"},
        {"a header with part of the longer columns", std::string(runs_table_header) + ",mass m2\n", &explored, false,
         std::string(runs_table_header) + ",mass m2\n"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        const fs::path path = folder.path / "runs.csv";
        if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
        bool not_table = false, explored_columns = false;
        std::string error;
        // Opening has to know whether the run explores values: that decides which header a new
        // table gets and whether a table without the added columns can be taken.
        const bool explores = c.run->choice.explored.any();
        const bool opened = open_runs_file(path.string(), not_table, error, explores, &explored_columns);
        EXPECT_EQ(opened, c.taken) << c.what << ": " << error;
        // An older table is a real table of runs, yet for an explored run it is reported through
        // the same flag as other text; the message tells what happened.
        EXPECT_EQ(not_table, !c.taken) << c.what;
        if (opened) {
            KeptRuns kept;
            // The form found on opening, not the kind of run, decides how rows are written. A run
            // of the answers alone added to a longer table therefore ends in ,100,1, to fill its
            // columns.
            kept.append_runs_to(path.string(), explored_columns);
            // The record is handed over directly, with no program run, so the test can use figures
            // and explored values of its own choosing.
            kept.run_ended(*c.run);
            EXPECT_FALSE(kept.take_append_error()) << c.what;
        } else {
            EXPECT_NE(error.find("it is left as it is"), std::string::npos) << error;
        }
        // Checked for refused tables too: their bytes must be exactly those from before.
        EXPECT_EQ(file_text(path), c.after) << c.what;
    }
}

} // namespace
} // namespace slingshot
