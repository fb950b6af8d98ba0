#include "hosts/web/spoken_text.hpp"

#include "physics/model.hpp"

namespace slingshot {
namespace {

// Runs of blanks made one and none at either end: the screen's columns are
// not words.
std::string squeezed(std::string_view text) {
    std::string out;
    bool blank = false;
    for (char c : text) {
        if (c == ' ') {
            blank = !out.empty();
        } else {
            if (blank) out += ' ';
            blank = false;
            out += c;
        }
    }
    return out;
}

// The frame counter's line is the only one that is a whole number alone.
// (By hand: the library's conversions would add a tenth to the page.)
bool whole_number(const std::string& text, int& n) {
    if (text.empty() || text.size() > 6) return false;
    n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    return true;
}

std::string decimal(int n) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + n % 10));
        n /= 10;
    } while (n > 0);
    return digits;
}

// As frame control writes it over the header while a run is paused.
constexpr std::string_view single_step_label = "Single Step Mode";

std::string frame_of_run(int frame) {
    return "frame " + decimal(frame) + " of " + decimal(frames_per_run);
}

} // namespace

std::string SpokenText::description() const {
    if (described_frame_ < 0) return description_;
    return (described_paused_ ? "Sling shot: paused at " : "Sling shot: run, ") + frame_of_run(described_frame_);
}

std::string SpokenText::typed() const {
    return part_ == Part::dialog && prompt_ > 0 && line_.size() > prompt_ ? line_.substr(prompt_) : std::string();
}

void SpokenText::waiting(WaitFor) {
    if (part_ == Part::dialog && prompt_ == 0) {
        // A prompt: written before anything is typed after it.
        if (const std::string prompt = squeezed(line_); !prompt.empty()) {
            prompt_ = line_.size();
            describe("Sling shot, a question: " + prompt);
        }
    }
}

void SpokenText::program_ended() {
    part_ = Part::none;
    line_.clear();
    prompt_ = 0;
    describe("Sling shot: the program has ended");
}

void SpokenText::cleared() {
    line_.clear();
    prompt_ = 0;
    // The cycle clears the screen before its questions and before its run;
    // selecting the screen also clears it, before any question.
    if (part_ == Part::dialog && dialog_has_text_) {
        part_ = Part::run;
        header_.clear();
        frame_ = 0;
        paused_ = false;
        report_.clear();
        describe("Sling shot: the run begins");
    } else if (part_ != Part::dialog) {
        part_ = Part::dialog;
        dialog_has_text_ = false;
        describe("Sling shot: the questions");
    }
}

void SpokenText::moved() {
    line_.clear();
    prompt_ = 0;
}

void SpokenText::written(std::string_view text) { line_ += text; }

void SpokenText::erased() {
    // The last code point: its first byte and any continuation bytes.
    while (!line_.empty()) {
        const auto c = static_cast<unsigned char>(line_.back());
        line_.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
    if (prompt_ > line_.size()) prompt_ = line_.size();
}

void SpokenText::line_ended() {
    const std::string line = std::move(line_);
    const std::size_t prompt = prompt_;
    line_.clear();
    prompt_ = 0;
    switch (part_) {
    case Part::none:
    case Part::dialog:
        if (prompt == 0) {
            if (const std::string text = squeezed(line); !text.empty()) {
                dialog_has_text_ = true;
                describe("Sling shot, the questions: " + text);
            }
        }
        break;
    case Part::run:
        run_line(squeezed(line));
        break;
    case Part::report:
        report_line(squeezed(line));
        break;
    }
}

void SpokenText::report_line(const std::string& line) {
    if (line.empty()) return;
    report_.push_back(line);
    std::string all = "Sling shot: the report";
    for (std::size_t i = 0; i < report_.size(); ++i) all += (i == 0 ? ": " : "; ") + report_[i];
    describe(all);
}

void SpokenText::run_line(const std::string& line) {
    int n = 0;
    if (header_.empty()) {
        header_ = line;
    } else if (whole_number(line, n)) {
        frame_ = n;
        describe_frame();
    } else if (line == single_step_label) {
        paused_ = true;
        describe_frame();
    } else if (line.empty()) {
        // The label blanked: the run goes on.
        paused_ = false;
    } else if (frame_ > 0) {
        // The labels come before the first frame, the report after the last.
        part_ = Part::report;
        report_line(line);
    }
}

} // namespace slingshot
