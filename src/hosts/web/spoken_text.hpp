#pragma once
// The program's own words as a screen reader is to hear them, made from the
// text it writes on the screen: each heading and question, each answer once
// Enter ends it, the start hint, one line when a run starts and when it
// ends, the report, and "Single Step Mode" with the frame while a run is
// paused. Nothing is said per frame while a run goes; the frame counter
// only changes what the screen is described as.
//
// Plain C++ with no page in it, so that the tests can hear a whole cycle.

#include <string>
#include <string_view>
#include <vector>

#include "core/host.hpp"
#include "core/screen.hpp"

namespace slingshot {

class SpokenText : public TextListener {
public:
    // What is to be said since the last call, oldest first.
    std::vector<std::string> take_said();
    // What the screen shows now, in a few words: the picture's name.
    const std::string& description() const { return description_; }

    // The program is about to wait for `what`: a question's prompt is said
    // then, before anything is typed; a paused run says its frame.
    void waiting(WaitFor what);
    // The program has ended (ESC); the next text starts a new program.
    void program_ended();

    void cleared() override;
    void moved() override;
    void written(std::string_view text) override;
    void line_ended() override;
    void erased() override;

private:
    enum class Part { none, dialog, run, report };

    void say(std::string text);
    void describe(std::string text) { description_ = std::move(text); }
    void run_line(const std::string& line);
    void report_line(const std::string& line);

    Part part_ = Part::none;
    bool dialog_has_text_ = false;
    std::string line_;       // the line being written, since its start or the last move
    std::size_t said_ = 0;   // how much of line_ has been said already (a prompt)
    std::string header_;     // the run's first line: its choices
    bool run_announced_ = false;
    int frame_ = 0;
    bool paused_ = false;
    int frame_said_ = 0;     // the last frame said while paused
    std::vector<std::string> report_;
    std::vector<std::string> said_lines_;
    std::string description_;
};

} // namespace slingshot
