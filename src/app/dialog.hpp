#pragma once
// The four questions that choose a run, and the report that closes it.

#include <iterator>
#include <string_view>

#include "physics/model.hpp"
#include "app/cycle_progress.hpp"
#include "app/run_options.hpp"
#include "core/console.hpp"
#include "words/words.hpp"

namespace slingshot {

// The four questions, in the order they are asked: the heading written
// above each and the prompt its answer is typed after, as the screen shows
// them; the question as it is said, and its two choices in words, the
// first (Enter alone, or anything but a lone n) and the other.
struct Question {
    const char* heading;
    const char* prompt;
    Word said;
    Word first_choice;
    Word other_choice;
};
inline constexpr Question dialog_questions[] = {
    {"Select between speed up or speed down", "Sling shot speed up ? (Y or N) ", Words::dialog_speed_said,
     Words::dialog_speed_first, Words::dialog_speed_other},
    {"Select between small scale or large scale effect", "Small scale effect ?(Y or N) ", Words::dialog_scale_said,
     Words::dialog_scale_first, Words::dialog_scale_other},
    {"Select between Slow or Fast update", "Slow update ? (Y or N) ", Words::dialog_update_said,
     Words::dialog_update_first, Words::dialog_update_other},
    {"Select mass of m3 = 0 or = 20 ", "Mass of m3 = 0 ? (Y or N) ", Words::dialog_mass_said,
     Words::dialog_mass_first, Words::dialog_mass_other},
};
inline constexpr int question_count = static_cast<int>(std::size(dialog_questions));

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
Task<RunOptions> option_dialog(Console& console, CycleProgress* progress = nullptr);

// The lines under the questions that tell how to start.
void print_start_hints(Screen& screen);

void print_report(Screen& screen, const RunFigures& figures);

} // namespace slingshot
