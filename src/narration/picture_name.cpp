/*
 * Turns the cycle's events into one short name, held in one of two forms: a finished sentence, or
 * a run's frame number with its paused flag. A frame of 0 or more selects the second form, and
 * text() then builds the words; setting a sentence puts the frame back to -1. Both ways raise the
 * change count, so a caller can compare counts without building the text.
 */
#include "narration/picture_name.hpp"

#include <charconv>
#include <iterator>

#include "app/dialog.hpp"
#include "display/number_format.hpp"
#include "physics/model.hpp"
#include "words/words.hpp"

namespace slingshot {
namespace {

// Runs of blanks made one and none at either end: the screen's columns are
// not words.
std::string squeezed(std::string_view text) {
    std::string out;
    bool blank = false;
    for (const char c : text) {
        if (c == ' ') {
            // A blank is only remembered here and written before the next other character, so
            // trailing ones drop out: "  a   b " gives "a b".
            blank = !out.empty();
        } else {
            if (blank) out += ' ';
            blank = false;
            out += c;
        }
    }
    return out;
}

// A whole number's digits (the C library's conversions would add a tenth
// to the page).
std::string whole(int n) {
    // Holds a 32-bit int's sign and ten digits; to_chars adds no ending zero, so its end pointer
    // bounds the string.
    char digits[16];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

} // namespace

void PictureName::name(std::string text) {
    named_ = std::move(text);
    frame_ = -1;
    ++changes_;
}

void PictureName::follow(CycleEvent event, const CycleProgress& at) {
    switch (event) {
    case CycleEvent::question:
        if (at.question >= 1 && at.question <= question_count) {
            name(say(Words::picture_question, {{"prompt", squeezed(dialog_questions[at.question - 1].prompt)}}));
        }
        return;
    case CycleEvent::start_wait:
        name(say(Words::picture_questions, {{"line", squeezed(std::end(start_hints)[-1])}}));
        return;
    case CycleEvent::run_start:
        name(say(Words::picture_run_begins));
        return;
    case CycleEvent::frame:
    case CycleEvent::pause:
    case CycleEvent::resume:
        frame_ = at.frame;
        paused_ = at.paused;
        ++changes_;
        return;
    case CycleEvent::report: {
        // In the order of report_formats, as each figure is printed with the format at its index.
        const double figures[] = {at.figures.v3_start, at.figures.v3_end, at.figures.v3_escape,
                                  at.figures.start_angle};
        std::string lines;
        for (std::size_t i = 0; i < std::size(figures); ++i) {
            const std::string line = squeezed(using_text(report_formats[i], figures[i]));
            lines = lines.empty() ? line : say(Words::picture_report_list, {{"first", lines}, {"next", line}});
        }
        name(say(Words::picture_report, {{"lines", lines}}));
        return;
    }
    // Name and count stay as they are; a step shows only with the next frame event.
    case CycleEvent::answer:
    case CycleEvent::step:
    case CycleEvent::end_wait:
        return;
    }
}

void PictureName::program_ended() { name(say(Words::picture_ended)); }

std::string PictureName::text() const {
    if (frame_ < 0) return named_;
    return say(paused_ ? Words::picture_paused : Words::picture_run,
               {{"frame", whole(frame_)}, {"frames", whole(frames_per_run)}});
}

} // namespace slingshot
