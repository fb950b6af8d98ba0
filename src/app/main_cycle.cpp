/*
 * Repeats one cycle without end: questions, a key to start, a run, its report and a key to go on.
 * CycleProgress is the shared record, filled in before each event is told, so a listener reads
 * values that match the event. Within a run each frame is computed, drawn, told and then paced,
 * and the pacing step also handles keys and pauses.
 */
#include "app/main_cycle.hpp"

#include "app/dialog.hpp"
#include "app/frame_control.hpp"
#include "display/run_screen.hpp"
#include "physics/model.hpp"

namespace slingshot {

Task<std::string> wait_for_key(Console& console) {
    std::string key = co_await console.next_key();
    if (is_key(key, key_escape)) co_await console.end_program();
    co_return key;
}

Task<std::string> wait_for_new_key(Console& console) {
    std::string key = co_await console.next_new_key();
    if (is_key(key, key_escape)) co_await console.end_program();
    co_return key;
}

Task<> discard_typed_ahead(Console& console) {
    // Shown first: every key typed before the report appeared has then
    // arrived, and goes.
    co_await console.idle(WaitFor::refresh);
    for (std::string key = console.poll_key(); !key.empty(); key = console.poll_key()) {
        if (is_key(key, key_escape)) co_await console.end_program();
    }
}

Task<RunFigures> run(Console& console, FrameControl& control, const RunOptions& options, CycleProgress& progress) {
    Screen& screen = console.screen();
    draw_run_start(screen, options);
    ModelRun model(options);
    // Taken after the setup drawing, so that a slow run's first wait counts from here and not from
    // before the dialog.
    record_clock(console, control);
    progress.frame = 0;
    progress.paused = false;
    progress.scenario = model.scenario();
    progress.start = progress.state = model.state();
    progress.tell(CycleEvent::run_start);
    while (!model.over()) {
        const FrameObservables& observed = model.advance();
        // The record must hold this frame before the event is told: a listener such as RunHistory
        // takes its frame number from it.
        progress.frame = observed.frame;
        progress.observed = observed;
        progress.state = model.state();
        draw_frame(screen, observed, model.state(), model.scenario());
        progress.tell(CycleEvent::frame);
        co_await frame_control(console, control, options, &progress);
    }
    co_return model.figures();
}

Task<> main_cycle(Console& console, CycleProgress* watcher, const StartValues* explored) {
    CycleProgress own;
    // Without a watcher the record is a local one, so the code below writes to it without testing
    // for null.
    CycleProgress& progress = watcher ? *watcher : own;
    FrameControl control;

    Screen& screen = console.screen();
    screen.set_screen_mode(12);
    for (;;) {
        screen.clear_screen();
        // Stepping through the last frame with S leaves single_step true; a fresh control keeps
        // the next run from starting paused.
        control = FrameControl{};
        ++progress.cycle;
        progress.frame = 0;
        progress.stage = Stage::dialog;
        progress.question = 0;
        RunOptions options = co_await option_dialog(console, &progress);
        progress.options = options;
        print_start_hints(screen);

        progress.stage = Stage::start_wait;
        progress.tell(CycleEvent::start_wait);
        co_await wait_for_key(console); // S here starts an ordinary run
        // Copied only after the start key, so values changed during the dialog or the wait still
        // count for this run.
        if (explored) {
            options.explored = *explored;
            progress.options = options;
        }

        progress.stage = Stage::run;
        const RunFigures figures = co_await run(console, control, options, progress);

        progress.stage = Stage::report;
        print_report(screen, figures);
        progress.figures = figures;
        progress.tell(CycleEvent::report);
        co_await discard_typed_ahead(console);

        progress.stage = Stage::end_wait;
        progress.tell(CycleEvent::end_wait);
        co_await wait_for_new_key(console);
    }
}

} // namespace slingshot
