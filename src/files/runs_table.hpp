#pragma once
// The runs of a visit or a session side by side, one row a run: its
// scenario, the report's four figures and whether m3 escapes. The window
// appends these rows to a file, the page shows them in its table and saves
// them; both take the row from here.
//
// A table of runs whose runs explore values beyond the answers has three
// columns more, after the others: m2's mass, m3's launch speed as a
// multiple of the escape speed, and the names of the values explored. A
// table without them, as the program wrote every table before there were
// values to explore, is still taken and added to, its rows in its own
// form; its runs are those of m2's mass 100 launched at exactly the escape
// speed, so that each of its rows with ",100,1," added is the same run's
// row in the longer form.

#include <string>
#include <string_view>

#include "physics/model.hpp"

namespace slingshot {

// The header row, and the columns a table of explored runs adds to it.
inline constexpr const char* runs_table_header =
    "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3";
inline constexpr const char* explored_runs_columns = ",mass m2,launch speed,explored";
// What a row of the shorter form takes to be one of the longer.
inline constexpr const char* unexplored_row_columns = ",100,1,";

// What one run was: its four answers and its report's figures.
struct RunRecord {
    ScenarioChoice choice;
    bool slow_update = true;
    RunFigures figures;
};

// How a table of runs writes its lines: "\n", or "\r\n" as a spreadsheet
// may save it on Windows; rows added to it are written the same way. And
// whether it has the explored values' columns.
struct RunsTableForm {
    std::string_view line_end = "\n";
    bool explored_columns = false;
};

// The header of a table of that form, without its line end.
std::string runs_header(const RunsTableForm& form);

// The run's row, ended by a newline: up or down, small or large, slow or
// fast, the mass of m3 (0 or 20 as the answers set it, or as explored), the four figures
// with two decimals as the report prints them, and the verdict; in the
// longer form then m2's mass, the launch speed and the values explored
// ("m2-angle m3-mass"; none for a run of the answers alone). The line end
// is always "\n" (in_form writes it in a table's own).
std::string runs_row(const RunRecord& run, bool explored_columns = false);

// A short name of the scenario for a file: "up-small-slow-m0", and
// "up-small-slow-m5-explored" for a run that explores values.
std::string scenario_name(const ScenarioChoice& choice, bool slow_update);

// Whether text is such a table, of either form: the header row first
// (after a UTF-8 byte-order mark, as a spreadsheet may save it), its line
// ended by "\n" or "\r\n", and every row ended by a newline. An empty text
// is none yet, and counts as one. *form, where given, is set to the
// table's own.
bool is_runs_table(std::string_view text, RunsTableForm* form = nullptr);

// A row or rows ended by "\n", written in the form's line ends.
std::string in_form(std::string_view rows, const RunsTableForm& form);

} // namespace slingshot
