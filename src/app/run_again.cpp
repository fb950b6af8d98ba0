/*
 * Keeps the little that is needed to draw a run again: its options, its start, its frame count and
 * the label changes. follow gathers these from the cycle's events, and Redrawing feeds them to a
 * second model and the same drawing functions.
 */
#include "app/run_again.hpp"

#include <cstring>

#include "app/frame_control.hpp"
#include "display/run_screen.hpp"

namespace slingshot {

void RunHistory::follow(CycleEvent event, const CycleProgress& at) {
    switch (event) {
    case CycleEvent::run_start:
        options_ = at.options;
        start_ = {at.scenario, at.start};
        label_changes_.clear();
        frames_ = 0;
        break;
    case CycleEvent::frame:
        frames_ = at.frame;
        break;
    case CycleEvent::pause:
    case CycleEvent::resume:
        note_label(at.frame, event == CycleEvent::pause);
        break;
    default:
        break;
    }
}

void RunHistory::note_label(int after_frame, bool shown) {
    // The lowest bit holds shown: a pause after frame 12 is stored as 25, a resume after it as 24.
    const int change = after_frame * 2 + (shown ? 1 : 0);
    label_changes_.append(reinterpret_cast<const char*>(&change), sizeof change);
}

RunHistory::Redrawing::Redrawing(const RunHistory& history, Screen& screen)
    : history_(history), screen_(screen), model_(history.start_) {
    // The header in the colour the dialog leaves.
    screen.set_text_color(color::white);
    draw_run_start(screen, history.options_);
}

bool RunHistory::Redrawing::next() {
    if (model_.last_frame().frame >= history_.frames_) return false;
    const FrameObservables& observed = model_.advance();
    draw_frame(screen_, observed, model_.state(), model_.scenario());
    const std::string& changes = history_.label_changes_;
    // change_ lasts between calls and stops at the first change of a later frame. Several changes
    // after one frame are replayed in order.
    for (int change = 0; change_ < changes.size(); change_ += sizeof change) {
        std::memcpy(&change, changes.data() + change_, sizeof change);
        if (change / 2 != observed.frame) break;
        write_single_step_label(screen_, change % 2 == 1);
    }
    return true;
}

} // namespace slingshot
