#include "files/runs_table.hpp"

#include "core/decimal_text.hpp"

namespace slingshot {

const char* verdict(const RunFigures& f) { return escapes(f) ? "escapes" : "falls back"; }

std::string runs_row(const RunRecord& run) {
    std::string row = run.choice.speed_down ? "down" : "up";
    row += run.choice.large_scale ? ",large" : ",small";
    row += run.slow_update ? ",slow" : ",fast";
    row += run.choice.heavy_m3 ? ",20" : ",0";
    const RunFigures& f = run.figures;
    for (const double value : {f.v3_start, f.v3_end, f.v3_escape, f.start_angle}) {
        row += ',';
        row += fixed_text(value, 2);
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

bool is_runs_table(std::string_view text, RunsTableForm* form) {
    if (text.empty()) return true;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::string_view header = runs_table_header;
    if (!text.starts_with(header) || text.back() != '\n') return false;
    const std::string_view after = text.substr(header.size());
    const std::string_view line_end = after.starts_with("\r\n") ? "\r\n" : after.starts_with("\n") ? "\n" : "";
    if (line_end.empty()) return false;
    if (form) form->line_end = line_end;
    return true;
}

std::string in_form(std::string_view rows, const RunsTableForm& form) {
    if (form.line_end == "\n") return std::string(rows);
    std::string text;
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
