#include "hosts/web/typed_echo.hpp"

namespace slingshot {

std::string TypedEcho::typed() const {
    return part_ == Part::dialog && prompt_ > 0 && line_.size() > prompt_ ? line_.substr(prompt_) : std::string();
}

void TypedEcho::waiting(WaitFor) {
    // A prompt: written before anything is typed after it.
    if (part_ == Part::dialog && prompt_ == 0 && line_.find_first_not_of(' ') != std::string::npos) {
        prompt_ = line_.size();
    }
}

void TypedEcho::program_ended() {
    part_ = Part::none;
    line_.clear();
    prompt_ = 0;
}

void TypedEcho::cleared() {
    line_.clear();
    prompt_ = 0;
    // The cycle clears the screen before its questions and before its run;
    // selecting the screen also clears it, before any question.
    if (part_ == Part::dialog && dialog_has_text_) {
        part_ = Part::run;
    } else if (part_ != Part::dialog) {
        part_ = Part::dialog;
        dialog_has_text_ = false;
    }
}

void TypedEcho::moved() {
    line_.clear();
    prompt_ = 0;
}

void TypedEcho::written(std::string_view text) { line_ += text; }

void TypedEcho::erased() {
    // The last code point: its first byte and any continuation bytes.
    while (!line_.empty()) {
        const auto c = static_cast<unsigned char>(line_.back());
        line_.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
    if (prompt_ > line_.size()) prompt_ = line_.size();
}

void TypedEcho::line_ended() {
    if ((part_ == Part::dialog || part_ == Part::none) && prompt_ == 0 &&
        line_.find_first_not_of(' ') != std::string::npos) {
        dialog_has_text_ = true;
    }
    line_.clear();
    prompt_ = 0;
}

} // namespace slingshot
