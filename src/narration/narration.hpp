#pragma once
// The run told in words, for those who do not see the screen: each question
// with its heading, each answer with what it is taken to mean, the hints of
// the start wait, the run's start, m2 and m3 coming into the magnified view,
// their closest approach once it is past, a pause, each step and the
// resume, the verdict at the end and the report. Made from the moments the
// cycle tells and the model's figures, never from the screen's characters,
// so that the window, the page and the render tool say the same.
//
// Plain C++ with no host in it: a host only passes on what tell() returns.

#include <string>
#include <string_view>
#include <vector>

#include "app/cycle_progress.hpp"

namespace slingshot {

class Narrator {
public:
    // The sentences this moment of the cycle gives, in the order they are to
    // be said (often none). Call it with every event the cycle tells, in
    // order, from its listener.
    std::vector<std::string> tell(CycleEvent event, const CycleProgress& at);

private:
    void start_run();

    bool hints_told_ = false;
    bool m2_in_view_ = false;
    bool m3_in_view_ = false;
    // The least m2-m3 distance so far and its frame; told once it is past.
    double closest_distance_ = 0.0;
    int closest_frame_ = 0;
    bool closest_told_ = false;
};

// A question and its heading as one sentence: "Select between speed up or
// speed down. Sling shot speed up? Y or N."
std::string question_sentence(int question);

// An answer with what the program takes it to mean: "Answer: no. Taken as
// the first choice: speed up."
std::string answer_sentence(int question, std::string_view answer);

} // namespace slingshot
