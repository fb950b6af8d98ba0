/*
 * Lays a finished sweep out once as a list of shapes in pixel coordinates, and draws that list
 * either as SVG text or as RGB bytes. plot_sweep takes the decisions: the scales, the shading, the
 * curves, the place of the key. plot_svg and plot_rgb walk the list from front to back, so a later
 * shape covers an earlier one and the order of adding is part of the picture. Sizes the two share,
 * such as the dash pattern and the size of dots and marks, are written in both and have to be
 * changed together.
 */
#include "explore/sweep_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/decimal_text.hpp"
#include "core/font.hpp"
#include "core/utf8.hpp"
#include "core/xml_text.hpp"
#include "words/words.hpp"

// Only additions, multiplications, divisions and roundings lay the plot
// out, which every host does alike: the page's plot is the render tool's
// to the last digit.

namespace slingshot {
namespace {

// The least of 1, 2, 2.5 and 5 times a power of ten that divides span into
// at most `most` steps.
double nice_step(double span, int most) {
    // The span must be above 0, for with 0 the second loop below would never end; plot_sweep
    // widens an empty range before it gets here. A span of 700 in at most 6 steps gives raw 116.7
    // and p 100; 1 times p is too small, so the step is 200.
    const double raw = span / most;
    double p = 1.0;
    while (p > raw) p /= 10.0;
    while (p * 10.0 <= raw) p *= 10.0;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * p >= raw) return m * p;
    }
    // Reached where raw lies between 5 and 10 times p: a raw of 7 gives 10.
    return 10.0 * p;
}

// The decimals a tick's number needs at that step.
int step_decimals(double step) {
    int d = 0;
    // Shifts the step a decimal place at a time until it is whole: 0.25, 2.5, 25 makes 2 decimals.
    // The tolerance, relative to s, takes up the rounding of the multiplications, and the count
    // stops at 12.
    for (double s = step; d < 12 && std::fabs(s - std::floor(s + 0.5)) > 1e-9 * s; s *= 10.0) ++d;
    return d;
}

std::string fixed(double v, int decimals) { return fixed_text(v, decimals); }

struct Ticks {
    double first, step;
    int count, decimals;
    // Multiplies from a whole count instead of adding the step again and again, so rounding errors
    // do not pile up along the axis.
    double at(int k) const { return (first + k) * step; }
};

// The ticks from..to at a nice step: `first` counts steps.
Ticks ticks_over(double from, double to, int most) {
    const double step = nice_step(to - from, most);
    // The small allowance keeps a tick that belongs exactly on an end: 0.6 / 0.2 comes out just
    // under 3 in doubles, and a bare floor would lose the tick at 0.6. From 98.1 to 99.9 in at
    // most 8 steps the step is 0.25, first is 393 and last 399, so 7 ticks from 98.25 to 99.75.
    const double first = std::ceil(from / step - 1e-9);
    const double last = std::floor(to / step + 1e-9);
    return {first, step, static_cast<int>(last - first) + 1, step_decimals(step)};
}

// The value and how it is measured: "m2's start angle in degrees".
std::string measured_words(StartValue which) {
    const StartValueInfo& v = info(which);
    if (!v.has_measure) return say(v.words);
    return say(Words::sweep_measured, {{"what", say(v.words)}, {"measured", say(v.measured)}});
}

} // namespace

std::string sweep_summary(const SweepRange& range, const std::vector<SweepRow>& rows) {
    if (rows.empty()) return say(Words::sweep_no_runs);
    // Each span of runs of one verdict, the last of the first six joined by
    // "and"; past them, how many changes more.
    std::vector<std::string> spans;
    constexpr std::size_t most_spans = 6;
    std::size_t k = 0;
    // Each pass takes one span: `end` moves on while the verdict stays that of row k, and k then
    // jumps past it. On leaving, k is the first row not told, or rows.size() if all were.
    while (k < rows.size() && spans.size() < most_spans) {
        std::size_t end = k;
        while (end + 1 < rows.size() && escapes(rows[end + 1].figures) == escapes(rows[k].figures)) ++end;
        const std::string verdict = verdict_words(rows[k].figures);
        // A span of a single run is told by its one value, not as a range from a value to itself.
        spans.push_back(end == k ? say(Words::sweep_span_at, {{"verdict", verdict}, {"value", rows[k].text}})
                                 : say(Words::sweep_span_from,
                                       {{"verdict", verdict}, {"from", rows[k].text}, {"to", rows[end].text}}));
        k = end + 1;
    }
    std::string text = spans.front();
    for (std::size_t i = 1; i < spans.size(); ++i) {
        text = i + 1 == spans.size() ? say(Words::sweep_last_span, {{"first", text}, {"last", spans[i]}})
                                     : say(Words::narrate_list, {{"first", text}, {"next", spans[i]}});
    }
    if (k < rows.size()) {
        // The six spans told have five changes between them, so those are taken off the total: 8
        // spans have 7 changes, which leaves 2. A row is still untold here, so at least one change
        // is left and the unsigned difference cannot wrap.
        const std::size_t more = verdict_changes(rows).size() - (most_spans - 1);
        text = say(more == 1 ? Words::sweep_one_more_change : Words::sweep_more_changes,
                   {{"spans", text}, {"count", fixed(static_cast<double>(more), 0)}, {"last", rows.back().text}});
    }
    return say(Words::sweep_summary, {{"spans", text}, {"what", measured_words(range.which)}});
}

namespace {

// Adds shapes to a plot, out of line: every shape added inline cost the
// page's WebAssembly a copy of a shape's making.
struct Shapes {
    // Only a reference: the plot's own vector must outlive this.
    std::vector<SweepPlot::Shape>& shapes;
    [[gnu::noinline]] void shape(SweepPlot::Kind kind, PlotInk ink, double x1, double y1, double x2, double y2,
                                 int width) {
        shapes.push_back({kind, ink, x1, y1, x2, y2, width, {}, SweepPlot::Anchor::start, {}});
    }
    [[gnu::noinline]] void text(double x, double y, const std::string& words, SweepPlot::Anchor anchor) {
        // A text has one point, stored as both ends. Both drawers centre it vertically on y, and
        // anchor says which part of it stands at x.
        shapes.push_back({SweepPlot::Kind::text, PlotInk::ink, x, y, x, y, 1, words, anchor, {}});
    }
};

} // namespace

// Shapes are added from the back to the front: shading, grid and axes, words, changes of verdict,
// curves, and last the key over whatever is under it. With no rows it still gives a plot, with
// both axes running from 0 to 1 and no points on the curves.
SweepPlot plot_sweep(const SweepRange& range, const std::vector<SweepRow>& rows, const std::string& base_words) {
    using Kind = SweepPlot::Kind;
    using Anchor = SweepPlot::Anchor;
    SweepPlot p;
    // The margins hold what is written outside the axes: the speeds' numbers to the left, the
    // title, the base words and the axis caption above, the values' numbers and their name below.
    p.left = 80;
    p.right = plot_width - 24;
    p.top = 64;
    p.bottom = plot_height - 60;
    p.summary = sweep_summary(range, rows);
    auto& shapes = p.shapes;
    Shapes draw{shapes};
    const auto shape = [&](Kind kind, PlotInk ink, double x1, double y1, double x2, double y2, int width = 1) {
        draw.shape(kind, ink, x1, y1, x2, y2, width);
    };
    const auto text = [&](double x, double y, const std::string& words, Anchor anchor = Anchor::start) {
        draw.text(x, y, words, anchor);
    };

    // Along: from the first value to the last (a sweep of one run, a step
    // either side of it).
    const double step = range.step_value();
    p.x_from = rows.empty() ? 0.0 : rows.front().value;
    p.x_to = rows.empty() ? 1.0 : rows.back().value;
    // ticks_over needs a span above 0. A single run at 5 with step 0.5 gets an axis from 4.5 to
    // 5.5.
    if (!(p.x_to > p.x_from)) {
        p.x_from -= step;
        p.x_to += step;
    }

    // Up: speeds from 0 to a round number above them, but no higher than
    // twice the highest speed m3 is launched at or would need to escape at
    // the end: a near collision can fling m3 away at many times that, and
    // those runs are drawn at the top.
    double highest = 0.0, usual = 0.0;
    for (const SweepRow& r : rows) {
        highest = std::max({highest, r.figures.v3_end, r.figures.v3_escape});
        usual = std::max({usual, r.figures.v3_start, r.figures.v3_escape});
    }
    // With start and escape speeds up to 700 and one run flung out at 5000, the ceiling is 1400,
    // not 5000, so the other runs are not pressed flat against the axis.
    double ceiling = std::min(highest, 2.0 * usual);
    // No rows, or speeds that are all 0, would leave nothing to scale by.
    if (!(ceiling > 0.0)) ceiling = 1.0;
    const double y_step = nice_step(ceiling, 6);
    // Rounds the top up to a whole number of steps: a ceiling of 1400 has a step of 250 and a top
    // of 1500. The allowance keeps a ceiling already on a step from gaining one more through
    // rounding.
    const double y_to = std::ceil(ceiling / y_step - 1e-9) * y_step;
    // Pixel rows count downwards, so speed 0 is at p.bottom and y_to at p.top.
    const auto y_of = [&](double speed) { return p.bottom - speed / y_to * (p.bottom - p.top); };

    // The runs where m3 falls back, each half a step either side of its value.
    for (std::size_t k = 0; k < rows.size();) {
        if (escapes(rows[k].figures)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < rows.size() && !escapes(rows[end + 1].figures)) ++end;
        // Half a step puts the edge where the line of a change is drawn below, midway between two
        // runs: with values 1, 2, 3 and only 2 falling back, the box runs from 1.5 to 2.5. The max
        // and min hold the first and last box inside the axes, since the axis ends at the outer
        // values themselves.
        shape(Kind::box, PlotInk::falls_back, std::max(p.left, p.x_of(rows[k].value - step / 2)), p.top,
              std::min(p.right, p.x_of(rows[end].value + step / 2)), p.bottom);
        k = end + 1;
    }

    // The grid, the axes and their numbers.
    const Ticks xt = ticks_over(p.x_from, p.x_to, 8);
    for (int k = 0; k < xt.count; ++k) {
        const double x = p.x_of(xt.at(k));
        shape(Kind::line, PlotInk::grid, x, p.top, x, p.bottom);
        shape(Kind::line, PlotInk::ink, x, p.bottom, x, p.bottom + 5);
        text(x, p.bottom + 16, fixed(xt.at(k), xt.decimals), Anchor::middle);
    }
    const Ticks yt = ticks_over(0.0, y_to, 6);
    for (int k = 0; k < yt.count; ++k) {
        const double y = y_of(yt.at(k));
        shape(Kind::line, PlotInk::grid, p.left, y, p.right, y);
        shape(Kind::line, PlotInk::ink, p.left - 5, y, p.left, y);
        text(p.left - 8, y, fixed(yt.at(k), yt.decimals), Anchor::end);
    }
    shape(Kind::line, PlotInk::ink, p.left, p.bottom, p.right, p.bottom);
    shape(Kind::line, PlotInk::ink, p.left, p.top, p.left, p.bottom);
    text((p.left + p.right) / 2, plot_height - 18.0, measured_words(range.which), Anchor::middle);
    text(p.left, p.top - 14, say(Words::sweep_speed_axis));
    text(plot_width / 2.0, 14, say(Words::sweep_title, {{"what", say(info(range.which).words)}}), Anchor::middle);
    text(plot_width / 2.0, 32, base_words, Anchor::middle);

    // The changes of verdict, half way between the two runs.
    for (const int k : verdict_changes(rows)) {
        const double x = p.x_of((rows[k - 1].value + rows[k].value) / 2);
        // The place is kept in the plot too, apart from the line drawn there.
        p.change_x.push_back(x);
        shape(Kind::dashed, PlotInk::change, x, p.top, x, p.bottom);
    }

    // The two speeds, a point a run; a speed above the top at the top.
    bool clipped = false;
    // The escape speed is laid first, so the end speed's curve is on top where the two meet.
    for (const auto& [ink, of] : {std::pair{PlotInk::v3_escape, &RunFigures::v3_escape},
                                  std::pair{PlotInk::v3_end, &RunFigures::v3_end}}) {
        shape(Kind::path, ink, 0, 0, 0, 0, 2);
        // The path is kept by index and not by reference, because the marks added in the loop
        // below can make the vector move its shapes.
        const std::size_t path = shapes.size() - 1;
        for (const SweepRow& r : rows) {
            const double x = p.x_of(r.value), speed = r.figures.*of;
            // A speed above the top is held at the top, so the curve stays within the axes, and a
            // mark there shows that its real value is higher.
            shapes[path].points.push_back({x, speed > y_to ? p.top : y_of(speed)});
            if (speed > y_to) {
                shape(Kind::mark, ink, x, p.top, x, p.top);
                clipped = true;
            }
        }
        // Each run gets a dot only while there are few enough of them to be told apart.
        if (rows.size() <= 60) {
            shape(Kind::dots, ink, 0, 0, 0, 0);
            shapes.back().points = shapes[path].points;
        }
    }

    // The key, in the corner that hides the fewest of the speeds' points,
    // the top right one where none does.
    const double key_w = 200, key_h = clipped ? 96 : 78;
    double kx = p.right - key_w - 8, ky = p.top + 8;
    // The largest value a size_t has, so the first corner is taken at the start. After that only a
    // strictly smaller count wins, so in a tie the earlier corner stays: top right, top left,
    // bottom right, bottom left.
    std::size_t hidden = std::string::npos;
    for (const auto& [cx, cy] : {std::pair{p.right - key_w - 8, p.top + 8}, std::pair{p.left + 8, p.top + 8},
                                 std::pair{p.right - key_w - 8, p.bottom - key_h - 8},
                                 std::pair{p.left + 8, p.bottom - key_h - 8}}) {
        std::size_t n = 0;
        for (const SweepPlot::Shape& s : shapes) {
            // Only the curves count; the grid, the shading and the dots, which repeat the curves'
            // points, do not.
            if (s.kind != Kind::path) continue;
            for (const auto& pt : s.points) {
                // Adds 1 for a point within the key or 4 pixels around it. Points are counted, not
                // the segments between them, so a segment can still pass behind the key.
                n += pt[0] >= cx - 4 && pt[0] <= cx + key_w + 4 && pt[1] >= cy - 4 && pt[1] <= cy + key_h + 4;
            }
        }
        if (n < hidden) {
            hidden = n;
            kx = cx;
            ky = cy;
        }
    }
    // The paper box blanks what lies under the key, so it must come before the frame, the samples
    // and their words.
    shape(Kind::box, PlotInk::paper, kx, ky, kx + key_w, ky + key_h);
    shape(Kind::frame, PlotInk::ink, kx, ky, kx + key_w, ky + key_h);
    // The middle line of a key row: samples and words are both centred on it.
    const auto row = [&](int n) { return ky + 12 + 18 * n; };
    shape(Kind::line, PlotInk::v3_end, kx + 8, row(0), kx + 36, row(0), 2);
    text(kx + 44, row(0), say(Words::sweep_key_end));
    shape(Kind::line, PlotInk::v3_escape, kx + 8, row(1), kx + 36, row(1), 2);
    text(kx + 44, row(1), say(Words::sweep_key_escape));
    shape(Kind::box, PlotInk::falls_back, kx + 8, row(2) - 6, kx + 36, row(2) + 6);
    text(kx + 44, row(2), say(Words::sweep_key_falls_back));
    shape(Kind::dashed, PlotInk::change, kx + 22, row(3) - 7, kx + 22, row(3) + 7);
    text(kx + 44, row(3), say(Words::sweep_key_changes));
    if (clipped) {
        shape(Kind::mark, PlotInk::ink, kx + 22, row(4), kx + 22, row(4));
        text(kx + 44, row(4), say(Words::sweep_key_above));
    }
    return p;
}

namespace {

std::string colour(PlotInk ink) {
    // The ink's number is the index into plot_colours, so the enum and the table must keep the
    // same order.
    const Rgb c = plot_colours[static_cast<std::size_t>(ink)];
    std::string text = "#";
    for (const unsigned char v : {c.r, c.g, c.b}) {
        // High four bits first, then the low four: 0x1f gives "1f".
        text += "0123456789abcdef"[v >> 4];
        text += "0123456789abcdef"[v & 15];
    }
    return text;
}

std::string number(double v) { return fixed(v, 2); }

} // namespace

namespace {

// An SVG element at a time, its attributes appended to the one text: the
// page carries this code, which a chain of string sums would make some
// times larger.
class Svg {
public:
    // Leaves the tag open: the at and ink calls follow, then end() for an element without content
    // or words() for one with text. An attribute added after either would land outside the tag.
    Svg& open(const char* name) {
        text += '<';
        text += name;
        return *this;
    }
    // The value goes in as it is, without escaping, so it must hold no quote, ampersand or angle
    // bracket. The callers pass numbers, colours and fixed words; text that comes from say() goes
    // through words().
    Svg& at(const char* name, const std::string& value) {
        text += ' ';
        text += name;
        text += "=\"";
        text += value;
        text += '"';
        return *this;
    }
    Svg& at(const char* name, double value) { return at(name, number(value)); }
    Svg& ink(const char* name, PlotInk ink) { return at(name, colour(ink)); }
    void end() { text += "/>\n"; }
    // Words inside the element, and its end.
    void words(const char* name, const std::string& inside) {
        // Closes the opening tag first, so the name given must be the one open() had.
        text += '>';
        text += xml_escaped(inside);
        text += "</";
        text += name;
        text += ">\n";
    }
    std::string text;
};

} // namespace

std::string plot_svg(const SweepPlot& p) {
    Svg svg;
    const std::string width = fixed(plot_width, 0), height = fixed(plot_height, 0);
    svg.open("svg").at("xmlns", "http://www.w3.org/2000/svg").at("width", width);
    svg.at("height", height)
        .at("viewBox", "0 0 " + width + " " + height)
        .at("role", "img").at("font-family", "monospace").at("font-size", "14");
    // The root element has children, so its tag is closed by hand here and its end tag written
    // after the last shape.
    svg.text += ">\n";
    svg.open("title").words("title", p.summary);
    svg.open("rect").at("width", "100%").at("height", "100%").ink("fill", PlotInk::paper).end();
    for (const SweepPlot::Shape& s : p.shapes) {
        switch (s.kind) {
        case SweepPlot::Kind::box:
        case SweepPlot::Kind::frame:
            // SVG wants a width and a height where the shape holds two corners, so x2 and y2 must
            // not be less than x1 and y1.
            svg.open("rect").at("x", s.x1).at("y", s.y1).at("width", s.x2 - s.x1).at("height", s.y2 - s.y1);
            if (s.kind == SweepPlot::Kind::frame) svg.at("fill", "none").ink("stroke", s.ink).end();
            else svg.ink("fill", s.ink).end();
            break;
        case SweepPlot::Kind::line:
        case SweepPlot::Kind::dashed:
            svg.open("line").at("x1", s.x1).at("y1", s.y1).at("x2", s.x2).at("y2", s.y2).ink("stroke", s.ink);
            svg.at("stroke-width", fixed(s.width, 0));
            if (s.kind == SweepPlot::Kind::dashed) svg.at("stroke-dasharray", "6 4");
            svg.end();
            break;
        case SweepPlot::Kind::path: {
            std::string points;
            for (const auto& pt : s.points) {
                if (!points.empty()) points += ' ';
                points += number(pt[0]);
                points += ',';
                points += number(pt[1]);
            }
            // The width of 2 is fixed here, as it is for a path in plot_rgb; the shape's own width
            // is not read.
            svg.open("polyline").at("fill", "none").ink("stroke", s.ink).at("stroke-width", "2").at("points", points).end();
            break;
        }
        case SweepPlot::Kind::dots:
            for (const auto& pt : s.points) svg.open("circle").at("cx", pt[0]).at("cy", pt[1]).at("r", "3").ink("fill", s.ink).end();
            break;
        case SweepPlot::Kind::mark: {
            // A triangle with its tip 4 pixels above the point and a base 10 wide 5 below it, the
            // same outline that Canvas::mark fills by rows.
            const std::string below = number(s.y1 + 5);
            svg.open("path")
                .at("d", "M" + number(s.x1) + " " + number(s.y1 - 4) + "L" + number(s.x1 + 5) + " " + below + "L" +
                             number(s.x1 - 5) + " " + below + "Z")
                .ink("fill", s.ink)
                .end();
            break;
        }
        case SweepPlot::Kind::text:
            svg.open("text").at("x", s.x1).at("y", s.y1);
            svg.at("text-anchor", s.anchor == SweepPlot::Anchor::start    ? "start"
                                  : s.anchor == SweepPlot::Anchor::middle ? "middle"
                                                                           : "end");
            // Centres the words on y, as Canvas::text does by starting half a glyph higher.
            svg.at("dominant-baseline", "central").words("text", s.text);
            break;
        }
    }
    svg.text += "</svg>\n";
    return svg.text;
}

namespace {

// The plot's pixels, drawn with whole pixels only: a point at (x, y) is
// the pixel floor(x), floor(y).
class Canvas {
public:
    // Every byte starts as 0xff, a white ground. Unlike plot_svg, plot_rgb lays no box of the
    // paper ink under the shapes.
    Canvas() : rgb_(static_cast<std::size_t>(plot_width) * plot_height * 3, 0xff) {}

    void set(int x, int y, PlotInk ink) {
        // The one check of the edges: the other drawing methods go through set() and may run over
        // the sides, where their pixels are dropped.
        if (x < 0 || y < 0 || x >= plot_width || y >= plot_height) return;
        const Rgb c = plot_colours[static_cast<std::size_t>(ink)];
        // Rows from the top down, three bytes a pixel. The cast to size_t comes first, so the sum
        // is not done in int.
        unsigned char* at = &rgb_[(static_cast<std::size_t>(y) * plot_width + x) * 3];
        at[0] = c.r;
        at[1] = c.g;
        at[2] = c.b;
    }
    void box(double fx1, double fy1, double fx2, double fy2, PlotInk ink, bool outline) {
        const int x1 = at(fx1), y1 = at(fy1), x2 = at(fx2), y2 = at(fy2);
        // Both corners are included, so a box whose corners fall in the same pixel still draws
        // that pixel, while corners in reverse order draw nothing.
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                if (!outline || y == y1 || y == y2 || x == x1 || x == x2) set(x, y, ink);
            }
        }
    }
    // Bresenham's line between the two pixels, `width` pixels across its
    // run; a dashed one 6 pixels on, 4 off.
    void line(double fx1, double fy1, double fx2, double fy2, PlotInk ink, int width, bool dashed) {
        int x = at(fx1), y = at(fy1);
        const int x2 = at(fx2), y2 = at(fy2);
        const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y), sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
        // A line more level than steep is thickened downwards, any other to the right, so the
        // extra pixels lie across its run and not along it.
        const bool flat = dx >= -dy;
        int error = dx + dy;
        // n counts pixels along the longer direction, where every step moves by one, and so times
        // the dashes on slanted lines too. From (0, 0) to (3, 1) the pixels are (0, 0), (1, 0),
        // (2, 1), (3, 1).
        for (int n = 0;; ++n) {
            if (!dashed || n % 10 < 6) {
                for (int w = 0; w < width; ++w) set(flat ? x : x + w, flat ? y + w : y, ink);
            }
            // Tested after drawing, so the last pixel is set and a line of one pixel appears.
            if (x == x2 && y == y2) break;
            // Taken once before either step, so that both tests see the same error and one pass
            // can move diagonally.
            const int e2 = 2 * error;
            if (e2 >= dy) {
                error += dy;
                x += sx;
            }
            if (e2 <= dx) {
                error += dx;
                y += sy;
            }
        }
    }
    void dot(double fx, double fy, PlotInk ink) {
        const int x = at(fx), y = at(fy);
        for (int j = -3; j <= 3; ++j) {
            for (int i = -3; i <= 3; ++i) {
                // Keeps the pixels within 3 of the middle, the radius of the SVG circles.
                if (i * i + j * j <= 9) set(x + i, y + j, ink);
            }
        }
    }
    void mark(double fx, double fy, PlotInk ink) {
        const int x = at(fx), y = at(fy);
        for (int r = 0; r <= 9; ++r) {
            // Widens from 0 at the tip (r = 0) to 5 at the base (r = 9), in the rows y - 4 to y +
            // 5.
            const int half = r * 5 / 9;
            for (int i = -half; i <= half; ++i) set(x + i, y - 4 + r, ink);
        }
    }
    // The text's characters (UTF-8) a glyph each, as the screen draws them.
    void text(double fx, double fy, const std::string& text, SweepPlot::Anchor anchor) {
        std::vector<char32_t> characters;
        // next_code_point moves pos on past the character it reads, so the loop has no step of its
        // own.
        for (std::size_t pos = 0; pos < text.size();) characters.push_back(next_code_point(text, pos));
        const int n = static_cast<int>(characters.size());
        // The width is counted in characters, not bytes, or a text with multibyte letters would be
        // shifted too far left.
        int x = at(fx) - (anchor == SweepPlot::Anchor::start    ? 0
                          : anchor == SweepPlot::Anchor::middle ? n * glyph_width / 2
                                                                 : n * glyph_width);
        const int y = at(fy) - glyph_height / 2;
        for (const char32_t c : characters) {
            const std::uint8_t* rows = glyph_for(c);
            for (int j = 0; j < glyph_height; ++j) {
                for (int i = 0; i < glyph_width; ++i) {
                    // The highest bit of a glyph's row is its leftmost pixel. Clear bits draw
                    // nothing, so what is behind the text shows through.
                    if (rows[j] & (0x80 >> i)) set(x + i, y + j, PlotInk::ink);
                }
            }
            x += glyph_width;
        }
    }
    // Moves the pixels out, so nothing may be drawn on the canvas afterwards.
    std::vector<unsigned char> take() { return std::move(rgb_); }

private:
    // Clamped before the cast, since turning a double beyond int's range into an int is undefined,
    // and this also bounds the length of a line's loop. The floor sends -0.5 to -1, off the
    // canvas, where a bare cast would give 0.
    static int at(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e6, 1e6))); }
    std::vector<unsigned char> rgb_;
};

} // namespace

std::vector<unsigned char> plot_rgb(const SweepPlot& p) {
    Canvas c;
    for (const SweepPlot::Shape& s : p.shapes) {
        switch (s.kind) {
        case SweepPlot::Kind::box:
        case SweepPlot::Kind::frame:
            c.box(s.x1, s.y1, s.x2, s.y2, s.ink, s.kind == SweepPlot::Kind::frame);
            break;
        case SweepPlot::Kind::line:
        case SweepPlot::Kind::dashed:
            c.line(s.x1, s.y1, s.x2, s.y2, s.ink, s.width, s.kind == SweepPlot::Kind::dashed);
            break;
        case SweepPlot::Kind::path:
            for (std::size_t i = 1; i < s.points.size(); ++i) {
                const auto &a = s.points[i - 1], &b = s.points[i];
                c.line(a[0], a[1], b[0], b[1], s.ink, 2, false);
            }
            // A path of one point has no segment to draw, so a dot stands for it.
            if (s.points.size() == 1) c.dot(s.points[0][0], s.points[0][1], s.ink);
            break;
        case SweepPlot::Kind::dots:
            for (const auto& pt : s.points) c.dot(pt[0], pt[1], s.ink);
            break;
        case SweepPlot::Kind::mark:
            c.mark(s.x1, s.y1, s.ink);
            break;
        case SweepPlot::Kind::text:
            c.text(s.x1, s.y1, s.text, s.anchor);
            break;
        }
    }
    return c.take();
}

} // namespace slingshot
