// The files slingshot-render writes: the run's figures as CSV, the
// animated GIF and the whole-or-nothing file writer beneath them.

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "programs/key_script.hpp"
#include "follower/run_follower.hpp"
#include "files/frame_table.hpp"
#include "physics/encounter.hpp"
#include "physics/model.hpp"
#include "files/gif_file.hpp"
#include "files/output_file.hpp"
#include "support/files.hpp"
#include "support/known_figures.hpp"

namespace slingshot {
namespace {

// ---- the CSV ----------------------------------------------------------------

struct TableRow {
    std::vector<double> values; // in the header's order, frame first
    double operator[](const std::string& column) const {
        std::stringstream header(frame_table_header);
        std::string name;
        for (std::size_t i = 0; std::getline(header, name, ','); ++i) {
            if (name == column) return values.at(i);
        }
        ADD_FAILURE() << "no column " << column;
        return NAN;
    }
};

struct Table {
    std::string header;
    std::vector<TableRow> rows;
};

// Reads the CSV back as a spreadsheet would: lines, commas, decimal numbers.
Table read_table(const std::string& csv) {
    Table t;
    std::stringstream lines(csv);
    std::getline(lines, t.header);
    for (std::string line; std::getline(lines, line);) {
        TableRow row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) {
            char* end = nullptr;
            row.values.push_back(std::strtod(field.c_str(), &end));
            EXPECT_EQ(*end, '\0') << "not a number: " << field;
        }
        t.rows.push_back(row);
    }
    return t;
}

// The table of the first `frames` frames of a run, a row added as each is
// computed.
std::string run_csv(const ScenarioChoice& choice, int frames = frames_per_run) {
    FrameTable table;
    ModelRun run(choice);
    while (run.last_frame().frame < frames) table.add(run.advance(), run.state());
    EXPECT_EQ(table.rows(), frames);
    return table.csv();
}

TEST(FrameTable, HeaderAndOneRowOfEighteenNumbersPerFrame) {
    const std::string csv = run_csv(ScenarioChoice{});
    const Table t = read_table(csv);
    EXPECT_EQ(t.header, "frame,time,x2,y2,x3,y3,speed2,speed3,d23,d13,radial3,escape3,escape_fraction,"
                        "speed3_from_m2,direction3_from_m2,kinetic3,potential3,energy3");
    ASSERT_EQ(t.rows.size(), 625u);
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        ASSERT_EQ(t.rows[i].values.size(), 18u) << "row " << i + 1;
        EXPECT_EQ(t.rows[i]["frame"], static_cast<double>(i + 1));
    }
    EXPECT_EQ(csv.back(), '\n');
    EXPECT_EQ(csv.find('\r'), std::string::npos);
    const Table part = read_table(run_csv(ScenarioChoice{}, 300));
    ASSERT_EQ(part.rows.size(), 300u);
    EXPECT_EQ(part.rows.back()["frame"], 300.0);
    EXPECT_EQ(read_table(FrameTable{}.csv()).rows.size(), 0u);
}

// The figures the model is known by, read back from the default run's rows.
TEST(FrameTable, DefaultRunRowsGiveTheModelsFigures) {
    const Table t = read_table(run_csv(ScenarioChoice{}));
    ASSERT_EQ(t.rows.size(), 625u);
    const TableRow& first = t.rows.front();
    EXPECT_NEAR(first["x2"], 184.074322, 5e-7);
    EXPECT_NEAR(first["y2"], 198.723718, 5e-7);
    EXPECT_NEAR(first["x3"], 200.000000, 5e-7);
    EXPECT_NEAR(first["y3"], 175.103242, 5e-7);
    EXPECT_NEAR(first["d23"], 28.493395, 5e-7);
    EXPECT_NEAR(first["speed3"], 51.604472, 5e-7);
    EXPECT_NEAR(first["escape_fraction"], 1.000004, 5e-7);
    EXPECT_EQ(first["time"], base_time_step);

    // The closest approach: 0.348 in frame 258, the least distance of any row.
    std::size_t closest = 0;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        if (t.rows[i]["d23"] < t.rows[closest]["d23"]) closest = i;
    }
    EXPECT_EQ(t.rows[closest]["frame"], 258.0);
    EXPECT_NEAR(t.rows[closest]["d23"], 0.348, 5e-4);

    const TableRow& last = t.rows.back();
    EXPECT_EQ(last["frame"], 625.0);
    EXPECT_NEAR(last["time"], 1.25, 1e-7);
    EXPECT_EQ(last["escape_fraction"], last["radial3"] / last["escape3"]);
}

// Every number reads back as the very double the model computed, and the
// last row holds the report's figures, for each of the eight runs.
TEST(FrameTable, RowsAreTheModelsDoublesAndTheLastRowTheReport) {
    for (const testing::KnownRun& c : testing::known_runs) {
        SCOPED_TRACE(testing::scenario_name(c.choice));
        const Table t = read_table(run_csv(c.choice));
        ASSERT_EQ(t.rows.size(), 625u);
        ModelRun run(c.choice);
        while (!run.over()) {
            const FrameObservables& o = run.advance();
            const BodyState& state = run.state();
            const int frame = o.frame;
            if (frame != 1 && frame != 258 && frame != 625) continue;
            const TableRow& row = t.rows[static_cast<std::size_t>(frame - 1)];
            const Velocity seen = m3_seen_from_m2(state);
            const Energy energy = m3_energy(state);
            const double want[] = {static_cast<double>(frame), frame * base_time_step, state.x2, state.y2,
                                   state.x3, state.y3, o.speed2, o.speed3, o.d23, o.d13, o.radial3, o.escape3,
                                   o.radial3 / o.escape3, seen.speed, seen.direction, energy.kinetic,
                                   energy.potential, energy.total};
            for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(row.values[i], want[i]) << "column " << i;
        }
        const RunFigures report = run.figures();
        const TableRow& last = t.rows.back();
        EXPECT_EQ(last["speed3"], report.v3_end);
        EXPECT_EQ(last["escape3"], report.v3_escape);
        EXPECT_NEAR(last["speed3"], c.v3_end, 0.005);
        EXPECT_NEAR(last["escape3"], c.v3_escape, 0.005);
        // Sped up, m3 leaves faster than the escape speed; slowed, it stays bound.
        EXPECT_EQ(last["speed3"] > last["escape3"], !c.choice.speed_down);
    }
}

// The table the render tool writes for a script of keys is the last run
// the program drew, a row for each frame it showed, once.
TEST(FrameTable, TheFramesOfTheLastRunAsTheProgramDrewThem) {
    const std::vector<std::string> run = {"Return", "Return", "Return", "Return", "space"};
    struct Case {
        const char* what;
        std::vector<std::string> keys; // after the run's start
        int rows;
        ScenarioChoice last_run;
    };
    const Case cases[] = {
        {"a whole run", {}, 625, {}},
        {"ended by ESC after frame 300", {"@300:Escape"}, 300, {}},
        {"paused at frame 100, stepped, resumed", {"@100:S", "S", "S", "x"}, 625, {}},
        {"the second of two runs", {"q", "n", "Return", "Return", "Return", "Return", "space"}, 625, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ScriptedKey> keys;
        for (const std::string& k : run) keys.push_back(*parse_key(k));
        for (const std::string& k : c.keys) {
            const auto key = parse_key(k);
            ASSERT_TRUE(key) << k;
            keys.push_back(*key);
        }
        RunFollower last;
        const Outcome outcome = run_script(keys, 0, {}, last.listener());
        EXPECT_TRUE(outcome.unused.empty());
        const Table t = read_table(last.table().csv());
        ASSERT_EQ(t.rows.size(), static_cast<std::size_t>(c.rows));
        for (std::size_t i = 0; i < t.rows.size(); ++i) ASSERT_EQ(t.rows[i]["frame"], static_cast<double>(i + 1));
        // Its rows are the model's: the last is that frame's.
        ModelRun model(c.last_run);
        while (model.last_frame().frame < c.rows) model.advance();
        EXPECT_EQ(t.rows.back()["x3"], model.state().x3);
        EXPECT_EQ(t.rows.back()["speed2"], model.last_frame().speed2);
    }
}

// ---- the GIF ----------------------------------------------------------------

using testing::file_text;
using testing::ScratchFolder;

struct GifPicture {
    PixelRect rect;
    int delay_cs;
    int transparent;
    Pixels composed; // the whole screen once this picture is laid down
};

struct DecodedGif {
    std::vector<Rgb> colors;
    bool loops = false;
    std::vector<GifPicture> pictures;
};

// Decodes with giflib's reader and lays each picture over the ones before,
// as a viewer does.
DecodedGif decode(const std::vector<unsigned char>& bytes) {
    struct Reader {
        const std::vector<unsigned char>* bytes;
        std::size_t at = 0;
    } reader{&bytes};
    const auto read = [](GifFileType* gif, GifByteType* out, int n) {
        auto* r = static_cast<Reader*>(gif->UserData);
        const int got = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), r->bytes->size() - r->at));
        std::copy_n(r->bytes->data() + r->at, got, out);
        r->at += static_cast<std::size_t>(got);
        return got;
    };
    int error = 0;
    GifFileType* gif = DGifOpen(&reader, read, &error);
    DecodedGif d;
    if (!gif) {
        ADD_FAILURE() << "DGifOpen: " << GifErrorString(error);
        return d;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "DGifSlurp: " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return d;
    }
    EXPECT_EQ(gif->SWidth, screen_width);
    EXPECT_EQ(gif->SHeight, screen_height);
    if (gif->SColorMap) {
        for (int i = 0; i < gif->SColorMap->ColorCount; ++i) {
            const GifColorType& c = gif->SColorMap->Colors[i];
            d.colors.push_back({c.Red, c.Green, c.Blue});
        }
    }
    // giflib files the blocks ahead of the first picture with that picture.
    for (int e = 0; gif->ImageCount > 0 && e < gif->SavedImages[0].ExtensionBlockCount; ++e) {
        const ExtensionBlock& b = gif->SavedImages[0].ExtensionBlocks[e];
        if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
            std::string(reinterpret_cast<const char*>(b.Bytes), 11) == "NETSCAPE2.0") {
            d.loops = true;
        }
    }
    Pixels screen(static_cast<std::size_t>(screen_width) * screen_height, 0);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK) << "picture " << i << " has no control block";
        EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT);
        EXPECT_EQ(image.ImageDesc.ColorMap, nullptr) << "picture " << i << " has a colour table of its own";
        const GifImageDesc& at = image.ImageDesc;
        for (int y = 0; y < at.Height; ++y) {
            for (int x = 0; x < at.Width; ++x) {
                const GifByteType c = image.RasterBits[y * at.Width + x];
                if (c == control.TransparentColor) continue;
                screen[static_cast<std::size_t>((at.Top + y) * screen_width + at.Left + x)] = c;
            }
        }
        d.pictures.push_back({{at.Left, at.Top, at.Width, at.Height}, control.DelayTime, control.TransparentColor,
                              screen});
    }
    DGifCloseFile(gif, &error);
    return d;
}

Pixels blank_picture() { return Pixels(static_cast<std::size_t>(screen_width) * screen_height, 0); }
void set(Pixels& p, int x, int y, int c) {
    p[static_cast<std::size_t>(y * screen_width + x)] = static_cast<std::uint8_t>(c);
}

TEST(GifAnimation, PicturesBuildUpOverThePaletteEachAsTheRectangleThatChanged) {
    // A picture with content, one that adds two points, one that paints the
    // sixteen colours in a row (no colour is left to stand for "unchanged"),
    // then one equal to it that only keeps it on show.
    Pixels first = blank_picture();
    for (int x = 0; x < screen_width; ++x) set(first, x, 100, 7);
    Pixels second = first;
    set(second, 10, 20, 0xF); // white: colour 15
    set(second, 30, 40, 0);   // black where it was black is no change
    set(second, 50, 100, 0);  // black over the grey line is
    Pixels third = second;
    for (int c = 0; c < 16; ++c) set(third, 200 + c, 100, c == 7 ? 15 : c); // over the grey line
    set(third, 216, 300, 7);

    GifAnimation gif;
    gif.add(first, 2);
    gif.add(second, 2);
    gif.add(third, 2);
    gif.add(third, 5);
    gif.hold_last(300);
    EXPECT_EQ(gif.pictures(), 3);
    std::vector<unsigned char> bytes;
    std::string error;
    ASSERT_TRUE(gif.finish(bytes, &error)) << error;

    const DecodedGif d = decode(bytes);
    ASSERT_EQ(d.colors.size(), 16u);
    for (std::size_t c = 0; c < 16; ++c) {
        EXPECT_TRUE(d.colors[c].r == palette[c].r && d.colors[c].g == palette[c].g && d.colors[c].b == palette[c].b)
            << "colour " << c;
    }
    EXPECT_TRUE(d.loops);
    ASSERT_EQ(d.pictures.size(), 3u);

    EXPECT_EQ(d.pictures[0].rect, (PixelRect{0, 0, screen_width, screen_height}));
    EXPECT_EQ(d.pictures[0].composed, first);
    EXPECT_EQ(d.pictures[0].delay_cs, 2);

    EXPECT_EQ(d.pictures[1].rect, (PixelRect{10, 20, 41, 81}));
    EXPECT_EQ(d.pictures[1].composed, second);
    EXPECT_NE(d.pictures[1].transparent, 0);
    EXPECT_NE(d.pictures[1].transparent, 15);
    EXPECT_NE(d.pictures[1].transparent, NO_TRANSPARENT_COLOR);

    EXPECT_EQ(d.pictures[2].rect, (PixelRect{200, 100, 17, 201}));
    EXPECT_EQ(d.pictures[2].composed, third);
    EXPECT_EQ(d.pictures[2].transparent, NO_TRANSPARENT_COLOR);
    EXPECT_EQ(d.pictures[2].delay_cs, 300);
}

TEST(GifAnimation, APictureEqualToTheOneBeforeAddsItsTimeToThatOne) {
    Pixels a = blank_picture(), b = blank_picture(), c = blank_picture();
    set(b, 1, 1, 4);
    set(c, 2, 2, 5);
    struct Case {
        const char* what;
        std::vector<std::pair<const Pixels*, int>> added; // picture, hundredths
        std::vector<int> delays;                          // of the pictures in the file
    };
    const Case cases[] = {
        {"all different", {{&a, 2}, {&b, 3}, {&c, 4}}, {2, 3, 4}},
        {"one repeated in the middle", {{&a, 2}, {&b, 2}, {&b, 3}, {&b, 4}, {&c, 2}}, {2, 9, 2}},
        {"the first repeated", {{&a, 2}, {&a, 7}, {&b, 1}}, {9, 1}},
        {"the last repeated", {{&a, 2}, {&b, 2}, {&b, 2}}, {2, 4}},
        {"one shown again after another", {{&a, 2}, {&b, 2}, {&a, 2}, {&a, 2}}, {2, 2, 4}},
        {"held past the longest delay a GIF can say", {{&a, 65000}, {&a, 1000}}, {65535}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GifAnimation gif;
        for (const auto& [picture, delay] : k.added) gif.add(*picture, delay);
        EXPECT_EQ(gif.pictures(), static_cast<int>(k.delays.size()));
        std::vector<unsigned char> bytes;
        std::string error;
        ASSERT_TRUE(gif.finish(bytes, &error)) << error;
        std::vector<int> delays;
        for (const GifPicture& p : decode(bytes).pictures) delays.push_back(p.delay_cs);
        EXPECT_EQ(delays, k.delays);
    }
}

TEST(GifAnimation, NoPictureIsAnErrorNotAnEmptyFile) {
    GifAnimation gif;
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_FALSE(gif.finish(bytes, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(bytes.empty());
}

// ---- writing a file whole or not at all ---------------------------------------

std::span<const unsigned char> bytes_of(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneWithNothingElseLeft) {
    ScratchFolder folder;
    const std::string path = (folder.path / "run.csv").string();
    std::string error;
    ASSERT_TRUE(replace_file(path, bytes_of("first\n"), &error)) << error;
    EXPECT_EQ(file_text(path), "first\n");
    ASSERT_TRUE(replace_file(path, bytes_of("second\n"), &error)) << error;
    EXPECT_EQ(file_text(path), "second\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"run.csv"});
}

TEST(ReplaceFile, APlaceThatCannotBeWrittenLeavesNothingBehind) {
    ScratchFolder folder;
    std::filesystem::create_directory(folder.path / "a folder.gif");
    struct Case {
        std::string name;
        std::string path;
        std::string reason;
    };
    const Case cases[] = {
        {"a folder that is not there", (folder.path / "missing" / "run.gif").string(), "No such file or directory"},
        {"a folder where the file should go", (folder.path / "a folder.gif").string(), "Is a directory"},
        {"a name ending in a slash", folder.path.string() + "/", "Is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(replace_file(c.path, bytes_of("GIF89a"), &error));
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(folder.names(), std::vector<std::string>{"a folder.gif"});
        EXPECT_TRUE(std::filesystem::is_empty(folder.path / "a folder.gif"));
    }
}

// Every file under the folder with what it is: "name -> target" for a
// link, "name mode text" for a file, in order.
std::vector<std::string> tree(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        const std::string name = e.path().lexically_relative(folder).string();
        if (e.is_symlink()) {
            out.push_back(name + " -> " + fs::read_symlink(e.path()).string());
        } else if (e.is_regular_file()) {
            char mode[8];
            std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(e.status().permissions()) & 0777);
            out.push_back(name + " " + mode + " " + file_text(e.path()));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ReplaceFile, WritesThroughLinksAndKeepsTheModeOfWhatItReplaces) {
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> make; // what is there before, in the folder
        std::vector<std::string> after;           // tree() once out.gif is written with "new"
    };
    const auto write = [](const fs::path& p, const std::string& text, fs::perms mode) {
        std::ofstream(p) << text;
        fs::permissions(p, mode);
    };
    const Case cases[] = {
        {"a file of mode 600",
         [&](const fs::path& d) { write(d / "out.gif", "old", fs::perms::owner_read | fs::perms::owner_write); },
         {"out.gif 600 new"}},
        {"a file of mode 755", [&](const fs::path& d) { write(d / "out.gif", "old", fs::perms(0755)); },
         {"out.gif 755 new"}},
        {"a link to a file in another folder",
         [&](const fs::path& d) {
             fs::create_directory(d / "kept");
             write(d / "kept" / "real.gif", "old and longer", fs::perms(0640));
             fs::create_symlink("kept/real.gif", d / "out.gif");
         },
         {"kept/real.gif 640 new", "out.gif -> kept/real.gif"}},
        {"a link to a link",
         [&](const fs::path& d) {
             write(d / "real.gif", "old and longer", fs::perms(0600));
             fs::create_symlink("real.gif", d / "middle.gif");
             fs::create_symlink(d / "middle.gif", d / "out.gif");
         },
         {"middle.gif -> real.gif", "out.gif -> FOLDER/middle.gif", "real.gif 600 new"}},
        {"a link to nothing yet",
         [&](const fs::path& d) {
             fs::create_directory(d / "kept");
             fs::create_symlink("kept/new.gif", d / "out.gif");
         },
         {"kept/new.gif 644 new", "out.gif -> kept/new.gif"}},
    };
    const mode_t umask_was = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        c.make(folder.path);
        std::string error;
        EXPECT_TRUE(replace_file((folder.path / "out.gif").string(), bytes_of("new"), &error)) << error;
        std::vector<std::string> want = c.after;
        for (std::string& w : want) {
            if (const auto at = w.find("FOLDER"); at != std::string::npos) w.replace(at, 6, folder.path.string());
        }
        EXPECT_EQ(tree(folder.path), want);
    }
    ::umask(umask_was);
}

// Where the hidden file a replacement is written to appears: the names
// created or moved into each folder watched, in order.
class FolderWatch {
public:
    explicit FolderWatch(const std::vector<std::filesystem::path>& folders) : fd_(::inotify_init1(IN_NONBLOCK)) {
        for (const auto& f : folders) {
            const int w = ::inotify_add_watch(fd_, f.c_str(), IN_CREATE | IN_MOVED_TO);
            if (w >= 0) folders_[w] = f.filename().string();
        }
    }
    ~FolderWatch() { ::close(fd_); }
    // "folder/name" for each event since the last call.
    std::vector<std::string> events() {
        std::vector<std::string> out;
        alignas(struct inotify_event) char buffer[8192];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* e = reinterpret_cast<const struct inotify_event*>(at);
                std::string name = e->len ? e->name : "";
                // The hidden file's name holds the process and a try number.
                if (name.size() > 6 && name.compare(name.size() - 5, 5, ".part") == 0) {
                    name = name.substr(0, name.rfind('.', name.size() - 6)) + ".*.part";
                }
                out.push_back(folders_[e->wd] + "/" + name);
                at += sizeof(struct inotify_event) + e->len;
            }
        }
        return out;
    }

private:
    int fd_;
    std::map<int, std::string> folders_;
};

// The hidden file goes into the folder of the file replaced, where the
// rename to its name can be made, never into the folder of a link to it.
TEST(ReplaceFile, WritesItsHiddenFileInTheFolderOfTheFileALinkLeadsTo) {
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        std::string link;  // links/out.gif leads there
        bool exists;       // kept/real.gif is there before
    };
    const Case cases[] = {
        {"a link to a file", "../kept/real.gif", true},
        {"a link to nothing yet", "../kept/real.gif", false},
        {"a link to a link in the file's folder", "../kept/middle.gif", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        fs::create_directory(folder.path / "links");
        fs::create_directory(folder.path / "kept");
        if (c.exists) std::ofstream(folder.path / "kept" / "real.gif") << "old";
        fs::create_symlink("real.gif", folder.path / "kept" / "middle.gif");
        fs::create_symlink(c.link, folder.path / "links" / "out.gif");
        FolderWatch watch({folder.path / "links", folder.path / "kept"});
        std::string error;
        ASSERT_TRUE(replace_file((folder.path / "links" / "out.gif").string(), bytes_of("new"), &error)) << error;
        EXPECT_EQ(file_text(folder.path / "kept" / "real.gif"), "new");
        EXPECT_EQ(watch.events(), (std::vector<std::string>{"kept/.real.gif.*.part", "kept/real.gif"}));
    }
}

// An ACL in the form the kernel keeps it as an extended attribute: a
// version, then (tag, permissions, id) entries in the order of their tags.
std::string acl_xattr(std::initializer_list<std::array<unsigned, 3>> entries) {
    std::string bytes;
    const auto put = [&](unsigned value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return bytes;
}

std::optional<std::string> xattr_of(const std::filesystem::path& p, const char* name) {
    std::string value(4096, '\0');
    const ssize_t n = ::getxattr(p.c_str(), name, value.data(), value.size());
    if (n < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(n));
    return value;
}

// A file replaced keeps its ACL and its other extended attributes; a file
// without an ACL does not take one from its folder's default ACL.
TEST(ReplaceFile, KeepsTheACLsAndExtendedAttributesOfWhatItReplaces) {
    namespace fs = std::filesystem;
    constexpr unsigned no_id = 0xFFFFFFFF, nobody = 65534;
    enum Tag : unsigned { user_obj = 1, user = 2, group_obj = 4, mask = 0x10, other = 0x20 };
    // The owner may read and write, the group and nobody only read.
    const std::string read_only_acl =
        acl_xattr({{user_obj, 6, no_id}, {user, 4, nobody}, {group_obj, 4, no_id}, {mask, 4, no_id}, {other, 0, no_id}});
    // What a folder gives the files made in it: everyone may read and write.
    const std::string open_default =
        acl_xattr({{user_obj, 7, no_id}, {user, 7, nobody}, {group_obj, 7, no_id}, {mask, 7, no_id}, {other, 7, no_id}});
    struct Case {
        const char* what;
        std::string acl;        // the file's, or none
        std::string note;       // its user.note attribute, or none
        bool folder_default;    // its folder has a default ACL
        mode_t mode;
    };
    const Case cases[] = {
        {"an ACL that lets nobody read", read_only_acl, "", false, 0640},
        {"an ACL, in a folder whose default ACL lets everyone write", read_only_acl, "", true, 0640},
        {"no ACL, in a folder whose default ACL lets everyone write", "", "", true, 0600},
        {"an attribute of the user's", "", "kept", false, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const fs::path path = folder.path / "out.png";
        std::ofstream(path) << "old";
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
        if (!c.acl.empty() && ::setxattr(path.c_str(), "system.posix_acl_access", c.acl.data(), c.acl.size(), 0) != 0) {
            std::cout << "skipped: the scratch folder's file system keeps no ACLs\n";
            return;
        }
        if (!c.note.empty() && ::setxattr(path.c_str(), "user.note", c.note.data(), c.note.size(), 0) != 0) {
            std::cout << "skipped: the scratch folder's file system keeps no user attributes\n";
            return;
        }
        if (c.folder_default) {
            ASSERT_EQ(::setxattr(folder.path.c_str(), "system.posix_acl_default", open_default.data(),
                                 open_default.size(), 0), 0);
        }
        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        std::string error;
        ASSERT_TRUE(replace_file(path.string(), bytes_of("new"), &error)) << error;
        struct stat after {};
        ASSERT_EQ(::stat(path.c_str(), &after), 0);
        EXPECT_EQ(file_text(path), "new");
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        const auto acl = xattr_of(path, "system.posix_acl_access");
        if (c.acl.empty()) {
            EXPECT_FALSE(acl.has_value());
        } else {
            EXPECT_EQ(acl, c.acl);
        }
        EXPECT_EQ(xattr_of(path, "user.note").value_or(""), c.note);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"out.png"});
    }
}

// What the system follows by itself, /proc/self/fd/N (and /dev/stdout,
// which leads there), names no folder the file could be replaced in: the
// file is written in place, emptied first, as a shell writes it.
TEST(ReplaceFile, WritesInPlaceThroughALinkTheSystemFollowsByItself) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const fs::path file = folder.path / "held.csv";
    std::ofstream(file) << "an old text, longer than the new";
    const int held = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(held, 0);
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const std::string to_file = "/proc/self/fd/" + std::to_string(held);
    fs::create_symlink(to_file, folder.path / "out.csv");
    struct Case {
        std::string path;
        bool to_pipe;
    };
    const Case cases[] = {
        {to_file, false},
        {(folder.path / "out.csv").string(), false},
        {"/proc/self/fd/" + std::to_string(pipe_fds[1]), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::ofstream(file) << "an old text, longer than the new";
        struct stat before {};
        ASSERT_EQ(::stat(file.c_str(), &before), 0);
        std::string error;
        ASSERT_TRUE(replace_file(c.path, bytes_of("new"), &error)) << error;
        if (c.to_pipe) {
            char got[8] = {};
            EXPECT_EQ(::read(pipe_fds[0], got, sizeof got), 3);
            EXPECT_STREQ(got, "new");
            continue;
        }
        struct stat after {};
        ASSERT_EQ(::stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(file_text(file), "new");
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"held.csv", "out.csv"}));
    }
    ::close(held);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
}

// A file with two names is one file: a shell's > writes it for both, and so
// does the render tool, where replacing it would part the names.
TEST(ReplaceFile, WritesInPlaceAFileWithOtherNames) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const fs::path first = folder.path / "a.csv", second = folder.path / "b.csv";
    std::ofstream(first) << "old";
    fs::create_hard_link(first, second);
    std::string error;
    ASSERT_TRUE(replace_file(first.string(), bytes_of("new\n"), &error)) << error;
    EXPECT_EQ(file_text(first), "new\n");
    EXPECT_EQ(file_text(second), "new\n");
    EXPECT_EQ(fs::hard_link_count(first), 2u);
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"a.csv", "b.csv"}));
}

// Replaced by root (as the render tool often runs), a file stays its
// owner's: a mode of 600 on a file that became root's would lock its owner
// out. The set-user-ID case shows the owner set before the mode, as a change
// of owner clears that bit.
TEST(ReplaceFile, KeepsTheOwnerAndGroupOfWhatItReplaces) {
    namespace fs = std::filesystem;
    constexpr uid_t other_user = 65534; // nobody
    constexpr gid_t other_group = 65534;
    const mode_t modes[] = {0600, 0640, 04755};
    for (const mode_t mode : modes) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
        SCOPED_TRACE(octal);
        ScratchFolder folder;
        const fs::path path = folder.path / "out.png";
        std::ofstream(path) << "old";
        if (::chown(path.c_str(), other_user, other_group) != 0) {
            std::cout << "skipped: giving a file to another user needs root\n";
            return;
        }
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        std::string error;
        ASSERT_TRUE(replace_file(path.string(), bytes_of("new"), &error)) << error;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(file_text(path), "new");
        EXPECT_EQ(st.st_uid, other_user);
        EXPECT_EQ(st.st_gid, other_group);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

// The devices are made in the scratch folder, never taken from /dev: a
// writer that replaced what it should write to would otherwise replace the
// machine's own /dev/null.
TEST(ReplaceFile, WritesStraightToADeviceOrAPipeAndFailsWhenItCannot) {
    namespace fs = std::filesystem;
    ScratchFolder folder;
    const fs::path null = folder.path / "null", full = folder.path / "full", pipe = folder.path / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("full", folder.path / "full.png");
    const bool devices = ::mknod(null.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0 &&
                         ::mknod(full.c_str(), S_IFCHR | 0600, ::makedev(1, 7)) == 0;
    struct Case {
        fs::path path;
        bool written;
        bool device;
    };
    const Case cases[] = {
        {pipe, true, false},
        {null, true, true},
        {full, false, true},
        {folder.path / "full.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        if (c.device && !devices) {
            std::cout << "skipped " << c.path << ": making a device needs root\n";
            continue;
        }
        // The pipe's reader is there first, so that the writer neither
        // waits for one nor, if it wrongly replaced the pipe, leaves the
        // reader waiting.
        const int reader = c.path == pipe ? ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK) : -1;
        std::string error;
        EXPECT_EQ(replace_file(c.path.string(), bytes_of("GIF89a"), &error), c.written);
        if (reader >= 0) {
            char got[16] = {};
            EXPECT_EQ(::read(reader, got, sizeof got), 6);
            EXPECT_STREQ(got, "GIF89a");
            ::close(reader);
        }
        if (!c.written) {
            EXPECT_EQ(error, c.path.string() + ": No space left on device");
        }
        // Each is still what it was, and the link still leads to its device.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
        EXPECT_EQ(fs::read_symlink(folder.path / "full.png"), "full");
        if (devices) {
            EXPECT_TRUE(fs::is_character_file(fs::symlink_status(null)));
            EXPECT_TRUE(fs::is_character_file(fs::symlink_status(full)));
        }
        EXPECT_EQ(folder.names().size(), devices ? 4u : 2u);
    }
}

} // namespace
} // namespace slingshot
