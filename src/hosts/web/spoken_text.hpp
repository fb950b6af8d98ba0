#pragma once
// What the page's keys field and the picture's name show, made from the text
// the program writes: the answer as typed so far, exactly as the screen
// echoes it (Backspace taken back, keys without a character leaving
// nothing), and what the screen shows now in a few words. The run's words
// themselves come from the narrator, not from here.
//
// Plain C++ with no page in it, so that the tests can follow a whole cycle.

#include <string>
#include <string_view>
#include <vector>

#include "core/host.hpp"
#include "core/screen.hpp"

namespace slingshot {

class SpokenText : public TextListener {
public:
    // What the screen shows now, in a few words: the picture's name. A
    // run's is made only when asked for, as its frame changes every frame.
    std::string description() const;
    // How many times the description has changed (or been set again).
    unsigned changes() const { return changes_; }
    // What has been typed of the answer, as the screen shows it.
    std::string typed() const;

    // The program is about to wait for `what`: a question's prompt is
    // written then, before anything is typed.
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

    void describe(std::string text) {
        description_ = std::move(text);
        described_frame_ = -1;
        ++changes_;
    }
    void describe_frame() {
        described_frame_ = frame_;
        described_paused_ = paused_;
        ++changes_;
    }
    void run_line(const std::string& line);
    void report_line(const std::string& line);

    Part part_ = Part::none;
    bool dialog_has_text_ = false;
    std::string line_;       // the line being written, since its start or the last move
    std::size_t prompt_ = 0; // how much of line_ is the prompt, once it has been written
    std::string header_;     // the run's first line: its choices
    int frame_ = 0;
    bool paused_ = false;
    std::vector<std::string> report_;
    std::string description_;
    int described_frame_ = -1; // a run's frame described, or -1 for description_
    bool described_paused_ = false;
    unsigned changes_ = 0;
};

} // namespace slingshot
