#include <ctime>
#include <iostream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "programs/command_line.hpp"
#include "programs/kept_runs.hpp"
#include "programs/line_courier.hpp"
#include "programs/told_words.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "hosts/sdl/window_host.hpp"
#include "follower/run_follower.hpp"
#include "words/words.hpp"

#ifndef SLINGSHOT_VERSION
// Has to be a string literal: the version line is made by setting it between two others, which the
// language joins into one.
#define SLINGSHOT_VERSION "0"
#endif

namespace {

// Where the window sends what it makes of a run: the words to the
// couriers, the sound to the window, each finished run's row to the table
// of runs.
struct WindowOutlet : slingshot::RunOutlet {
    WindowOutlet(slingshot::KeptRuns& kept, const std::vector<std::unique_ptr<slingshot::LineCourier>>& couriers)
        : kept(kept), couriers(couriers) {}

    void run_ended(const slingshot::CycleProgress&, const slingshot::RunRecord& run) override {
        kept.run_ended(run);
        if (const auto error = kept.take_append_error()) {
            std::cerr << "slingshot: " << slingshot::say(slingshot::Words::window_no_run_added, {{"why", *error}}) << "\n";
        }
    }
    bool takes_words() const override { return !couriers.empty(); }
    void words(const slingshot::CycleProgress& at, slingshot::CycleEvent event,
               const std::vector<std::string>& sentences) override {
        if (event == slingshot::CycleEvent::question || event == slingshot::CycleEvent::answer) {
            answering = event == slingshot::CycleEvent::question;
        }
        const slingshot::Urgency urgency = urgency_of(event, at);
        for (const std::string& sentence : sentences) tell(sentence, urgency);
    }
    void tell(const std::string& sentence, slingshot::Urgency urgency) const {
        for (const auto& c : couriers) c->send(sentence, urgency);
    }
    // How the words of each moment stand to those before them: the answer
    // to the user's key goes first (the questions after the first follow
    // their answer, the hints the last answer); progress gives way; the
    // encounter (the closest approach, m3's turn seen from m2) and the
    // report are said in their turn.
    slingshot::Urgency urgency_of(slingshot::CycleEvent event, const slingshot::CycleProgress& at) const {
        using slingshot::CycleEvent;
        switch (event) {
        case CycleEvent::question:
            return at.question == 1 ? slingshot::Urgency::first : slingshot::Urgency::in_turn;
        case CycleEvent::answer:
        case CycleEvent::run_start:
        case CycleEvent::pause:
        case CycleEvent::step:
        case CycleEvent::resume:
            return slingshot::Urgency::first;
        case CycleEvent::frame:
            return follower && follower->told_encounter() ? slingshot::Urgency::in_turn
                                                         : slingshot::Urgency::may_give_way;
        case CycleEvent::start_wait:
        case CycleEvent::report:
        case CycleEvent::end_wait:
            break;
        }
        return slingshot::Urgency::in_turn;
    }
    // The sound goes on whether or not it is heard, so that F2 turns it on
    // in the middle of a run as it would have been.
    bool takes_sound() const override { return true; }
    bool sound_heard() const override { return window && window->sound_heard(); }
    void sound(const slingshot::CycleProgress&, std::span<const std::int16_t> samples, bool) override {
        window->play(samples);
    }

    slingshot::KeptRuns& kept;
    const std::vector<std::unique_ptr<slingshot::LineCourier>>& couriers;
    slingshot::WindowHost* window = nullptr; // once it is open
    const slingshot::RunFollower* follower = nullptr;
    // A question has been asked and its answer is being typed.
    bool answering = false;
};

int usage_error(const std::string& why) {
    std::cerr << "slingshot: " << why << "\n"
              << slingshot::window_usage() << slingshot::say(slingshot::Words::cli_more, {{"program", "slingshot"}})
              << "\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    slingshot::choose_language_from_environment();
    const slingshot::WindowCommand command = slingshot::parse_window_command({argv + 1, argv + argc});
    if (!command.error.empty()) return usage_error(command.error);
    if (command.ask != slingshot::WindowCommand::Ask::run) {
        return slingshot::print_to_stdout("slingshot", command.ask == slingshot::WindowCommand::Ask::help
                                                           ? slingshot::window_usage() + slingshot::window_help() + slingshot::start_options_help()
                                                           : "slingshot " SLINGSHOT_VERSION "\n");
    }
    const auto rule = command.whole_scale ? slingshot::ScaleRule::whole : slingshot::ScaleRule::fit;
    const std::string& runs_path = command.runs_path;
    slingshot::WindowSound sound{slingshot::sound_rate, command.sound, {}};
    slingshot::KeptRuns kept;
    if (!runs_path.empty()) {
        bool not_table = false;
        std::string error;
        bool explored_columns = false;
        if (!slingshot::open_runs_file(runs_path, not_table, error, command.explored.any(), &explored_columns)) {
            std::cerr << "slingshot: " << error << "\n";
            return not_table ? 2 : 1;
        }
        kept.append_runs_to(runs_path, explored_columns);
    }
    // The run in words, passed on by threads of their own: a reader that
    // does not keep up never holds up the run.
    std::vector<std::unique_ptr<slingshot::LineCourier>> couriers;
    if (command.describe) couriers.push_back(slingshot::describe_on_stdout("slingshot"));
    slingshot::LineCourier* speech = nullptr;
    if (command.speak) {
        couriers.push_back(slingshot::speak_through_speech_dispatcher("slingshot"));
        speech = couriers.back().get();
    }
    WindowOutlet outlet(kept, couriers);
    slingshot::RunFollower follower(&outlet);
    outlet.follower = &follower;
    // The window's own keys are told too: where Ctrl+S put the files (or
    // why it could not), F2's sound on or off, and ESC's end.
    const auto save = [&](const slingshot::Screen& screen) {
        std::string outcome = kept.save(screen, follower, slingshot::pictures_folder(slingshot::process_environment()),
                                        std::time(nullptr));
        outlet.tell(slingshot::save_sentence(outcome), slingshot::Urgency::first);
        return outcome;
    };
    sound.switched = [&outlet](bool on) { outlet.tell(slingshot::sound_sentence(on), slingshot::Urgency::first); };
    slingshot::CycleProgress progress;
    progress.listener = follower.listener();
    try {
        // With --speak the program's voice is the only one the window has:
        // it echoes what is typed into an answer, as a screen reader would.
        const auto echo = [&outlet, speech](std::string_view typed) {
            if (speech && outlet.answering) speech->send(std::string(typed), slingshot::Urgency::first);
        };
        const auto host = slingshot::open_window(rule, save, sound, echo);
        outlet.window = host.get();
        slingshot::Console console(*host);
        try {
            console.finish(slingshot::main_cycle(console, &progress, &command.explored));
        } catch (const slingshot::ProgramEnded& ended) {
            // ESC, the window closed or a signal: a normal end.
            if (ended.reason == slingshot::EndReason::end_program) {
                outlet.tell(slingshot::program_ends_sentence(), slingshot::Urgency::first);
            }
        }
    } catch (const slingshot::WindowError& e) {
        std::cerr << "slingshot: " << e.what() << "\n";
        return 1;
    }
    return slingshot::ending_status();
}
