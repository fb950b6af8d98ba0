#include "explore/sweep_plot.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "core/decimal_text.hpp"
#include "core/font.hpp"
#include "core/utf8.hpp"
#include "words/words.hpp"

// Only additions, multiplications, divisions and roundings lay the plot
// out, which every host does alike: the page's plot is the render tool's
// to the last digit.

namespace slingshot {
namespace {

// The least of 1, 2, 2.5 and 5 times a power of ten that divides span into
// at most `most` steps.
double nice_step(double span, int most) {
    const double raw = span / most;
    double p = 1.0;
    while (p > raw) p /= 10.0;
    while (p * 10.0 <= raw) p *= 10.0;
    for (const double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * p >= raw) return m * p;
    }
    return 10.0 * p;
}

// The decimals a tick's number needs at that step.
int step_decimals(double step) {
    int d = 0;
    for (double s = step; d < 12 && std::fabs(s - std::round(s)) > 1e-9 * s; s *= 10.0) ++d;
    return d;
}

std::string fixed(double v, int decimals) { return fixed_text(v, decimals); }

struct Ticks {
    double first, step;
    int count, decimals;
    double at(int k) const { return (first + k) * step; }
};

// The ticks from..to at a nice step: `first` counts steps.
Ticks ticks_over(double from, double to, int most) {
    const double step = nice_step(to - from, most);
    const double first = std::ceil(from / step - 1e-9);
    const double last = std::floor(to / step + 1e-9);
    return {first, step, static_cast<int>(last - first) + 1, step_decimals(step)};
}

// The value in the middle of the sorted values.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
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
    while (k < rows.size() && spans.size() < most_spans) {
        std::size_t end = k;
        while (end + 1 < rows.size() && escapes(rows[end + 1].figures) == escapes(rows[k].figures)) ++end;
        const std::string verdict = verdict_words(rows[k].figures);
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
        const std::size_t more = verdict_changes(rows).size() - (most_spans - 1);
        text = say(more == 1 ? Words::sweep_one_more_change : Words::sweep_more_changes,
                   {{"spans", text}, {"count", std::to_string(more)}, {"last", rows.back().text}});
    }
    return say(Words::sweep_summary, {{"spans", text}, {"what", measured_words(range.which)}});
}

SweepPlot plot_sweep(const SweepRange& range, const std::vector<SweepRow>& rows, const std::string& base_words) {
    SweepPlot p;
    p.left = 80;
    p.right = plot_width - 24;
    p.top = 64;
    p.bottom = plot_height - 60;
    p.summary = sweep_summary(range, rows);
    const std::string swept = measured_words(range.which);

    // Along: from the first value to the last (a sweep of one run, a step
    // either side of it).
    const double step = range.step_value();
    p.x_from = rows.empty() ? 0.0 : rows.front().value;
    p.x_to = rows.empty() ? 1.0 : rows.back().value;
    if (!(p.x_to > p.x_from)) {
        p.x_from -= step;
        p.x_to += step;
    }

    // Up: speeds from 0 to a round number above them, but no higher than
    // three times the typical speed: a near collision can fling m3 away at
    // many times that, and those runs are drawn at the top.
    std::vector<double> speeds;
    double highest = 0.0;
    for (const SweepRow& r : rows) {
        const double s = std::max(r.figures.v3_end, r.figures.v3_escape);
        speeds.push_back(s);
        highest = std::max(highest, s);
    }
    double ceiling = std::min(highest, 3.0 * median(speeds));
    if (!(ceiling > 0.0)) ceiling = 1.0;
    const double y_step = nice_step(ceiling, 6);
    const double y_to = std::ceil(ceiling / y_step - 1e-9) * y_step;
    const auto y_of = [&](double speed) { return p.bottom - speed / y_to * (p.bottom - p.top); };

    // The runs where m3 falls back, each half a step either side of its value.
    for (std::size_t k = 0; k < rows.size();) {
        if (escapes(rows[k].figures)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        while (end + 1 < rows.size() && !escapes(rows[end + 1].figures)) ++end;
        const double x1 = std::max(p.left, p.x_of(rows[k].value - step / 2));
        const double x2 = std::min(p.right, p.x_of(rows[end].value + step / 2));
        p.back.boxes.push_back({x1, p.top, x2 - x1, p.bottom - p.top, PlotInk::falls_back});
        k = end + 1;
    }

    // The grid, the axes and their numbers.
    const Ticks xt = ticks_over(p.x_from, p.x_to, 8);
    for (int k = 0; k < xt.count; ++k) {
        const double x = p.x_of(xt.at(k));
        p.back.lines.push_back({x, p.top, x, p.bottom, PlotInk::grid});
        p.back.lines.push_back({x, p.bottom, x, p.bottom + 5, PlotInk::ink});
        p.back.texts.push_back({x, p.bottom + 16, fixed(xt.at(k), xt.decimals), SweepPlot::Anchor::middle});
    }
    const Ticks yt = ticks_over(0.0, y_to, 6);
    for (int k = 0; k < yt.count; ++k) {
        const double y = y_of(yt.at(k));
        p.back.lines.push_back({p.left, y, p.right, y, PlotInk::grid});
        p.back.lines.push_back({p.left - 5, y, p.left, y, PlotInk::ink});
        p.back.texts.push_back({p.left - 8, y, fixed(yt.at(k), yt.decimals), SweepPlot::Anchor::end});
    }
    p.back.lines.push_back({p.left, p.bottom, p.right, p.bottom, PlotInk::ink});
    p.back.lines.push_back({p.left, p.top, p.left, p.bottom, PlotInk::ink});
    p.back.texts.push_back({(p.left + p.right) / 2, plot_height - 18.0, swept, SweepPlot::Anchor::middle});
    p.back.texts.push_back({p.left, p.top - 14, say(Words::sweep_speed_axis), SweepPlot::Anchor::start});
    p.back.texts.push_back({plot_width / 2.0, 14, say(Words::sweep_title, {{"what", say(info(range.which).words)}}),
                            SweepPlot::Anchor::middle});
    p.back.texts.push_back({plot_width / 2.0, 32, base_words, SweepPlot::Anchor::middle});

    // The two speeds, a point a run; a speed above the top at the top.
    const bool dots = rows.size() <= 60;
    for (const auto& [ink, of] : {std::pair{PlotInk::v3_escape, &RunFigures::v3_escape},
                                  std::pair{PlotInk::v3_end, &RunFigures::v3_end}}) {
        SweepPlot::Path path{{}, ink, dots};
        for (const SweepRow& r : rows) {
            const double x = p.x_of(r.value), speed = r.figures.*of;
            if (speed > y_to) {
                path.points.push_back({x, p.top});
                p.data.marks.push_back({x, p.top, ink});
            } else {
                path.points.push_back({x, y_of(speed)});
            }
        }
        p.data.paths.push_back(std::move(path));
    }

    // The changes of verdict, half way between the two runs.
    for (const int k : verdict_changes(rows)) {
        const double x = p.x_of((rows[k - 1].value + rows[k].value) / 2);
        p.change_x.push_back(x);
        p.data.lines.push_back({x, p.top, x, p.bottom, PlotInk::change, 1, true});
    }

    // The key, in the top right corner.
    const bool clipped = !p.data.marks.empty();
    const double key_w = 200, key_h = clipped ? 96 : 78;
    // In the corner that hides the fewest of the speeds' points, the top
    // right one where none does.
    double kx = p.right - key_w - 8, ky = p.top + 8;
    std::size_t hidden = std::string::npos;
    for (const auto& [cx, cy] : {std::pair{p.right - key_w - 8, p.top + 8}, std::pair{p.left + 8, p.top + 8},
                                 std::pair{p.right - key_w - 8, p.bottom - key_h - 8},
                                 std::pair{p.left + 8, p.bottom - key_h - 8}}) {
        std::size_t n = 0;
        for (const SweepPlot::Path& path : p.data.paths) {
            for (const auto& pt : path.points) {
                n += pt[0] >= cx - 4 && pt[0] <= cx + key_w + 4 && pt[1] >= cy - 4 && pt[1] <= cy + key_h + 4;
            }
        }
        if (n < hidden) {
            hidden = n;
            kx = cx;
            ky = cy;
        }
    }
    p.key.boxes.push_back({kx, ky, key_w, key_h, PlotInk::paper});
    p.key.boxes.push_back({kx, ky, key_w, key_h, PlotInk::ink, true});
    const auto key_row = [&](int n) { return ky + 12 + 18 * n; };
    p.key.lines.push_back({kx + 8, key_row(0), kx + 36, key_row(0), PlotInk::v3_end, 2});
    p.key.texts.push_back({kx + 44, key_row(0), say(Words::sweep_key_end)});
    p.key.lines.push_back({kx + 8, key_row(1), kx + 36, key_row(1), PlotInk::v3_escape, 2});
    p.key.texts.push_back({kx + 44, key_row(1), say(Words::sweep_key_escape)});
    p.key.boxes.push_back({kx + 8, key_row(2) - 6, 28, 12, PlotInk::falls_back});
    p.key.texts.push_back({kx + 44, key_row(2), say(Words::sweep_key_falls_back)});
    p.key.lines.push_back({kx + 22, key_row(3) - 7, kx + 22, key_row(3) + 7, PlotInk::change, 1, true});
    p.key.texts.push_back({kx + 44, key_row(3), say(Words::sweep_key_changes)});
    if (clipped) {
        p.key.marks.push_back({kx + 22, key_row(4), PlotInk::ink});
        p.key.texts.push_back({kx + 44, key_row(4), say(Words::sweep_key_above)});
    }
    return p;
}

namespace {

std::string colour(PlotInk ink) {
    const Rgb c = plot_colours[static_cast<std::size_t>(ink)];
    std::string text = "#";
    for (const unsigned char v : {c.r, c.g, c.b}) {
        text += "0123456789abcdef"[v >> 4];
        text += "0123456789abcdef"[v & 15];
    }
    return text;
}

std::string number(double v) { return fixed(v, 2); }

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

} // namespace

std::string plot_svg(const SweepPlot& p) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(plot_width) +
                      "\" height=\"" + std::to_string(plot_height) + "\" viewBox=\"0 0 " +
                      std::to_string(plot_width) + " " + std::to_string(plot_height) +
                      "\" role=\"img\" font-family=\"monospace\" font-size=\"14\">\n<title>" + escaped(p.summary) +
                      "</title>\n<rect width=\"100%\" height=\"100%\" fill=\"" + colour(PlotInk::paper) + "\"/>\n";
    for (const SweepPlot::Layer* layer : {&p.back, &p.data, &p.key}) {
        for (const SweepPlot::Box& b : layer->boxes) {
            svg += "<rect x=\"" + number(b.x) + "\" y=\"" + number(b.y) + "\" width=\"" + number(b.width) +
                   "\" height=\"" + number(b.height) + "\" " +
                   (b.outline ? "fill=\"none\" stroke=\"" + colour(b.ink) + "\"" : "fill=\"" + colour(b.ink) + "\"") +
                   "/>\n";
        }
        for (const SweepPlot::Line& l : layer->lines) {
            svg += "<line x1=\"" + number(l.x1) + "\" y1=\"" + number(l.y1) + "\" x2=\"" + number(l.x2) +
                   "\" y2=\"" + number(l.y2) + "\" stroke=\"" + colour(l.ink) + "\" stroke-width=\"" +
                   std::to_string(l.width) + "\"" + (l.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
        }
        for (const SweepPlot::Path& path : layer->paths) {
            svg += "<polyline fill=\"none\" stroke=\"" + colour(path.ink) + "\" stroke-width=\"2\" points=\"";
            for (std::size_t i = 0; i < path.points.size(); ++i) {
                svg += (i ? " " : "") + number(path.points[i][0]) + "," + number(path.points[i][1]);
            }
            svg += "\"/>\n";
            if (!path.dots) continue;
            for (const auto& pt : path.points) {
                svg += "<circle cx=\"" + number(pt[0]) + "\" cy=\"" + number(pt[1]) + "\" r=\"3\" fill=\"" +
                       colour(path.ink) + "\"/>\n";
            }
        }
        for (const SweepPlot::Mark& m : layer->marks) {
            svg += "<path d=\"M" + number(m.x) + " " + number(m.y - 4) + "L" + number(m.x + 5) + " " +
                   number(m.y + 5) + "L" + number(m.x - 5) + " " + number(m.y + 5) + "Z\" fill=\"" + colour(m.ink) +
                   "\"/>\n";
        }
        for (const SweepPlot::Text& t : layer->texts) {
            const char* anchor = t.anchor == SweepPlot::Anchor::start    ? "start"
                                 : t.anchor == SweepPlot::Anchor::middle ? "middle"
                                                                          : "end";
            svg += "<text x=\"" + number(t.x) + "\" y=\"" + number(t.y) + "\" text-anchor=\"" + anchor +
                   "\" dominant-baseline=\"central\">" + escaped(t.text) + "</text>\n";
        }
    }
    return svg + "</svg>\n";
}

namespace {

// The plot's pixels, drawn with whole pixels only: a point at (x, y) is
// the pixel floor(x), floor(y).
class Canvas {
public:
    Canvas() : rgb_(static_cast<std::size_t>(plot_width) * plot_height * 3, 0xff) {}

    void set(int x, int y, PlotInk ink) {
        if (x < 0 || y < 0 || x >= plot_width || y >= plot_height) return;
        const Rgb c = plot_colours[static_cast<std::size_t>(ink)];
        unsigned char* at = &rgb_[(static_cast<std::size_t>(y) * plot_width + x) * 3];
        at[0] = c.r;
        at[1] = c.g;
        at[2] = c.b;
    }
    void box(const SweepPlot::Box& b) {
        const int x1 = at(b.x), y1 = at(b.y), x2 = at(b.x + b.width), y2 = at(b.y + b.height);
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                if (!b.outline || y == y1 || y == y2 || x == x1 || x == x2) set(x, y, b.ink);
            }
        }
    }
    // Bresenham's line between the two pixels, `width` pixels across its
    // run; a dashed one 6 pixels on, 4 off.
    void line(double fx1, double fy1, double fx2, double fy2, PlotInk ink, int width, bool dashed) {
        int x = at(fx1), y = at(fy1);
        const int x2 = at(fx2), y2 = at(fy2);
        const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y), sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
        const bool flat = dx >= -dy;
        int error = dx + dy;
        for (int n = 0;; ++n) {
            if (!dashed || n % 10 < 6) {
                for (int w = 0; w < width; ++w) set(flat ? x : x + w, flat ? y + w : y, ink);
            }
            if (x == x2 && y == y2) break;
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
                if (i * i + j * j <= 9) set(x + i, y + j, ink);
            }
        }
    }
    void mark(double fx, double fy, PlotInk ink) {
        const int x = at(fx), y = at(fy);
        for (int r = 0; r <= 9; ++r) {
            const int half = r * 5 / 9;
            for (int i = -half; i <= half; ++i) set(x + i, y - 4 + r, ink);
        }
    }
    // The text's characters (UTF-8) a glyph each, as the screen draws them.
    void text(const SweepPlot::Text& t) {
        std::vector<char32_t> characters;
        for (std::size_t pos = 0; pos < t.text.size();) characters.push_back(next_code_point(t.text, pos));
        const int n = static_cast<int>(characters.size());
        int x = at(t.x) - (t.anchor == SweepPlot::Anchor::start    ? 0
                           : t.anchor == SweepPlot::Anchor::middle ? n * glyph_width / 2
                                                                    : n * glyph_width);
        const int y = at(t.y) - glyph_height / 2;
        for (const char32_t c : characters) {
            const std::uint8_t* rows = glyph_for(c);
            for (int j = 0; j < glyph_height; ++j) {
                for (int i = 0; i < glyph_width; ++i) {
                    if (rows[j] & (0x80 >> i)) set(x + i, y + j, PlotInk::ink);
                }
            }
            x += glyph_width;
        }
    }
    std::vector<unsigned char> take() { return std::move(rgb_); }

private:
    static int at(double v) { return static_cast<int>(std::floor(std::clamp(v, -1e6, 1e6))); }
    std::vector<unsigned char> rgb_;
};

} // namespace

std::vector<unsigned char> plot_rgb(const SweepPlot& p) {
    Canvas c;
    for (const SweepPlot::Layer* layer : {&p.back, &p.data, &p.key}) {
        for (const SweepPlot::Box& b : layer->boxes) c.box(b);
        for (const SweepPlot::Line& l : layer->lines) c.line(l.x1, l.y1, l.x2, l.y2, l.ink, l.width, l.dashed);
        for (const SweepPlot::Path& path : layer->paths) {
            for (std::size_t i = 1; i < path.points.size(); ++i) {
                const auto &a = path.points[i - 1], &b = path.points[i];
                c.line(a[0], a[1], b[0], b[1], path.ink, 2, false);
            }
            if (path.dots || path.points.size() == 1) {
                for (const auto& pt : path.points) c.dot(pt[0], pt[1], path.ink);
            }
        }
        for (const SweepPlot::Mark& m : layer->marks) c.mark(m.x, m.y, m.ink);
        for (const SweepPlot::Text& t : layer->texts) c.text(t);
    }
    return c.take();
}

} // namespace slingshot
