#pragma once
// The run told in words, for those who do not see the screen: each question
// with its heading, each answer with what it is taken to mean, the hints of
// the start wait, the run's start, m2 and m3 coming into the magnified view,
// their closest approach once it is past, the encounter seen from m2 once
// m3 has left m2's reach, a pause, each step and the resume, the verdict at
// the end with what m2 gave against the same start without m2, and the
// report. Made from the moments the cycle tells and the model's figures,
// never from the screen's characters, so that the window, the page and the
// render tool say the same.
//
// Plain C++ with no host in it: a host only passes on what tell() returns.

#include <string>
#include <string_view>
#include <vector>

#include "app/cycle_progress.hpp"
#include "physics/encounter.hpp"

namespace slingshot {

class Narrator {
public:
    // The sentences this moment of the cycle gives, in the order they are to
    // be said (often none). Call it with every event the cycle tells, in
    // order, from its listener.
    std::vector<std::string> tell(CycleEvent event, const CycleProgress& at);

    // Whether the sentences the last tell() gave hold the encounter: the
    // closest approach, or m3's turn as m2 sees it.
    bool told_encounter() const { return encounter_just_told_; }

private:
    void start_run(const CycleProgress& at);

    bool hints_told_ = false;
    bool m2_in_view_ = false;
    bool m3_in_view_ = false;
    // The least m2-m3 distance so far and its frame; told once it is past.
    double closest_distance_ = 0.0;
    int closest_frame_ = 0;
    bool closest_told_ = false;
    // The run's start, and the encounter as m2 sees it.
    bool run_started_ = false;
    EncounterWatch encounter_;
    bool encounter_just_told_ = false;
};

// A question and its heading as one sentence: "Select between speed up or
// speed down. Sling shot speed up? Y or N."
std::string question_sentence(int question);

// An answer with what the program takes it to mean: "Answer: no. Taken as
// the first choice: speed up."
std::string answer_sentence(int question, std::string_view answer);

// The encounter once it is past: "Seen from m2, m3 came in at 55.16 and
// goes out at 55.16, about the same speed; only its direction turned, by 10
// degrees."
std::string seen_from_m2_sentence(const Encounter& encounter);

// The run against the same start without m2: "Without m2, m3 would end at
// 39.17, just the escape speed; m2 gave it enough to leave at 44.90." (or
// "m2 took so much from it that it leaves at 34.65."; from a start that is
// not at exactly the escape speed, the two ends alone).
std::string without_m2_sentence(const WhatM2Gave& gave);
// The window's own keys, told as they are pressed: F2 turns the sound on or
// off ("Sound on."), Ctrl+S saves ("Ctrl+S: " and `outcome`, the line the
// title bar shows: "saved ... in FOLDER", "could not save: ..."), ESC ends
// the program.
std::string sound_sentence(bool on);
std::string save_sentence(std::string_view outcome);
std::string program_ends_sentence();

} // namespace slingshot
