#pragma once
// What the page's keys field shows: the answer as typed so far, exactly as
// the screen echoes it (Backspace taken back, keys without a character
// leaving nothing), made from the text the program writes. What the
// picture is named, and the run's words, come from the cycle's moments
// (narration), not from here.
//
// Plain C++ with no page in it, so that the tests can follow a whole cycle.

#include <string>
#include <string_view>

#include "core/host.hpp"
#include "core/screen.hpp"

namespace slingshot {

class TypedEcho : public TextListener {
public:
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
    enum class Part { none, dialog, run };

    Part part_ = Part::none;
    bool dialog_has_text_ = false;
    std::string line_;       // the line being written, since its start or the last move
    std::size_t prompt_ = 0; // how much of line_ is the prompt, once it has been written
};

} // namespace slingshot
