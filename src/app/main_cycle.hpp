#pragma once
// The program's outer loop: dialog, start wait, run, report, end wait, and
// round again until ESC or the window's close ends it.

#include "physics/model.hpp"
#include "app/cycle_progress.hpp"
#include "app/frame_control.hpp"
#include "app/run_options.hpp"
#include "core/console.hpp"

namespace slingshot {

// Waits for a key; ESC ends the program. Gives the key.
Task<std::string> wait_for_key(Console& console);

// The wait after the report: as wait_for_key, but a key held down since
// before the report appeared does not end it by repeating; a new press does.
Task<std::string> wait_for_new_key(Console& console);

// Shows the screen, then takes the keys pressed until it appeared without
// acting on them, except ESC, which ends the program. The report is the
// run's result: keys typed during the last frames must neither skip it nor
// spill into the next dialog.
Task<> discard_typed_ahead(Console& console);

// One run: the screen cleared, the header, labels and marker, then 625
// frames computed, drawn and paced. Gives the report's figures.
Task<RunFigures> run(Console& console, FrameControl& control, const RunOptions& options, CycleProgress& progress);

// explored, if given, holds the values each run starts with beyond the
// answers, read as the run starts: a host may change them between runs.
// It never ends of itself: ESC or the host ends it.
Task<> main_cycle(Console& console, CycleProgress* progress = nullptr, const StartValues* explored = nullptr);

} // namespace slingshot
