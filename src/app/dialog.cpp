/*
 * Asks the yes/no questions in turn and turns the replies into a RunOptions; two plain printers
 * write the hints and the report. The dialog is a coroutine, so the console and progress must
 * outlive its waits for input.
 */
#include "app/dialog.hpp"

#include <string>

#include "display/number_format.hpp"

namespace slingshot {

// Only a lone N or n is a no: an empty answer, "no" or " n" counts as yes.
bool answered_no(std::string_view answer) { return answer == "N" || answer == "n"; }

Task<RunOptions> option_dialog(Console& console, CycleProgress* progress) {
    Screen& screen = console.screen();
    bool no[question_count] = {};
    for (int i = 0; i < question_count; ++i) {
        screen.set_text_color(color::light_grey);
        screen.print_line(dialog_questions[i].heading);
        screen.set_text_color(color::white);
        if (progress) {
            progress->question = i + 1;
            // Cleared before the event, so a listener never sees the previous reply beside the new
            // question.
            progress->answer.clear();
            progress->tell(CycleEvent::question);
        }
        const std::string answer = co_await console.input_line(dialog_questions[i].prompt);
        no[i] = answered_no(answer);
        if (progress) {
            progress->answer = answer;
            progress->tell(CycleEvent::answer);
        }
    }
    static_assert(question_count == 4, "each answer sets one of the options");
    RunOptions options;
    options.speed_down = no[0];
    options.large_scale = no[1];
    // Inverted, unlike the others: four empty answers leave only this true, and n to the third
    // alone makes all four false.
    options.slow_update = !no[2];
    options.heavy_m3 = no[3];
    co_return options;
}

void print_start_hints(Screen& screen) {
    screen.print_line("");
    for (const char* hint : start_hints) screen.print_line(hint);
}

void print_report(Screen& screen, const RunFigures& figures) {
    screen.set_text_color(color::light_grey);
    // Formats and figures pair by index, so their orders must change together.
    print_using_line(screen, report_formats[0], figures.v3_start);
    print_using_line(screen, report_formats[1], figures.v3_end);
    print_using_line(screen, report_formats[2], figures.v3_escape);
    print_using_line(screen, report_formats[3], figures.start_angle);
}

} // namespace slingshot
