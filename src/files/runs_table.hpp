#pragma once
// The runs of a visit or a session side by side, one row a run: its
// scenario, the report's four figures and whether m3 escapes. The window
// appends these rows to a file, the page shows them in its table and saves
// them; both take the row from here.

#include <string>
#include <string_view>

#include "physics/model.hpp"

namespace slingshot {

// The header row.
inline constexpr const char* runs_table_header =
    "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3";

// What one run was: its four answers and its report's figures.
struct RunRecord {
    ScenarioChoice choice;
    bool slow_update = true;
    RunFigures figures;
};

// "escapes" or "falls back", as escapes() in the model decides.
const char* verdict(const RunFigures& f);

// The run's row, ended by a newline: up or down, small or large, slow or
// fast, the mass of m3 (0 or 20), the four figures with two decimals as the
// report prints them, and the verdict.
std::string runs_row(const RunRecord& run);

// A short name of the scenario for a file: "up-small-slow-m0".
std::string scenario_name(const ScenarioChoice& choice, bool slow_update);

// How a table of runs writes its lines: "\n", or "\r\n" as a spreadsheet
// may save it on Windows; rows added to it are written the same way.
struct RunsTableForm {
    std::string_view line_end = "\n";
};

// Whether text is such a table: the header row first (after a UTF-8
// byte-order mark, as a spreadsheet may save it), its line ended by "\n"
// or "\r\n", and every row ended by a newline. An empty text is none yet,
// and counts as one. *form, where given, is set to the table's own.
bool is_runs_table(std::string_view text, RunsTableForm* form = nullptr);

// A row or rows ended by "\n", written in the form's line ends.
std::string in_form(std::string_view rows, const RunsTableForm& form);

} // namespace slingshot
