#pragma once
// The web page: shows the screen on the page's display canvas, takes in the
// page's keyboard and gives the clock. The only part of the program that
// talks to the page (through web/page.js); built only for WebAssembly.
//
// Every wait hands the browser its thread back until what is waited for
// has come: a key event, a timer for the clock's next tick, or the next
// animation frame. The program's loops stay as they are written, as tasks
// (core/task.hpp) that web_main.cpp resumes when the page calls back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/host.hpp"
#include "hosts/web/typed_echo.hpp"
#include "view/scaler.hpp"

namespace slingshot {

class BrowserHost : public Host {
public:
    BrowserHost();

    void pump(KeyQueue& keys) override;
    // Shows the screen and has the page call the program back once what is
    // waited for has come, and returns at once: the browser has its thread
    // back. Where it has come already (a key waits in the buffer) the page
    // is asked nothing and calls_back() is false: the program goes on now.
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override;
    bool calls_back() const { return calls_back_; }
    // The page called back: takes in what was typed meanwhile.
    void woken(KeyQueue& keys);
    std::uint64_t clock_ticks() override;
    TextListener* text_listener() override { return &echo_; }

    // Where the cycle stands, as far as the page's keys field and buttons
    // go; the values are the page's own (page.js, follow).
    enum class Moment { question = 0, start_wait = 1, running = 2, paused = 3, end_wait = 4 };
    // The cycle has come to `moment` (question number `question` of
    // `questions`): the page shows the keys field and the buttons of that
    // moment.
    void follow(Moment moment, int question = 0, int questions = 0);
    // What a message is to the student, which decides when the page says
    // it (page.js, say): a question, the answer to the student's own key,
    // what keys do now, the run's start (said again if a key cuts it),
    // progress, the encounter (the closest approach and m3's turn as m2
    // sees it: progress said later rather than never) and the report; the
    // order is the page's own.
    enum class Words { question = 0, answer, hint, start, progress, encounter, report };
    // Says a message: in the page's live region and log, and as its caption.
    void say(const std::string& message, Words kind);
    // Says a question and labels the keys field with it.
    void ask(const std::string& question);

    // What the picture is named for what it shows, made by the program from
    // the cycle's moments; the page is handed it at the waits.
    struct PictureName {
        virtual ~PictureName() = default;
        virtual std::string text() const = 0;
        // How many times the name has changed (or been set again).
        virtual unsigned changes() const = 0;
        // The program has ended: the name says so.
        virtual void program_ended() = 0;
    };
    void name_picture_by(PictureName& name) { picture_ = &name; }

    // After the program has ended: shows its last screen and the page's
    // line saying so; the page calls back once the user asks for a new
    // start, or when the picture's area has changed meanwhile: then
    // restart_waited() shows the screen again and waits on.
    void wait_for_restart(Screen& screen);
    void restart_waited(Screen& screen);

    // Shows `other` in the picture instead of `own`, the program's screen,
    // until called with nullptr, which shows `own` again; the program's
    // waits meanwhile show `other`.
    void show_instead(Screen* other, Screen& own);

private:
    void show(Screen& screen);
    // Brings the copy of the screen as shown up to date with what `changed`
    // covers (the whole of a screen not shown before).
    void keep_shown(const Screen& screen, const ChangedArea& changed);
    // Hands the page what has been typed of an answer and what the
    // picture now shows; the latter every describe_every_ms at most while
    // frames_running.
    void tell_page(bool frames_running);
    static constexpr double describe_every_ms = 250.0;

    // The screen as last shown, 640 x 480 colour numbers, and the palette's
    // colours as red, green, blue and alpha bytes, kept up to date at each
    // show: the page's tests and tools read them straight from memory, at
    // any moment, without calling the program (which may be asleep in a
    // wait, or not yet started). A colour number a pixel is a quarter of the
    // bytes the colours would be, and copied, not scaled.
    // Neither the screen's copy nor the picture is filled before it is
    // first drawn whole: filling a few megabytes word by word cost the
    // first picture more than drawing it.
    const Screen* shown_ = nullptr;
    Screen* instead_ = nullptr;
    std::unique_ptr<std::uint8_t[]> shown_colours_;
    std::array<std::uint32_t, palette.size()> shown_palette_{};
    // The picture as the page shows it, in the display's pixels, for the
    // area and rule it was drawn for.
    std::optional<Scaler> display_;
    std::unique_ptr<std::uint32_t[]> display_image_;
    std::size_t display_image_size_ = 0;
    std::array<int, 2> display_area_{};
    ScaleRule display_rule_ = ScaleRule::fit;
    WindowLayout display_layout_;
    double start_ms_ = 0.0;
    TypedEcho echo_;
    PictureName* picture_ = nullptr;
    std::string described_;
    double described_ms_ = 0.0;
    unsigned description_changes_ = 0; // picture_->changes() when last looked at
    std::string echoed_;
    bool calls_back_ = false;
};

} // namespace slingshot
