/*
 * Formats one run as a CSV row or as a short name for its scenario, and tells whether a text can
 * take further rows. The functions keep no state, and the row's columns must stay in the order of
 * runs_table_header.
 */
#include "files/runs_table.hpp"

#include <cstdio>

namespace slingshot {

const char* verdict(const RunFigures& f) { return escapes(f) ? "escapes" : "falls back"; }

std::string runs_row(const RunRecord& run) {
    std::string row = run.choice.speed_down ? "down" : "up";
    row += run.choice.large_scale ? ",large" : ",small";
    row += run.slow_update ? ",slow" : ",fast";
    row += run.choice.heavy_m3 ? ",20" : ",0";
    const RunFigures& f = run.figures;
    for (const double value : {f.v3_start, f.v3_end, f.v3_escape, f.start_angle}) {
        // Without an exponent the largest double has 309 digits before the point, so 400
        // characters hold any value.
        char text[400];
        std::snprintf(text, sizeof text, ",%.2f", value);
        row += text;
    }
    row += ',';
    row += verdict(f);
    row += '\n';
    return row;
}

std::string scenario_name(const ScenarioChoice& choice, bool slow_update) {
    std::string name = choice.speed_down ? "down" : "up";
    name += choice.large_scale ? "-large" : "-small";
    name += slow_update ? "-slow" : "-fast";
    name += choice.heavy_m3 ? "-m20" : "-m0";
    return name;
}

bool is_runs_table(std::string_view text) {
    if (text.empty()) return true;
    const std::string_view header = runs_table_header;
    // The size test comes before the index, so a header without its newline gives false. Rows in
    // between are not examined.
    return text.substr(0, header.size()) == header && text.size() > header.size() && text[header.size()] == '\n' &&
           text.back() == '\n';
}

} // namespace slingshot
