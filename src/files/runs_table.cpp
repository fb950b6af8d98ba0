/*
 * Makes the header and rows of a CSV table of runs, names a scenario, and tells whether a text is
 * such a table. That check reads the table's form off its first line, and rows to be added have to
 * follow it: they are made with plain line ends and the matching columns, then converted by
 * in_form.
 */
#include "files/runs_table.hpp"

#include "core/decimal_text.hpp"

#include "explore/start_values.hpp"

namespace slingshot {

std::string runs_header(const RunsTableForm& form) {
    std::string header = runs_table_header;
    if (form.explored_columns) header += explored_runs_columns;
    return header;
}

std::string runs_row(const RunRecord& run, bool explored_columns) {
    const ScenarioChoice& c = run.choice;
    std::string row = c.speed_down ? "down" : "up";
    row += c.large_scale ? ",large" : ",small";
    row += run.slow_update ? ",slow" : ",fast";
    row += ',';
    row += shortest_number(m3_mass_of(c));
    const RunFigures& f = run.figures;
    for (const double value : {f.v3_start, f.v3_end, f.v3_escape, f.start_angle}) {
        row += ',';
        row += fixed_text(value, 2);
    }
    row += ',';
    row += verdict_value(f);
    if (explored_columns) {
        row += ',';
        // A value not set is written as the default, M2 or 1.0, and not left blank.
        row += shortest_number(c.explored.m2_mass.value_or(M2));
        row += ',';
        row += shortest_number(c.explored.launch_speed.value_or(1.0));
        row += ',';
        row += explored_names(c.explored);
    }
    row += '\n';
    return row;
}

std::string scenario_name(const ScenarioChoice& choice, bool slow_update) {
    std::string name = choice.speed_down ? "down" : "up";
    name += choice.large_scale ? "-large" : "-small";
    name += slow_update ? "-slow" : "-fast";
    name += "-m" + shortest_number(m3_mass_of(choice));
    if (choice.explored.any()) name += "-explored";
    return name;
}

bool is_runs_table(std::string_view text, RunsTableForm* form) {
    // An empty text passes as a table not yet begun; *form is left as the caller set it.
    if (text.empty()) return true;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::string_view header = runs_table_header;
    // The last line must be finished, or a row added would run on from it.
    if (!text.starts_with(header) || text.back() != '\n') return false;
    std::string_view after = text.substr(header.size());
    const bool explored = after.starts_with(explored_runs_columns);
    if (explored) after.remove_prefix(std::string_view(explored_runs_columns).size());
    // Any further column after the known ones leaves no line end here, so the text is refused.
    const std::string_view line_end = after.starts_with("\r\n") ? "\r\n" : after.starts_with("\n") ? "\n" : "";
    if (line_end.empty()) return false;
    if (form) *form = {line_end, explored};
    return true;
}

std::string in_form(std::string_view rows, const RunsTableForm& form) {
    if (form.line_end == "\n") return std::string(rows);
    std::string text;
    // rows must hold bare "\n" only; a "\r\n" already there would become "\r\r\n".
    for (const char c : rows) {
        if (c == '\n') {
            text += form.line_end;
        } else {
            text += c;
        }
    }
    return text;
}

} // namespace slingshot
