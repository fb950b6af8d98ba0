#include "narration/narration.hpp"

#include "app/dialog.hpp"
#include "core/screen.hpp"
#include "core/utf8.hpp"
#include "display/number_format.hpp"
#include "display/run_screen.hpp"
#include "explore/start_values.hpp"
#include "physics/model.hpp"

namespace slingshot {
namespace {

// What each question's two answers choose: the first choice (Enter alone,
// or anything but a lone n) and the other.
struct Choices {
    const char* first;
    const char* other;
};
constexpr Choices question_choices[4] = {
    {"speed up", "speed down"},
    {"small scale", "large scale"},
    {"slow update", "fast update"},
    {"m3's mass 0", "m3's mass 20"},
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The program's prompt as it is read out: "Sling shot speed up ? (Y or N) "
// becomes "Sling shot speed up? Y or N."
std::string readable_prompt(std::string_view prompt) {
    std::string text(trimmed(prompt));
    replace_all(text, " ?", "?");
    replace_all(text, "?(", "? (");
    replace_all(text, "(Y or N)", "Y or N.");
    return text;
}

std::string sentence(std::string_view text) {
    std::string s(trimmed(text));
    if (!s.empty() && s.back() != '.' && s.back() != '?') s += '.';
    return s;
}

// A whole number as the frame counter prints it, without its blanks.
std::string whole(int n) { return std::string(trimmed(number_text(n))); }

std::string frame_words(int frame) { return "frame " + whole(frame); }

bool in_magnified_view(double x, double y) {
    const PixelPoint p = magnified_point(x, y);
    return on_screen(p.x, p.y);
}

std::string run_start_sentence(const CycleProgress& at) {
    const RunOptions& o = at.options;
    const StartValues& explored = o.explored;
    std::string text = "The run starts: ";
    text += o.speed_down ? "speed down" : "speed up";
    text += o.large_scale ? ", large scale" : ", small scale";
    text += o.slow_update ? ", slow update" : ", fast update";
    // An explored mass of m3 is said with the other values explored.
    if (!explored.m3_mass) text += o.heavy_m3 ? ", m3's mass 20" : ", m3's mass 0";
    if (explored.any()) text += "; explored beyond the answers: " + explored_words(explored);
    text += ". ";
    const double launch = explored.launch_speed.value_or(1.0);
    if (launch == 0.0) {
        text += "m3 starts at rest.";
    } else {
        text += launch == 1.0 ? std::string("m3 leaves m1 at exactly the escape speed, ")
                              : "m3 leaves m1 at " + shortest_number(launch) + " times the escape speed, ";
        text += two_decimals(at.scenario.v3_start) + ".";
    }
    return text;
}

std::string verdict_sentence(const RunFigures& f) {
    const std::string end = two_decimals(f.v3_end), escape = two_decimals(f.v3_escape);
    if (!escapes(f)) {
        return "m3 leaves at " + end + ", slower than the escape speed there, " + escape + ": it falls back to m1.";
    }
    if (f.v3_end > f.v3_escape) {
        return "m3 leaves at " + end + ", faster than the escape speed there, " + escape + ": it escapes.";
    }
    // Zero energy left: m3 gets away, ever more slowly.
    return "m3 leaves at " + end + ", exactly the escape speed there: it just escapes.";
}

std::string report_sentence(const RunFigures& f) {
    return "m3's speed at the start " + two_decimals(f.v3_start) + "; at the end " + two_decimals(f.v3_end) +
           "; the escape speed there " + two_decimals(f.v3_escape) + "; m2's start angle " +
           two_decimals(f.start_angle) + " degrees.";
}

// The answer as it can be said: bytes that make no character (typed apart,
// or cut by BackSpace) become U+FFFD, as the screen shows them, so that what
// is said is always valid UTF-8 for a speech server or a page; control
// characters are left out.
std::string sayable(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_code_point(text, pos);
        if (c < 0x20 || c == 0x7F) continue;
        append_utf8(out, c);
    }
    return out;
}

} // namespace

std::string two_decimals(double value) { return std::string(trimmed(using_text("####.##", value))); }

std::string question_sentence(int question) {
    if (question < 1 || question > 4) return {};
    const Question& q = dialog_questions[question - 1];
    return sentence(q.heading) + " " + readable_prompt(q.prompt);
}

std::string answer_sentence(int question, std::string_view answer) {
    if (question < 1 || question > 4) return {};
    const Choices& c = question_choices[question - 1];
    std::string text = "Answer: ";
    if (answer.empty()) {
        text += "Enter alone";
    } else if (trimmed(answer).empty()) {
        text += "blanks alone";
    } else {
        // Blanks around a lone n make it another answer: they are said.
        text += sayable(trimmed(answer));
        if (trimmed(answer).size() != answer.size()) text += ", with blanks";
    }
    text += answered_no(answer) ? ". Taken as the other choice: " : ". Taken as the first choice: ";
    text += answered_no(answer) ? c.other : c.first;
    text += '.';
    return text;
}

void Narrator::start_run() {
    m2_in_view_ = m3_in_view_ = false;
    closest_distance_ = 0.0;
    closest_frame_ = 0;
    closest_told_ = false;
}

std::vector<std::string> Narrator::tell(CycleEvent event, const CycleProgress& at) {
    std::vector<std::string> said;
    switch (event) {
    case CycleEvent::question:
        if (at.question == 1) hints_told_ = false;
        said.push_back(question_sentence(at.question));
        break;
    case CycleEvent::answer:
        said.push_back(answer_sentence(at.question, at.answer));
        break;
    case CycleEvent::start_wait:
        if (!hints_told_) {
            hints_told_ = true;
            std::string text;
            for (const char* hint : start_hints) {
                std::string h(trimmed(hint));
                if (!text.empty() && !h.empty() && h[0] >= 'A' && h[0] <= 'Z') h[0] = static_cast<char>(h[0] - 'A' + 'a');
                text += (text.empty() ? "" : "; ") + h;
            }
            said.push_back(text + ".");
        }
        break;
    case CycleEvent::run_start:
        start_run();
        said.push_back(run_start_sentence(at));
        break;
    case CycleEvent::frame: {
        const BodyState& b = at.state;
        if (!m2_in_view_ && in_magnified_view(b.x2, b.y2)) {
            m2_in_view_ = true;
            said.push_back("Frame " + whole(at.frame) + ": m2 comes into the magnified view.");
        }
        if (!m3_in_view_ && in_magnified_view(b.x3, b.y3)) {
            m3_in_view_ = true;
            said.push_back("Frame " + whole(at.frame) + ": m3 comes into the magnified view.");
        }
        const double d = at.observed.d23;
        if (closest_frame_ == 0 || d < closest_distance_) {
            closest_distance_ = d;
            closest_frame_ = at.frame;
        } else if (!closest_told_ && d > closest_distance_) {
            closest_told_ = true;
            said.push_back("m2 and m3 passed closest in " + frame_words(closest_frame_) + ", " +
                           two_decimals(closest_distance_) + " apart.");
        }
        break;
    }
    case CycleEvent::pause:
        said.push_back("Paused at " + frame_words(at.frame) +
                       ": Single Step Mode. S steps one frame, any other key runs on.");
        break;
    case CycleEvent::step:
        said.push_back(at.frame < frames_per_run ? "Step to " + frame_words(at.frame + 1) + "."
                                                 : std::string("Step to the report."));
        break;
    case CycleEvent::resume:
        said.push_back("Running again from " + frame_words(at.frame) + ".");
        break;
    case CycleEvent::report:
        if (!closest_told_ && closest_frame_ > 0) {
            closest_told_ = true;
            said.push_back("m2 and m3 are closest at the end, in " + frame_words(closest_frame_) + ", " +
                           two_decimals(closest_distance_) + " apart.");
        }
        said.push_back(verdict_sentence(at.figures));
        said.push_back(report_sentence(at.figures));
        break;
    case CycleEvent::end_wait:
        said.push_back("Any key asks the questions again; ESC ends the program.");
        break;
    }
    return said;
}

} // namespace slingshot
