#pragma once
// What the page names its picture, made from the cycle's moments as the
// narrator's words are, never from the screen's characters: the question
// being asked, the start wait's last hint, a run's frame (running or
// paused), the report's four lines, the program's end.

#include <string>

#include "app/cycle_progress.hpp"

namespace slingshot {

class PictureName {
public:
    // Call it with every event the cycle tells, in order.
    void follow(CycleEvent event, const CycleProgress& at);
    // The program has ended (the page's ESC).
    void program_ended();

    // The name now. A run's is made only when asked for, as its frame
    // changes every frame.
    std::string text() const;
    // How many times the name has changed (or been set again).
    unsigned changes() const { return changes_; }

private:
    void name(std::string text);

    std::string named_;
    int frame_ = -1; // a run's frame, or -1 for named_
    bool paused_ = false;
    unsigned changes_ = 0;
};

} // namespace slingshot
