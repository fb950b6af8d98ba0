#include "narration/narration.hpp"

#include <cmath>

#include "app/dialog.hpp"
#include "core/screen.hpp"
#include "core/utf8.hpp"
#include "display/number_format.hpp"
#include "display/run_screen.hpp"
#include "explore/start_values.hpp"
#include "physics/model.hpp"
#include "words/words.hpp"

namespace slingshot {
namespace {

// Strips spaces only, no tabs or other blanks. The result is a view into the caller's text, so it
// must be copied before that text goes away.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A whole number as the frame counter prints it, without its blanks.
std::string whole(int n) { return std::string(trimmed(number_text(n))); }

bool in_magnified_view(double x, double y) {
    const PixelPoint p = magnified_point(x, y);
    return on_screen(p.x, p.y);
}

// The choice each question's answer made, in words.
std::string choice_words(int question, bool other) {
    const Question& q = dialog_questions[question];
    return say(other ? q.other_choice : q.first_choice);
}

std::string run_start_sentence(const CycleProgress& at) {
    const RunOptions& o = at.options;
    const StartValues& explored = o.explored;
    const bool chosen[] = {o.speed_down, o.large_scale, !o.slow_update, o.heavy_m3};
    std::string choices;
    for (int i = 0; i < question_count; ++i) {
        // An explored mass of m3 is said with the other values explored.
        if (i == 3 && explored.m3_mass) continue;
        const std::string choice = choice_words(i, chosen[i]);
        choices = choices.empty() ? choice : say(Words::narrate_list, {{"first", choices}, {"next", choice}});
    }
    if (explored.any()) {
        choices = say(Words::narrate_explored, {{"choices", choices}, {"explored", explored_words(explored)}});
    }
    const double launch = explored.launch_speed.value_or(1.0);
    const std::string speed = two_decimals(at.scenario.v3_start);
    const std::string start = launch == 0.0   ? say(Words::narrate_launch_at_rest)
                              : launch == 1.0 ? say(Words::narrate_launch_at_escape, {{"speed", speed}})
                                              : say(Words::narrate_launch_times,
                                                    {{"times", shortest_number(launch)}, {"speed", speed}});
    return say(Words::narrate_run_start, {{"choices", choices}, {"launch", start}});
}

std::string verdict_sentence(const RunFigures& f) {
    const std::string end = two_decimals(f.v3_end), escape = two_decimals(f.v3_escape);
    if (!escapes(f)) return say(Words::narrate_falls_back, {{"end", end}, {"escape", escape}});
    if (f.v3_end > f.v3_escape) return say(Words::narrate_escapes, {{"end", end}, {"escape", escape}});
    // Zero energy left: m3 gets away, ever more slowly.
    return say(Words::narrate_just_escapes, {{"end", end}, {"escape", escape}});
}

std::string report_sentence(const RunFigures& f) {
    return say(Words::narrate_report, {{"start", two_decimals(f.v3_start)},
                                      {"end", two_decimals(f.v3_end)},
                                      {"escape", two_decimals(f.v3_escape)},
                                      {"angle", two_decimals(f.start_angle)}});
}

// The answer as it can be said: bytes that make no character (typed apart,
// or cut by BackSpace) become U+FFFD, as the screen shows them, so that what
// is said is always valid UTF-8 for a speech server or a page; control
// characters are left out.
std::string sayable(std::string_view text) {
    std::string out;
    // The loop has no step of its own: next_code_point moves pos past what it has read.
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = next_code_point(text, pos);
        if (c < 0x20 || c == 0x7F) continue;
        append_utf8(out, c);
    }
    return out;
}

} // namespace

std::string question_sentence(int question) {
    if (question < 1 || question > question_count) return {};
    return say(dialog_questions[question - 1].said);
}

std::string answer_sentence(int question, std::string_view answer) {
    if (question < 1 || question > question_count) return {};
    std::string said;
    if (answer.empty()) {
        said = say(Words::narrate_enter_alone);
    } else if (trimmed(answer).empty()) {
        said = say(Words::narrate_blanks_alone);
    } else {
        // Blanks around a lone n make it another answer: they are said.
        said = sayable(trimmed(answer));
        if (trimmed(answer).size() != answer.size()) said = say(Words::narrate_with_blanks, {{"answer", said}});
    }
    const bool other = answered_no(answer);
    return say(other ? Words::narrate_answer_other : Words::narrate_answer_first,
               {{"answer", said}, {"choice", choice_words(question - 1, other)}});
}

std::string seen_from_m2_sentence(const Encounter& e) {
    // Speeds that differ by at most a hundredth are about the same.
    constexpr double same_speed_part = 0.01;
    const double in = e.in.seen_from_m2().speed, out = e.out.seen_from_m2().speed;
    // At most half a turn; a turn that is no number (a run whose figures
    // are none) is taken as none.
    const double turn = std::fabs(e.turn());
    const int degrees = turn <= 180.0 ? static_cast<int>(turn + 0.5) : 0;
    const std::string turned = degrees == 0   ? say(Words::narrate_turn_none)
                               : degrees == 1 ? say(Words::narrate_turn_one)
                                              : say(Words::narrate_turn_degrees, {{"degrees", whole(degrees)}});
    return say(std::fabs(out - in) <= same_speed_part * in ? Words::narrate_seen_from_m2
                                                          : Words::narrate_seen_from_m2_changed,
               {{"in", two_decimals(in)}, {"out", two_decimals(out)}, {"turn", turned}});
}

std::string without_m2_sentence(const WhatM2Gave& g) {
    const RunFigures &with = g.with_m2, &alone = g.without_m2;
    // m3 starts at exactly the escape speed, so without m2 it ends at just
    // the escape speed there, and m2 decides whether it escapes; where that
    // is not so, the two ends are said as they are.
    const bool just = std::fabs(alone.v3_end - alone.v3_escape) < 0.005;
    const bool gave = with.v3_end > alone.v3_end;
    return say(just && gave && escapes(with)     ? Words::narrate_without_m2_gave
               : just && !gave && !escapes(with) ? Words::narrate_without_m2_took
                                                 : Words::narrate_without_m2,
               {{"alone", two_decimals(alone.v3_end)}, {"end", two_decimals(with.v3_end)}});
}

void Narrator::start_run(const CycleProgress& at) {
    m2_in_view_ = m3_in_view_ = false;
    closest_distance_ = 0.0;
    closest_frame_ = 0;
    closest_told_ = false;
    run_started_ = true;
    encounter_ = EncounterWatch(at.scenario, at.state);
}

std::vector<std::string> Narrator::tell(CycleEvent event, const CycleProgress& at) {
    std::vector<std::string> said;
    const bool closest_before = closest_told_;
    encounter_just_told_ = false;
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
            said.push_back(say(Words::narrate_hints));
        }
        break;
    case CycleEvent::run_start:
        start_run(at);
        said.push_back(run_start_sentence(at));
        break;
    case CycleEvent::frame: {
        const BodyState& b = at.state;
        if (!m2_in_view_ && in_magnified_view(b.x2, b.y2)) {
            m2_in_view_ = true;
            said.push_back(say(Words::narrate_m2_in_view, {{"frame", whole(at.frame)}}));
        }
        if (!m3_in_view_ && in_magnified_view(b.x3, b.y3)) {
            m3_in_view_ = true;
            said.push_back(say(Words::narrate_m3_in_view, {{"frame", whole(at.frame)}}));
        }
        const double d = at.observed.d23;
        if (closest_frame_ == 0 || d < closest_distance_) {
            closest_distance_ = d;
            closest_frame_ = at.frame;
        } else if (!closest_told_ && d > closest_distance_) {
            closest_told_ = true;
            said.push_back(say(Words::narrate_closest,
                               {{"frame", whole(closest_frame_)}, {"distance", two_decimals(closest_distance_)}}));
        }
        if (encounter_.add(at.frame, at.state)) {
            said.push_back(seen_from_m2_sentence(encounter_.encounter()));
            encounter_just_told_ = true;
        }
        break;
    }
    case CycleEvent::pause:
        said.push_back(say(Words::narrate_pause, {{"frame", whole(at.frame)}}));
        break;
    case CycleEvent::step:
        said.push_back(at.frame < frames_per_run ? say(Words::narrate_step, {{"frame", whole(at.frame + 1)}})
                                                 : say(Words::narrate_step_to_report));
        break;
    case CycleEvent::resume:
        said.push_back(say(Words::narrate_resume, {{"frame", whole(at.frame)}}));
        break;
    case CycleEvent::report:
        if (!closest_told_ && closest_frame_ > 0) {
            closest_told_ = true;
            said.push_back(say(Words::narrate_closest_at_end,
                               {{"frame", whole(closest_frame_)}, {"distance", two_decimals(closest_distance_)}}));
        }
        said.push_back(verdict_sentence(at.figures));
        // Without m2 there is nothing to set the run against.
        if (run_started_ && at.scenario.m2_mass > 0.0) {
            said.push_back(without_m2_sentence(what_m2_gave({at.scenario, at.start}, at.state)));
        }
        said.push_back(report_sentence(at.figures));
        break;
    case CycleEvent::end_wait:
        said.push_back(say(Words::narrate_end_wait));
        break;
    }
    encounter_just_told_ = encounter_just_told_ || (closest_told_ && !closest_before);
    return said;
}

std::string sound_sentence(bool on) { return say(on ? Words::narrate_sound_on : Words::narrate_sound_off); }

std::string save_sentence(std::string_view outcome) { return say(Words::narrate_saved, {{"said", outcome}}); }

std::string program_ends_sentence() { return say(Words::narrate_program_ends); }

} // namespace slingshot
