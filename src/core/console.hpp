#pragma once
// The screen, keyboard and clock services the program is written against.

#include <string>
#include <string_view>

#include "core/host.hpp"
#include "core/keys.hpp"
#include "core/number_format.hpp"
#include "core/screen.hpp"

namespace slingshot {

class Console {
public:
    explicit Console(Host& host) : host_(host) {}

    void set_screen_mode(int mode);
    int screen_mode() const { return screen_mode_; }
    int screen_mode_selections() const { return screen_mode_selections_; }

    void clear_screen() { screen_.clear(); }
    void set_text_color(int color) { screen_.set_text_color(color); }
    void locate(int row, int column) { screen_.locate(row, column); }
    void print_text(std::string_view text) { screen_.write_text(text); }
    void print_line(std::string_view text);
    // Whole numbers as BASIC prints them: a blank (or the sign), the digits
    // and a trailing blank.
    void print_number_line(double value);
    // The format's "####.##" field replaced by the value, right-aligned in
    // those seven characters with two decimals; a value too wide for the
    // field is printed whole after a "%".
    void print_using_line(std::string_view format, double value);

    // Writes the prompt, echoes what is typed and returns it when Enter is
    // pressed. Backspace takes back the last character; ESC ends the
    // program. Characters beyond the end of the row are not taken, so the
    // cursor never leaves it.
    std::string input_line(std::string_view prompt);

    // The next key pressed, or an empty string at once when there is none.
    std::string poll_key();
    // The next key pressed, waiting for one when there is none.
    std::string next_key();

    void plot_point(float x, float y, int color) { screen_.plot_point(x, y, color); }
    void draw_circle(float x, float y, float radius, int color) { screen_.draw_circle(x, y, radius, color); }

    float clock_seconds();

    [[noreturn]] void end_program();

    // The one place where the program waits, showing the screen first:
    // the loops that wait for a key, a clock tick or the display call this
    // between polls.
    void idle(WaitFor what) { host_.wait(screen_, keys_, what); }

    const Screen& screen() const { return screen_; }
    // For what draws on the screen and needs nothing else of the console.
    Screen& screen() { return screen_; }

private:
    Host& host_;
    Screen screen_;
    KeyQueue keys_;
    int screen_mode_ = 0;
    int screen_mode_selections_ = 0;
};

} // namespace slingshot
