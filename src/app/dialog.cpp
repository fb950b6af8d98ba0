#include "app/dialog.hpp"

#include <string>

#include "display/number_format.hpp"

namespace slingshot {

bool answered_no(std::string_view answer) { return answer == "N" || answer == "n"; }

RunOptions option_dialog(Console& console, CycleProgress* progress) {
    struct Question {
        const char* heading;
        const char* prompt;
    };
    static constexpr Question questions[4] = {
        {"Select between speed up or speed down", "Sling shot speed up ? (Y or N) "},
        {"Select between small scale or large scale effect", "Small scale effect ?(Y or N) "},
        {"Select between Slow or Fast update", "Slow update ? (Y or N) "},
        {"Select mass of m3 = 0 or = 20 ", "Mass of m3 = 0 ? (Y or N) "},
    };
    Screen& screen = console.screen();
    bool no[4];
    for (int i = 0; i < 4; ++i) {
        screen.set_text_color(color::light_grey);
        screen.print_line(questions[i].heading);
        screen.set_text_color(color::white);
        if (progress) {
            progress->question = i + 1;
            progress->answer.clear();
            progress->tell(CycleEvent::question);
        }
        const std::string answer = console.input_line(questions[i].prompt);
        no[i] = answered_no(answer);
        if (progress) {
            progress->answer = answer;
            progress->tell(CycleEvent::answer);
        }
    }
    RunOptions options;
    options.speed_down = no[0];
    options.large_scale = no[1];
    options.slow_update = !no[2];
    options.heavy_m3 = no[3];
    return options;
}

void print_start_hints(Screen& screen) {
    screen.print_line("");
    screen.print_line("Select S for Single Step mode");
    screen.print_line("Select ESC to terminate simulation");
    screen.print_line("Select any key to start simulation");
}

void print_report(Screen& screen, const RunFigures& figures) {
    screen.set_text_color(color::light_grey);
    print_using_line(screen, "v3 str    ####.##", figures.v3_start);
    print_using_line(screen, "v3 end    ####.##", figures.v3_end);
    print_using_line(screen, "v3 escape ####.##", figures.v3_escape);
    print_using_line(screen, "start angle m2 ####.##", figures.start_angle);
}

} // namespace slingshot
