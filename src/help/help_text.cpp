/*
 * Builds the help as sections of plain sentences and renders them as Markdown or roff.
 * help_sections() does the work: it fills sentence templates through say() with values from the
 * screen's constants, the dialog's prompts, the report's formats and a complete default run
 * computed on the spot. help_markdown() and help_roff() each call it afresh and differ only in the
 * markup they put round the same text. The small helpers first turn numbers, prompts and report
 * formats into wording that fits inside a sentence.
 */
#include "help/help_text.hpp"

#include <set>
#include <string_view>

#include "app/dialog.hpp"
#include "app/frame_control.hpp"
#include "core/decimal_text.hpp"
#include "display/run_screen.hpp"
#include "explore/start_values.hpp"
#include "physics/model.hpp"
#include "words/words.hpp"

namespace slingshot {
namespace {

// A scale or a place: as short as it is exact to a tenth (3.8, 8, 200).
std::string short_number(double value) {
    std::string s = fixed_text(value, 1);
    // "200.0" becomes "200", while "3.8" does not end in ".0" and stays. The size test makes sure
    // that something is left in front of what is cut.
    if (s.size() > 2 && s.substr(s.size() - 2) == ".0") s.resize(s.size() - 2);
    return s;
}

// A prompt without its trailing "(Y or N)" and blanks.
std::string question_text(const char* prompt) {
    std::string q = prompt;
    // Whatever follows "(Y or N)" goes with it; a prompt without it loses only its trailing
    // blanks.
    if (const auto at = q.find("(Y or N)"); at != std::string::npos) q.resize(at);
    while (!q.empty() && q.back() == ' ') q.pop_back();
    return q;
}

// A report line's label, without the figure's place.
std::string report_label(const char* format) {
    std::string l = format;
    // Cuts at the figure's place, so that text after the figure goes as well. The pattern must
    // match the report's formats exactly, or it would stay in the label.
    if (const auto at = l.find("####.##"); at != std::string::npos) l.resize(at);
    const auto end = l.find_last_not_of(' ');
    // A label of nothing but blanks becomes empty.
    l.resize(end == std::string::npos ? 0 : end + 1);
    // The report pads its labels to line up its figures; said with one blank.
    std::string one;
    // A blank is taken only if the last character kept is not one, so "a   b" becomes "a b". A
    // leading run of blanks shrinks to one but does not vanish.
    for (const char c : l) {
        if (c != ' ' || one.empty() || one.back() != ' ') one += c;
    }
    return one;
}

// The upper bounds are exclusive: columns run from 0 to screen_width - 1, rows from 0 to
// screen_height - 1.
bool on_screen(const PixelPoint& p) { return p.x >= 0 && p.x < screen_width && p.y >= 0 && p.y < screen_height; }

// What the default run (Enter to every question) shows in the magnified
// view: the frames m2 and m3 are in it, and their closest approach.
struct DefaultRun {
    // 0 means not yet in view, which relies on no frame being numbered 0. First and last are only
    // the ends of the span: a body that left the view and came back would still be told as one
    // stretch.
    int m2_first = 0, m2_last = 0, m3_first = 0, m3_last = 0;
    int closest_frame = 0;
    // Starts far above the distances of a run, so that the first frame's distance replaces it.
    double closest = 1e300;
    RunFigures figures;
};

// Computes the whole default run without drawing it, from a ScenarioChoice left at its defaults.
// Its frame numbers and figures thus follow the model when that changes.
DefaultRun default_run() {
    DefaultRun d;
    ModelRun run{ScenarioChoice{}};
    while (!run.over()) {
        const FrameObservables& f = run.advance();
        // Read after advance(), so that the positions belong to the frame f describes.
        const BodyState& b = run.state();
        if (on_screen(magnified_point(b.x2, b.y2))) {
            if (d.m2_first == 0) d.m2_first = f.frame;
            d.m2_last = f.frame;
        }
        if (on_screen(magnified_point(b.x3, b.y3))) {
            if (d.m3_first == 0) d.m3_first = f.frame;
            d.m3_last = f.frame;
        }
        // Strictly less, so that of several equal distances the earliest frame is kept. The test
        // does not ask whether the bodies are in view.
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
    // Only the scale differs between the two calls; the other answers stay at their defaults, so a
    // difference in the result comes from the scale alone.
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
    // The origin is the view's top left corner in the model's units, and dividing pixels by the
    // scale gives units. With an origin of x -20 and y 30, a screen of 320 by 200 and 4 pixels a
    // unit, the view would reach right to -20 + 80 = 60 and down to 30 - 50 = -20. y is subtracted
    // because rows count downwards while y grows upwards.
    const double view_x_end = magnified_x_origin + screen_width / magnified_scale;
    const double view_y_bottom = magnified_y_origin - screen_height / magnified_scale;
    const std::string v2_small = fixed_text(v2_start(false), 2), v2_large = fixed_text(v2_start(true), 2);
    // The speeds are compared as printed, with two decimals. If they look alike the help gives one
    // number, even if they differ further on; otherwise it names both with their scales.
    const std::string v2_reference =
        v2_small == v2_large ? v2_small : say(Words::help_graphs_speed2_by_scale, {{"small", v2_small}, {"large", v2_large}});
    const std::string heavy_mass = short_number(heavy_m3_mass);
    // The index is the question's place in dialog_questions. The calls below pair 0 with speed, 1
    // with scale, 2 with update and 3 with mass, so reordering the dialog means changing them too.
    const auto question = [](int i) { return question_text(dialog_questions[i].prompt); };
    std::vector<HelpSection> help;

    help.push_back({say(Words::help_questions),
                    {say(Words::help_questions_answers),
                     say(Words::help_questions_speed, {{"question", question(0)}}),
                     say(Words::help_questions_scale, {{"question", question(1)}}),
                     say(Words::help_questions_update, {{"question", question(2)}}),
                     say(Words::help_questions_mass, {{"question", question(3)}, {"mass", heavy_mass}})}});

    // For m1 two places are given: the marker's, and the one its model coordinates map to in the
    // main view. The report's labels are picked by index, 0 to 3 for start, end, escape and angle,
    // and must keep that order in report_formats.
    help.push_back(
        {say(Words::help_labels),
         {say(Words::help_labels_top_line, {{"frames", std::to_string(frames_per_run)}}),
          say(Words::help_labels_m1, {{"m1", m1_label.text},
                                     {"x", short_number(marker.x)},
                                     {"y", short_number(marker.y)},
                                     {"true_x", short_number(m1_place.x)},
                                     {"true_y", short_number(m1_place.y)}}),
          say(Words::help_labels_tracks,
              {{"m2", m2_label.text}, {"m3", m3_label.text}, {"scale", short_number(main_view_scale)}}),
          say(Words::help_labels_graphs, {{"speed2", speed2_label.text},
                                         {"speed3", speed3_label.text},
                                         {"distance", distance_label.text},
                                         {"fraction", fraction_label.text}}),
          say(Words::help_labels_paused, {{"label", single_step_label}}),
          say(Words::help_labels_report, {{"start", report_label(report_formats[0])},
                                         {"end", report_label(report_formats[1])},
                                         {"escape", report_label(report_formats[2])},
                                         {"angle", report_label(report_formats[3])}})}});

    // Rows count from 0, so the last one is screen_height - 1. The two speed graphs and the
    // distance graph share a base row, while the fraction graph has its own zero row and a
    // reference line.
    help.push_back(
        {say(Words::help_graphs),
         {say(Words::help_graphs_time, {{"last_row", std::to_string(screen_height - 1)}}),
          say(Words::help_graphs_speed2,
              {{"label", speed2_label.text}, {"reference", v2_reference}, {"scale", speed_scale}, {"row", base_row}}),
          say(Words::help_graphs_speed3, {{"label", speed3_label.text},
                                         {"reference", fixed_text(v3_start, 2)},
                                         {"scale", speed_scale},
                                         {"row", base_row}}),
          say(Words::help_graphs_distance,
              {{"label", distance_label.text}, {"scale", short_number(distance_graph_scale)}, {"row", base_row}}),
          say(Words::help_graphs_fraction, {{"label", fraction_label.text},
                                           {"scale", short_number(fraction_graph_scale)},
                                           {"zero_row", short_number(fraction_base_row)},
                                           {"line_row", short_number(escape_reference_row)}})}});

    // The area's limits are given from low to high, so y runs from the view's bottom to its origin
    // at the top. The frames and the closest approach come from the default run computed above.
    help.push_back({say(Words::help_view),
                    {say(Words::help_view_area, {{"x_from", short_number(magnified_x_origin)},
                                                {"x_to", short_number(view_x_end)},
                                                {"y_from", short_number(view_y_bottom)},
                                                {"y_to", short_number(magnified_y_origin)},
                                                {"scale", short_number(magnified_scale)}}),
                     say(Words::help_view_default_run, {{"m2_from", std::to_string(d.m2_first)},
                                                       {"m2_to", std::to_string(d.m2_last)},
                                                       {"m3_from", std::to_string(d.m3_first)},
                                                       {"m3_to", std::to_string(d.m3_last)},
                                                       {"closest_frame", std::to_string(d.closest_frame)},
                                                       {"closest", fixed_text(d.closest, 2)}})}});

    // Quotes the default run's end and escape speeds with two decimals, next to the labels under
    // which the report shows them.
    help.push_back({say(Words::help_watch),
                    {say(Words::help_watch_yellow), say(Words::help_watch_white, {{"mass", heavy_mass}}),
                     say(Words::help_watch_red),
                     say(Words::help_watch_report, {{"end", report_label(report_formats[1])},
                                                   {"escape", report_label(report_formats[2])},
                                                   {"end_figure", fixed_text(d.figures.v3_end, 2)},
                                                   {"escape_figure", fixed_text(d.figures.v3_escape, 2)}})}});
    // Joins the values into one phrase, a pair at a time: for a, b and c the list template first
    // joins a and b, then that result and c. The first value is taken as it is, so that no joining
    // words stand before it.
    std::string values;
    for (const StartValue which : every_start_value) {
        const StartValueInfo& v = info(which);
        // A value without a measure gets the shorter template and an empty "measured"; its
        // `measured` words are not looked up.
        const std::string one = say(v.has_measure ? Words::help_explore_value_measured : Words::help_explore_value,
                                    {{"what", say(v.words)}, {"measured", v.has_measure ? say(v.measured) : ""},
                                     {"least", short_number(v.least)}, {"most", short_number(v.most)}});
        values = values.empty() ? one : say(Words::help_explore_list, {{"first", values}, {"next", one}});
    }
    help.push_back({say(Words::help_explore),
                    {say(Words::help_explore_values, {{"values", values}}), say(Words::help_explore_taken),
                     say(Words::help_explore_sweep)}});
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
    // Goes character by character, so that the backslashes it adds are not escaped again: "a-b\c"
    // becomes "a\-b\ec". Unescaped, a backslash would start a roff escape sequence, and a "-"
    // could be set as a typographic hyphen.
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
        // The bullet is the tag of .IP and 2 its indent. The item stands on a line of its own,
        // where a leading "." or "'" would be read as a request, hence the guard in escape.
        for (const std::string& item : s.items) text += ".IP \\(bu 2\n" + escape(item) + "\n";
    }
    return text;
}

} // namespace slingshot
