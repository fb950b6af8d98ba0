#include "help/help_text.hpp"

#include <set>
#include <string_view>

#include "app/dialog.hpp"
#include "app/frame_control.hpp"
#include "core/decimal_text.hpp"
#include "display/run_screen.hpp"
#include "physics/model.hpp"

namespace slingshot {
namespace {

// A scale or a place: as short as it is exact to a tenth (3.8, 8, 200).
std::string short_number(double value) {
    std::string s = fixed_text(value, 1);
    if (s.size() > 2 && s.substr(s.size() - 2) == ".0") s.resize(s.size() - 2);
    return s;
}

// Built up in place: GCC 12 at -O3 takes a literal added to a temporary
// string for an overlapping copy, a false warning.
std::string quoted(std::string_view text) {
    std::string q;
    q.reserve(text.size() + 2);
    q += '"';
    q += text;
    q += '"';
    return q;
}

// A prompt without its trailing "(Y or N)" and blanks.
std::string question_text(const char* prompt) {
    std::string q = prompt;
    if (const auto at = q.find("(Y or N)"); at != std::string::npos) q.resize(at);
    while (!q.empty() && q.back() == ' ') q.pop_back();
    return q;
}

// A report line's label, without the figure's place.
std::string report_label(const char* format) {
    std::string l = format;
    if (const auto at = l.find("####.##"); at != std::string::npos) l.resize(at);
    const auto end = l.find_last_not_of(' ');
    l.resize(end == std::string::npos ? 0 : end + 1);
    // The report pads its labels to line up its figures; said with one blank.
    std::string one;
    for (const char c : l) {
        if (c != ' ' || one.empty() || one.back() != ' ') one += c;
    }
    return one;
}

bool on_screen(const PixelPoint& p) { return p.x >= 0 && p.x < screen_width && p.y >= 0 && p.y < screen_height; }

// What the default run (Enter to every question) shows in the magnified
// view: the frames m2 and m3 are in it, and their closest approach.
struct DefaultRun {
    int m2_first = 0, m2_last = 0, m3_first = 0, m3_last = 0;
    int closest_frame = 0;
    double closest = 1e300;
    RunFigures figures;
};

DefaultRun default_run() {
    DefaultRun d;
    ModelRun run{ScenarioChoice{}};
    while (!run.over()) {
        const FrameObservables& f = run.advance();
        const BodyState& b = run.state();
        if (on_screen(magnified_point(b.x2, b.y2))) {
            if (d.m2_first == 0) d.m2_first = f.frame;
            d.m2_last = f.frame;
        }
        if (on_screen(magnified_point(b.x3, b.y3))) {
            if (d.m3_first == 0) d.m3_first = f.frame;
            d.m3_last = f.frame;
        }
        if (f.d23 < d.closest) {
            d.closest = f.d23;
            d.closest_frame = f.frame;
        }
    }
    d.figures = run.figures();
    return d;
}

// m2's speed at the start, the reference of its graph, by the scale asked for.
double v2_start(bool large_scale) {
    ScenarioChoice c;
    c.large_scale = large_scale;
    return make_scenario(c).scenario.v2_start;
}

} // namespace

std::vector<HelpSection> help_sections() {
    const DefaultRun d = default_run();
    const double v3_start = make_scenario(ScenarioChoice{}).scenario.v3_start;
    const std::string speed_scale = short_number(speed_graph_scale);
    const std::string base_row = short_number(graph_base_row);
    const PixelPoint m1_place = main_view_point(m1_x, m1_y), marker = marker_point();
    const double view_x_end = magnified_x_origin + screen_width / magnified_scale;
    const double view_y_bottom = magnified_y_origin - screen_height / magnified_scale;
    const std::string v2_small = fixed_text(v2_start(false), 2), v2_large = fixed_text(v2_start(true), 2);
    const std::string v2_reference =
        v2_small == v2_large ? v2_small : v2_small + " (small scale) or " + v2_large + " (large scale)";
    std::vector<HelpSection> help;

    help.push_back({"The four questions",
                    {"Each answer is a line ended with Enter. Enter alone takes the first choice, a lone n the "
                     "other; any other answer takes the first choice too.",
                     quoted(question_text(dialog_questions[0].prompt)) +
                         " Enter: m2 passes m3 so that it speeds m3 up. n: so that it slows m3 down.",
                     quoted(question_text(dialog_questions[1].prompt)) +
                         " Enter: m2 passes farther off, a smaller effect. n: closer, a larger effect.",
                     quoted(question_text(dialog_questions[2].prompt)) +
                         " Enter: one frame a clock tick, about 34 s a run. n: one frame a display refresh, about "
                         "10 s a run. The figures are the same either way.",
                     quoted(question_text(dialog_questions[3].prompt)) +
                         " Enter: m3 has no mass and does not pull m2. n: m3 has mass " +
                         short_number(heavy_m3_mass) + " and pulls m2 too."}});

    help.push_back(
        {"What the labels mean",
         {"The top line: the scenario (Speed Up or Speed Down, Small Scale or Large Scale, and the mass of m3) "
          "and, at the right, the frame, 1 to " +
              std::to_string(frames_per_run) + ".",
          quoted(m1_label.text) + ": the brown circle is m1, the heavy body that stays where it is. It is drawn at (" +
              short_number(marker.x) + ", " + short_number(marker.y) + "), higher than its true place (" +
              short_number(m1_place.x) + ", " + short_number(m1_place.y) + "), which is below the screen.",
          quoted(m2_label.text) + " and " + quoted(m3_label.text) +
              ": the tracks of m2 (white) and m3 (yellow), " + short_number(main_view_scale) +
              " pixels a unit of length; m3 climbs straight up, away from m1.",
          quoted(speed2_label.text) + ", " + quoted(speed3_label.text) + ", " + quoted(distance_label.text) +
              " and " + quoted(fraction_label.text) + ": the four graphs, below.",
          quoted(single_step_label) + ": the run is paused. S draws one more frame, any other key lets it run on.",
          "After the last frame, the report: " + quoted(report_label(report_formats[0])) +
              " is m3's speed at the start, the escape speed from m1 there; " +
              quoted(report_label(report_formats[1])) + " its speed at the end; " +
              quoted(report_label(report_formats[2])) + " the escape speed where it is at the end; " +
              quoted(report_label(report_formats[3])) + " where m2 starts on its circle, in degrees."}});

    help.push_back(
        {"The graphs and their scales",
         {"Time runs to the right, one pixel a frame: frame n is at x = n. Rows are counted from the top, 0 to " +
              std::to_string(screen_height - 1) + ".",
          quoted(speed2_label.text) + " (white): m2's speed minus " + v2_reference +
              ", its speed at the start, " +
              speed_scale + " pixels a unit, up is faster; an unchanged speed is at row " + base_row + ".",
          quoted(speed3_label.text) + " (yellow): m3's speed minus " + fixed_text(v3_start, 2) + ", " + speed_scale +
              " pixels a unit, up is faster; an unchanged speed is at row " + base_row + ".",
          quoted(distance_label.text) + " (magenta): the distance between m2 and m3, " +
              short_number(distance_graph_scale) + " pixels a unit, up is farther; no distance is row " + base_row +
              ".",
          quoted(fraction_label.text) + " (red): m3's speed away from m1 as a fraction of the escape speed "
              "where it is: the red line is 1, " + short_number(fraction_graph_scale) +
              " pixels a unit, up is faster; 0 is row " + short_number(fraction_base_row) + ", the red line row " +
              short_number(escape_reference_row) + "."}});

    help.push_back(
        {"The magnified view",
         {"Drawn over the whole screen as dotted lines, a dot a frame: the part of the world from x " +
              short_number(magnified_x_origin) + " to " + short_number(view_x_end) + " and y " +
              short_number(view_y_bottom) + " to " + short_number(magnified_y_origin) + ", " +
              short_number(magnified_scale) + " pixels a unit, where m2 and m3 meet.",
          "In the default run (Enter to every question) m2 is in it from frame " + std::to_string(d.m2_first) +
              " to " + std::to_string(d.m2_last) + ", m3 from frame " + std::to_string(d.m3_first) + " to " +
              std::to_string(d.m3_last) + "; they pass closest in frame " + std::to_string(d.closest_frame) + ", " +
              fixed_text(d.closest, 2) + " apart, where the white and the yellow dotted lines meet."}});

    help.push_back(
        {"What to watch for",
         {"The yellow graph jumps as m3 passes m2: up when m2 speeds it up, down when m2 slows it.",
          "The white graph: m2 keeps its speed on its circle; only an m3 of mass " + short_number(heavy_m3_mass) +
              " moves it as they pass.",
          "The red graph starts on the red line, as m3 leaves at exactly the escape speed; above the line m3 moves "
          "away from m1 faster than it needs to escape from there, below it slower.",
          "The report: if " + report_label(report_formats[1]) + " is larger than " +
              report_label(report_formats[2]) + ", m3 escapes for good; if smaller, it falls back to m1. In the "
              "default run " + fixed_text(d.figures.v3_end, 2) + " is larger than " + fixed_text(d.figures.v3_escape, 2) +
              ": m3 escapes."}});
    return help;
}

std::string help_markdown() {
    std::string text;
    for (const HelpSection& s : help_sections()) {
        text += "#### " + s.heading + "\n\n";
        for (const std::string& item : s.items) text += "- " + item + "\n";
        text += "\n";
    }
    return text;
}

std::string help_roff() {
    const auto escape = [](const std::string& line) {
        std::string out;
        for (const char c : line) {
            if (c == '\\') {
                out += "\\e";
            } else if (c == '-') {
                out += "\\-";
            } else {
                out += c;
            }
        }
        // A line may not start with a control character.
        if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
        return out;
    };
    std::string text;
    for (const HelpSection& s : help_sections()) {
        text += ".SS " + escape(s.heading) + "\n";
        for (const std::string& item : s.items) text += ".IP \\(bu 2\n" + escape(item) + "\n";
    }
    return text;
}

} // namespace slingshot
