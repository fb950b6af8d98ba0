#pragma once
// The four questions that choose a run, and the report that closes it.

#include <string_view>

#include "physics/model.hpp"
#include "app/cycle_progress.hpp"
#include "app/run_options.hpp"
#include "core/console.hpp"

namespace slingshot {

// The four questions, in the order they are asked: the heading written
// above each and the prompt its answer is typed after.
struct Question {
    const char* heading;
    const char* prompt;
};
inline constexpr Question dialog_questions[4] = {
    {"Select between speed up or speed down", "Sling shot speed up ? (Y or N) "},
    {"Select between small scale or large scale effect", "Small scale effect ?(Y or N) "},
    {"Select between Slow or Fast update", "Slow update ? (Y or N) "},
    {"Select mass of m3 = 0 or = 20 ", "Mass of m3 = 0 ? (Y or N) "},
};

// The lines under the questions that tell how to start, after a blank one.
inline constexpr const char* start_hints[3] = {
    "Select S for Single Step mode",
    "Select ESC to terminate simulation",
    "Select any key to start simulation",
};

// The report's four lines, each with its figure's place.
inline constexpr const char* report_formats[4] = {
    "v3 str    ####.##",
    "v3 end    ####.##",
    "v3 escape ####.##",
    "start angle m2 ####.##",
};

// An answer means N exactly when, in upper case, it is "N"; anything else,
// an empty line included, is the other choice.
bool answered_no(std::string_view answer);

// Tells `progress`, if given, of each question and answer.
RunOptions option_dialog(Console& console, CycleProgress* progress = nullptr);

// The lines under the questions that tell how to start.
void print_start_hints(Screen& screen);

void print_report(Screen& screen, const RunFigures& figures);

} // namespace slingshot
