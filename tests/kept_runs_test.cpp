// What the window keeps of its runs: the table of runs --runs appends to,
// the files Ctrl+S saves, and where they go.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "files/output_file.hpp"
#include "programs/kept_runs.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"

namespace slingshot {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with all it holds when the object leaves its scope, also
// when a failed ASSERT or a skip returns early. It is meant to stay where it is declared: a copy
// would hold the same path and remove the folder at its own end.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        // A writable array, not a pointer to a literal: mkdtemp puts the unique name over the X's
        // in place.
        char name[] = "/tmp/slingshot-kept-XXXXXX";
        path = ::mkdtemp(name);
    }
    ~ScratchFolder() { fs::remove_all(path); }
};

// The file's bytes unchanged. A file that cannot be opened reads as an empty string, so a test
// that must tell the two apart also looks at names_in.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A directory is listed in no particular order, so the names are sorted by byte value to be
// compared with a written-out list: '-' comes before '.', which puts "x-2.png" ahead of "x.png".
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The whole program, headless, on one scenario, its cycle followed.
void run_followed(KeptRuns& kept, const RunOptions& options,
                  const std::function<void(CycleEvent, const CycleProgress&, const Screen&)>& also = {}) {
    testing::HeadlessProgram program;
    testing::answer(program.host, options);
    // The space takes the run on to its end wait; the Escape then answers that wait. Both are
    // queued before run() starts, as nothing can type during it.
    program.host.type(" ");
    program.host.type(std::string(1, key_escape));
    program.progress.listener = [&](CycleEvent event, const CycleProgress& p) {
        // The kept runs take in the event first, so that a save made from `also` at frame 100
        // already holds frame 100.
        kept.follow(event, p);
        if (also) also(event, p, program.screen());
    };
    program.run();
}

TEST(KeptRuns, EachFinishedRunAppendsItsRowWithTheVerdict) {
    ScratchFolder folder;
    const std::string path = (folder.path / "runs.csv").string();
    bool not_table = true;
    std::string error;
    // Makes the file with its header; the rows appended below go after it.
    ASSERT_TRUE(open_runs_file(path, not_table, error)) << error;
    // One object follows all the scenarios in turn, so figures carried over from one run to the
    // next would show up in the later rows.
    KeptRuns kept;
    kept.append_runs_to(path);
    std::string want = std::string(runs_table_header) + "\n";
    for (const testing::KnownRun& known : testing::known_runs) {
        const RunOptions options =
            testing::scenario_options(known.choice.speed_down, known.choice.large_scale, known.choice.heavy_m3);
        run_followed(kept, options);
        char row[200];
        std::snprintf(row, sizeof row, "%s,%s,fast,%s,%.2f,%.2f,%.2f,%.2f,%s\n", known.choice.speed_down ? "down" : "up",
                      known.choice.large_scale ? "large" : "small", known.choice.heavy_m3 ? "20" : "0",
                      known.v3_start, known.v3_end, known.v3_escape, known.start_angle,
                      // Sped up, m3 escapes in every scenario; slowed, it falls back.
                      known.choice.speed_down ? "falls back" : "escapes");
        want += row;
    }
    // The whole file is compared: one header, one row a run, in the order they were run.
    EXPECT_EQ(read(path), want);
    EXPECT_FALSE(kept.take_append_error());
}

TEST(KeptRuns, OnlyATableOfRunsIsTakenAndWhatIsRefusedIsLeftAsItWas) {
    const std::string header = std::string(runs_table_header) + "\n";
    const std::string row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n";
    // A table must end in a newline to be taken, since rows are added at its end: after "up,sm"
    // the next row would run on as "up,smup,small,...". No file and an empty file are separate
    // cases, hence the optional.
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
        // The temporary stream is closed at the end of this statement, so the text is on the disk
        // before open_runs_file looks at it.
        if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
        bool not_table = false;
        std::string error;
        EXPECT_EQ(open_runs_file(path.string(), not_table, error), c.taken) << c.what << ": " << error;
        // Every refusal in these cases is over what the file says, so the flag is the opposite of
        // `taken`.
        EXPECT_EQ(not_table, !c.taken) << c.what;
        EXPECT_EQ(read(path), c.after) << c.what;
        // Nothing else may be left beside the table, such as a working copy.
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
        // Starts true, so the check below holds only if the call clears it: these paths are
        // refused for what they are, not for their text.
        bool not_table = true;
        std::string error;
        EXPECT_FALSE(open_runs_file(path, not_table, error)) << path;
        EXPECT_FALSE(not_table) << path;
        // rfind from position 0 matches only at the start: the message must begin with the path.
        EXPECT_EQ(error.rfind(path + ": ", 0), 0u) << error;
    }
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{"fifo", "folder"}));
}

// A disk that fills part of the way through a row: the part written is taken
// back, so that the table never holds a partial row and is still taken as a
// table afterwards. Needs a small file system of its own (root may mount one).
TEST(KeptRuns, ARowTheDiskHadNoRoomForIsTakenBackWhole) {
    ScratchFolder folder;
    // The mount is tried only as root. On a skip the folder is still removed.
    if (::geteuid() != 0 || ::mount("tmpfs", folder.path.c_str(), "tmpfs", 0, "size=8k") != 0) {
        GTEST_SKIP() << "needs to mount a small tmpfs (root)";
    }
    const fs::path path = folder.path / "runs.csv";
    const std::string header = std::string(runs_table_header) + "\n";
    const std::string row = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n";
    // Rows are added until the next would come within half a row of the 8192 bytes. A row is 48
    // bytes, so the table ends between 8120 and 8167 bytes, with 25 to 72 left: at most one more
    // row fits before an append fails.
    std::string table = header;
    while (table.size() + row.size() < 8192 - row.size() / 2) table += row;
    std::ofstream(path, std::ios::binary) << table;
    std::string error;
    bool appended = true;
    while (appended) {
        appended = append_whole(path.string(), row, &error);
        // Only rows reported as written are counted, so `table` is what the file must hold after
        // the failure.
        if (appended) table += row;
    }
    // EXPECT rather than ASSERT from the mount onwards: an early return would pass over the
    // umount, and the folder could not be removed while mounted.
    EXPECT_NE(error.find("No space left"), std::string::npos) << error;
    EXPECT_EQ(read(path), table);
    bool not_table = true;
    EXPECT_TRUE(open_runs_file(path.string(), not_table, error)) << error;
    ::umount(folder.path.c_str());
}

TEST(KeptRuns, SavingMidRunGivesTheFramesSoFarAndNeverTakesANameInUse) {
    ScratchFolder folder;
    KeptRuns kept;
    // A fixed time makes the file names predictable. It is turned into local time below, so the
    // stamp fits whatever time zone the test runs in.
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
                 [&](CycleEvent event, const CycleProgress& p, const Screen& screen) {
                     // Two saves at the same frame and with the same time want the same name, so
                     // the second must move on to the next number.
                     if (event == CycleEvent::frame && p.frame == 100) {
                         said.push_back(kept.save(screen, folder.path.string(), when));
                         said.push_back(kept.save(screen, folder.path.string(), when));
                     }
                 });
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "saved " + stem + "-2.png and .csv in " + folder.path.string());
    // The picture and the table share one number: the first save's table is "-2.csv" although the
    // plain ".csv" name was free.
    EXPECT_EQ(names_in(folder.path), (std::vector<std::string>{stem + "-2.csv", stem + "-2.png", stem + "-3.csv",
                                                               stem + "-3.png", stem + ".png"}));
    EXPECT_EQ(read(folder.path / (stem + ".png")), "mine");
    const std::string csv = read(folder.path / (stem + "-2.csv"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 101) << "the header and the first 100 frames";
    EXPECT_EQ(csv.rfind("\n100,", csv.size() - 2) != std::string::npos, true);
    EXPECT_EQ(read(folder.path / (stem + "-3.csv")), csv);
    // A PNG file begins with one byte that is not text, then these three letters.
    EXPECT_EQ(read(folder.path / (stem + "-2.png")).substr(1, 3), "PNG");
}

TEST(KeptRuns, ThePicturesFolderAsTheUserDirectoriesNameIt) {
    ScratchFolder home;
    fs::create_directories(home.path / ".config");
    fs::create_directories(home.path / "Bilder");
    fs::create_directories(home.path / "my \"shots\"");
    fs::create_directories(home.path / "elsewhere");
    const std::string h = home.path.string();
    // An empty config_home leaves XDG_CONFIG_HOME unset, and the file then goes in .config under
    // the home folder.
    const struct {
        const char* what;
        std::optional<std::string> dirs; // none: no user-dirs.dirs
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
    };
    for (const auto& c : cases) {
        // All cases share one home, so a file left by the case before would answer for this one.
        // Removing a file that is not there is no error.
        fs::remove(home.path / ".config" / "user-dirs.dirs");
        fs::remove(home.path / "elsewhere" / "user-dirs.dirs");
        // With XDG_CONFIG_HOME set, the file is written only there and .config has none, so
        // finding Bilder shows that the variable was followed.
        const fs::path config = c.config_home.empty() ? home.path / ".config" : fs::path(c.config_home);
        if (c.dirs) std::ofstream(config / "user-dirs.dirs") << *c.dirs;
        Environment env{{"HOME", h}};
        if (!c.config_home.empty()) env["XDG_CONFIG_HOME"] = c.config_home;
        EXPECT_EQ(pictures_folder(env), c.want) << c.what;
    }
}

} // namespace
} // namespace slingshot
