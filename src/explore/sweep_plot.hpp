#pragma once
// The plot of a sweep: v3 end and v3 escape against the swept value, with
// axes, their numbers and units, the runs where m3 falls back shaded and
// each change of verdict marked by a dashed line between the two runs.
// Laid out once, in the pixels of a picture plot_width x plot_height (y
// downwards), then drawn as SVG (the render tool's .svg, the page's plot)
// or as pixels (the .png), so that both show the same plot.

#include <array>
#include <string>
#include <vector>

#include "core/screen.hpp"
#include "explore/sweep.hpp"

namespace slingshot {

inline constexpr int plot_width = 800;
inline constexpr int plot_height = 500;

// The plot's colours.
enum class PlotInk { paper, ink, grid, v3_end, v3_escape, falls_back, change };
inline constexpr std::array<Rgb, 7> plot_colours = {{
    {0xff, 0xff, 0xff}, // paper
    {0x00, 0x00, 0x00}, // ink: axes, numbers, words
    {0xd9, 0xd9, 0xd9}, // grid
    {0x0b, 0x5c, 0xad}, // v3 end
    {0xc0, 0x1c, 0x28}, // v3 escape
    {0xf7, 0xdc, 0xd9}, // the runs where m3 falls back
    {0x4d, 0x4d, 0x4d}, // a change of verdict
}};

struct SweepPlot {
    // What is drawn, one shape after the other, each over those before.
    enum class Kind {
        box,    // filled, from (x1, y1) to (x2, y2)
        frame,  // a box's outline, 1 pixel wide
        line,   // from (x1, y1) to (x2, y2), `width` pixels wide
        dashed, // the same, 6 pixels drawn, 4 left
        path,   // a line 2 pixels wide through `points`, in order
        dots,   // a dot at each of `points`, for a sweep of few runs
        mark,   // a point above the top, drawn at it (x1, y1): a small triangle
        text,   // `text` on one line, centred on y1, from, round or up to x1
    };
    enum class Anchor { start, middle, end };
    struct Shape {
        Kind kind;
        PlotInk ink;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        int width = 1;
        std::string text;
        Anchor anchor = Anchor::start;
        std::vector<std::array<double, 2>> points;
    };
    std::vector<Shape> shapes;
    std::string summary; // the plot in a sentence, for those who do not see it

    // The plot's area, and where a value lies along it.
    double left = 0, right = 0, top = 0, bottom = 0;
    double x_from = 0, x_to = 1;
    double x_of(double value) const { return left + (value - x_from) / (x_to - x_from) * (right - left); }
    // Where each change of verdict is marked, in the order of the runs.
    std::vector<double> change_x;
};

// base_words: the answers and other values the runs start from, in words.
SweepPlot plot_sweep(const SweepRange& range, const std::vector<SweepRow>& rows, const std::string& base_words);

// The plot as an SVG document.
std::string plot_svg(const SweepPlot& plot);

// The plot as plot_width x plot_height pixels of red, green and blue, row
// after row, its words in the screen's own 8 x 16 glyphs.
std::vector<unsigned char> plot_rgb(const SweepPlot& plot);

// The runs in a sentence: "m3 escapes from 98.60 to 99.48 and falls back
// from 99.49 to 100.20 (m2's start angle in degrees)."; past six spans,
// how many changes more there are.
std::string sweep_summary(const SweepRange& range, const std::vector<SweepRow>& rows);

} // namespace slingshot
