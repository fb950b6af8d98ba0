#pragma once
// The four questions that choose a run, and the report that closes it.

#include <string_view>

#include "physics/model.hpp"
#include "app/cycle_progress.hpp"
#include "app/run_options.hpp"
#include "core/console.hpp"

namespace slingshot {

// An answer means N exactly when, in upper case, it is "N"; anything else,
// an empty line included, is the other choice.
bool answered_no(std::string_view answer);

// Tells `progress`, if given, of each question and answer.
RunOptions option_dialog(Console& console, CycleProgress* progress = nullptr);

// The lines under the questions that tell how to start.
void print_start_hints(Screen& screen);

void print_report(Screen& screen, const RunFigures& figures);

} // namespace slingshot
