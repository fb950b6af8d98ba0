// The final screen of every scenario, pixel for pixel, against pictures
// checked in under tests/golden/. The pictures themselves are held to what a
// run must show: a picture worked out here from the drawing rules alone
// (the view mappings, the graph rows, the order things are drawn in, the
// report's figures), without the program's run screen, and the figures of
// the encounter and the graph edges.
//
// To make the pictures again on purpose, after a change that is meant to
// change what is drawn:
//   SLINGSHOT_UPDATE_GOLDEN=1 build/tests/slingshot_tests --gtest_filter='GoldenScreens.*'
// writes them from the program; the check against the drawing rules then
// runs on the new pictures as on the old.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "physics/model.hpp"
#include "core/font.hpp"
#include "files/png_file.hpp"
#include "support/known_figures.hpp"
#include "support/program.hpp"
#include "support/screen_text.hpp"

namespace slingshot {
namespace {

using testing::known_runs;
using testing::KnownRun;
using testing::scenario_name;

std::filesystem::path golden_path(const KnownRun& s) {
    return std::filesystem::path(SLINGSHOT_GOLDEN_DIR) / (scenario_name(s.choice) + ".png");
}

RunOptions options_of(const KnownRun& s, bool slow) {
    return testing::scenario_options(s.choice.speed_down, s.choice.large_scale, s.choice.heavy_m3, slow);
}

// The screen once the report is printed and the program waits for a key.
std::optional<Screen> final_screen(const RunOptions& options) {
    testing::HeadlessProgram p;
    testing::answer(p.host, options);
    p.host.type(" ");
    if (p.run() != EndReason::script_ended || p.progress.stage != Stage::end_wait) return std::nullopt;
    return p.screen();
}

// A picture of colour numbers from a PNG in the standard palette.
std::optional<Pixels> read_golden(const std::filesystem::path& path, std::string* error) {
    std::vector<unsigned char> rgb;
    if (!read_png_rgb(path.string(), rgb, error)) return std::nullopt;
    Pixels picture(static_cast<std::size_t>(screen_width) * screen_height);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const unsigned char* p = &rgb[i * 3];
        int found = -1;
        for (int c = 0; c < 16; ++c) {
            const Rgb& want = palette[static_cast<std::size_t>(c)];
            if (p[0] == want.r && p[1] == want.g && p[2] == want.b) found = c;
        }
        if (found < 0) {
            *error = path.string() + ": pixel (" + std::to_string(i % screen_width) + ", " +
                     std::to_string(i / screen_width) + ") is not a palette colour";
            return std::nullopt;
        }
        picture[i] = static_cast<std::uint8_t>(found);
    }
    return picture;
}

// Where two pictures differ, in words: how many pixels, the rectangle that
// holds them and the first few.
std::string differences(const Pixels& got, const Pixels& want) {
    long count = 0;
    int x0 = screen_width, y0 = screen_height, x1 = -1, y1 = -1;
    std::string first;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * screen_width + x);
            if (got[i] == want[i]) continue;
            if (++count <= 5) {
                first += " (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got[i]) +
                         " not " + std::to_string(want[i]) + ";";
            }
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
    }
    if (count == 0) return {};
    return std::to_string(count) + " pixels differ, within x " + std::to_string(x0) + "-" + std::to_string(x1) +
           ", y " + std::to_string(y0) + "-" + std::to_string(y1) + ":" + first;
}

std::string write_got(const Screen& got, const std::string& name) {
    const std::filesystem::path dir(SLINGSHOT_TEST_SCREENS);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string path = (dir / (name + "-got.png")).string();
    std::string error;
    return testing::write_png(got, path, &error) ? "the program's screen is in " + path : error;
}

TEST(GoldenScreens, FinalScreenOfEachScenarioIsTheCheckedInPicture) {
    const bool update = std::getenv("SLINGSHOT_UPDATE_GOLDEN") != nullptr;
    for (const KnownRun& s : known_runs) {
        // The pacing answer changes when frames are drawn, not what.
        for (bool slow : {false, true}) {
            const std::string name = scenario_name(s.choice) + (slow ? "-slow" : "");
            SCOPED_TRACE(name);
            const std::optional<Screen> screen = final_screen(options_of(s, slow));
            ASSERT_TRUE(screen.has_value()) << "the run did not reach its end wait";
            if (update && !slow) {
                std::string error;
                ASSERT_TRUE(testing::write_png(*screen, golden_path(s).string(), &error)) << error;
                continue;
            }
            std::string error;
            const std::optional<Pixels> golden = read_golden(golden_path(s), &error);
            ASSERT_TRUE(golden.has_value()) << error;
            const std::string diff = differences(screen->pixels(), *golden);
            EXPECT_EQ(diff, "") << write_got(*screen, name);
        }
    }
}

// --- the drawing rules, worked out on their own ----------------------------

using testing::ModelTrace;

// A coordinate as the screen takes it: worked out in double, handed over in
// single precision, rounded to the nearest pixel (halves up).
struct Pixel {
    int x, y;
    bool on_screen;
};
Pixel pixel_of(double x, double y) {
    const double rx = std::floor(static_cast<double>(static_cast<float>(x)) + 0.5);
    const double ry = std::floor(static_cast<double>(static_cast<float>(y)) + 0.5);
    const bool on = rx >= 0 && rx < screen_width && ry >= 0 && ry < screen_height;
    return {on ? static_cast<int>(rx) : -1, on ? static_cast<int>(ry) : -1, on};
}

Pixel main_view(double x, double y) { return pixel_of(x * 3.799999952316284 + (-390), 980 - y * 3.799999952316284); }
Pixel magnified(double x, double y) { return pixel_of((x + (-190)) * 32, (206 - y) * 32); }

struct GraphPoints {
    Pixel speed2, speed3, distance, fraction, reference;
};
GraphPoints graph_points(const ModelTrace& t, int f) {
    const FrameObservables& o = t.frames[static_cast<std::size_t>(f)];
    return {pixel_of(f, 305 - (o.speed2 - t.scenario.v2_start) * 8), pixel_of(f, 305 - (o.speed3 - t.scenario.v3_start) * 8),
            pixel_of(f, 305 - 2 * o.d23), pixel_of(f, 290 - (o.radial3 / o.escape3) * 200), pixel_of(f, 90)};
}

struct Picture {
    Pixels p = Pixels(static_cast<std::size_t>(screen_width) * screen_height);
    void put(Pixel at, int color) {
        if (at.on_screen) p[static_cast<std::size_t>(at.y * screen_width + at.x)] = static_cast<std::uint8_t>(color);
    }
    void text(int row, int column, const std::string& s, int color) {
        for (std::size_t i = 0; i < s.size(); ++i) {
            const std::uint8_t* glyph = glyph_for(static_cast<unsigned char>(s[i]));
            const int x0 = (column - 1 + static_cast<int>(i)) * glyph_width, y0 = (row - 1) * glyph_height;
            for (int gy = 0; gy < glyph_height; ++gy)
                for (int gx = 0; gx < glyph_width; ++gx)
                    put({x0 + gx, y0 + gy, true}, (glyph[gy] & (0x80 >> gx)) ? color : 0);
        }
    }
};

// What the screen must show once the report is printed.
Pixels expected_final_screen(const KnownRun& s, const ModelTrace& t) {
    Picture pic;
    pic.text(1, 1,
             std::string("Sling shot ") + (s.choice.speed_down ? "Speed Down" : "Speed Up") + "   " +
                 (s.choice.large_scale ? "Large Scale" : "Small Scale ") + std::string(12, ' ') + "Mass m3 =" +
                 (s.choice.heavy_m3 ? " 20 " : " 0 "),
             15);
    pic.text(7, 1, "v3 as f of escape velocity", 12);
    pic.text(19, 1, "v2 of m2", 15);
    pic.text(17, 63, "distance m2,m3", 13);
    pic.text(24, 1, "v3 of m3", 14);
    pic.text(28, 46, "m1", 6);
    pic.text(14, 56, "m2", 15);
    pic.text(10, 47, "m3", 14);
    // The m1 marker: a circle of radius 2 round (370, 425).
    const std::pair<int, int> marker[] = {{0, 2},  {0, -2}, {2, 0},  {-2, 0}, {1, 2},  {-1, 2},
                                           {1, -2}, {-1, -2}, {2, 1}, {2, -1}, {-2, 1}, {-2, -1}};
    for (auto [dx, dy] : marker) pic.put({370 + dx, 425 + dy, true}, 6);
    for (int f = 1; f <= frames_per_run; ++f) {
        pic.text(1, 75, std::string(" ").append(std::to_string(f)).append(" "), 15);
        const BodyState& b = t.states[static_cast<std::size_t>(f)];
        pic.put(main_view(b.x2, b.y2), 15);
        pic.put(main_view(b.x3, b.y3), 14);
        pic.put(magnified(b.x2, b.y2), 15);
        pic.put(magnified(b.x3, b.y3), 14);
        const GraphPoints g = graph_points(t, f);
        pic.put(g.speed2, 15);
        pic.put(g.speed3, 14);
        pic.put(g.distance, 13);
        pic.put(g.fraction, 12);
        pic.put(g.reference, 12);
    }
    const std::vector<std::string> report = testing::report_lines(s);
    for (int line = 0; line < 4; ++line) pic.text(2 + line, 1, report[static_cast<std::size_t>(line)], 7);
    return pic.p;
}

std::set<int> frames_where(const std::function<bool(int)>& pred) {
    std::set<int> frames;
    for (int f = 1; f <= frames_per_run; ++f)
        if (pred(f)) frames.insert(f);
    return frames;
}

std::set<int> range(int first, int last) { return testing::frames_from(first, last); }

TEST(GoldenScreens, PicturesShowWhatTheDrawingRulesAndTheFiguresSay) {
    for (const KnownRun& s : known_runs) {
        SCOPED_TRACE(scenario_name(s.choice));
        std::string error;
        const std::optional<Pixels> golden = read_golden(golden_path(s), &error);
        ASSERT_TRUE(golden.has_value()) << error;
        const ModelTrace t = testing::model_trace(options_of(s, false));

        const std::vector<std::string> report = testing::report_lines(s);
        for (int line = 0; line < 4; ++line) {
            const std::string& want = report[static_cast<std::size_t>(line)];
            EXPECT_EQ(testing::row_text(*golden, 2 + line, 1, static_cast<int>(want.size())), want);
            EXPECT_EQ(testing::cell_color(*golden, 2 + line, 1), 7);
        }
        // Column 79 may carry a graph point of frame 625, drawn after the counter.
        EXPECT_EQ(testing::row_text(*golden, 1, 75, 78), " 625");
        EXPECT_EQ(differences(*golden, expected_final_screen(s, t)), "");
    }
}

// The figures the rules above must give: they tie the worked-out picture,
// and so the golden pictures, to what a run is known to show.
TEST(GoldenScreens, TheDrawingRulesGiveTheKnownFigures) {
    const KnownRun& def = known_runs[0];
    const ModelTrace t = testing::model_trace(options_of(def, false));
    const auto state = [&](int f) -> const BodyState& { return t.states[static_cast<std::size_t>(f)]; };

    // The main view: both bodies on the screen throughout; their first
    // points near (370, 315) and (309, 225).
    EXPECT_EQ(frames_where([&](int f) { return main_view(state(f).x2, state(f).y2).on_screen; }), range(1, 625));
    EXPECT_EQ(frames_where([&](int f) { return main_view(state(f).x3, state(f).y3).on_screen; }), range(1, 625));
    const Pixel m3_first = main_view(state(1).x3, state(1).y3), m2_first = main_view(state(1).x2, state(1).y2);
    EXPECT_NEAR(m3_first.x, 370, 1);
    EXPECT_NEAR(m3_first.y, 315, 1);
    EXPECT_NEAR(m2_first.x, 309, 1);
    EXPECT_NEAR(m2_first.y, 225, 1);

    // The magnified view shows m2 in frames 96 to 412 and m3 in 163 to 320;
    // at the closest approach, frame 258, they plot near (328, 192) and
    // (318, 197).
    EXPECT_EQ(frames_where([&](int f) { return magnified(state(f).x2, state(f).y2).on_screen; }), range(96, 412));
    EXPECT_EQ(frames_where([&](int f) { return magnified(state(f).x3, state(f).y3).on_screen; }), range(163, 320));
    const Pixel z2 = magnified(state(258).x2, state(258).y2), z3 = magnified(state(258).x3, state(258).y3);
    EXPECT_NEAR(z2.x, 328, 1);
    EXPECT_NEAR(z2.y, 192, 1);
    EXPECT_NEAR(z3.x, 318, 1);
    EXPECT_NEAR(z3.y, 197, 1);
    std::string error;
    const std::optional<Pixels> golden = read_golden(golden_path(def), &error);
    ASSERT_TRUE(golden.has_value()) << error;
    EXPECT_EQ((*golden)[static_cast<std::size_t>(z2.y * screen_width + z2.x)], 15);
    EXPECT_EQ((*golden)[static_cast<std::size_t>(z3.y * screen_width + z3.x)], 14);

    // Frame 1's escape fraction, 1.000004, plots on the reference line; an
    // unchanged speed plots on row 305.
    EXPECT_EQ(graph_points(t, 1).fraction.y, 90);
    EXPECT_EQ(graph_points(t, 1).speed2.y, 305);

    // Graph points off the screen, per scenario: the fraction graph above
    // the top edge, m3's speed graph below the bottom; every other graph
    // point of every scenario is on the screen.
    for (const KnownRun& s : known_runs) {
        SCOPED_TRACE(scenario_name(s.choice));
        const ModelTrace st = testing::model_trace(options_of(s, false));
        EXPECT_EQ(frames_where([&](int f) { return !graph_points(st, f).fraction.on_screen; }), s.fraction_off);
        EXPECT_EQ(frames_where([&](int f) { return !graph_points(st, f).speed3.on_screen; }), s.speed3_off);
        EXPECT_EQ(frames_where([&](int f) {
                      const GraphPoints g = graph_points(st, f);
                      return !g.speed2.on_screen || !g.distance.on_screen || !g.reference.on_screen;
                  }),
                  std::set<int>{});
        // Those frames leave nothing at the edge they crossed.
        const std::optional<Pixels> pic = read_golden(golden_path(s), &error);
        ASSERT_TRUE(pic.has_value()) << error;
        for (int f : s.fraction_off) EXPECT_NE((*pic)[static_cast<std::size_t>(f)], 12) << "frame " << f;
        for (int f : s.speed3_off)
            EXPECT_NE((*pic)[static_cast<std::size_t>((screen_height - 1) * screen_width + f)], 14) << "frame " << f;
    }
}

} // namespace
} // namespace slingshot
