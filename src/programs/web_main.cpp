// The program in a web page: the same cycle as on the desktop, on the page's
// canvas and keyboard. ESC ends it as there; the page then says so and
// starts it afresh on Enter or a click, without loading again.
//
// The page never blocks: the cycle runs until it waits, the browser gets
// its thread back, and the page calls back (slingshot_page_woken) once what
// the cycle waits for has come.
//
// The page keeps the visit's runs and saves what the render tool writes:
// the run follower keeps the run's figures, and the page asks for them
// (and for the screen's pixels) when a Save button is pressed, between the
// program's waits. The figures are written out as text only then, not at
// each frame.
//
// The run's sound is handed to the page a frame at a time; the page plays
// it while its Sound switch is on.
//
// The page's Explore panel and its address set the values runs start with
// beyond the answers, from the next run on; the program checks each value.

#include <emscripten.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/dialog.hpp"
#include "app/run_again.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "explore/start_values.hpp"
#include "files/runs_table.hpp"
#include "files/screen_pixels.hpp"
#include "follower/run_follower.hpp"
#include "hosts/web/browser_host.hpp"
#include "narration/picture_name.hpp"
#include "physics/encounter.hpp"
#include "words/words.hpp"

namespace {

// The header of the page's table of runs, the columns a table of explored
// runs adds to it, and what a row of the shorter form takes to be one of
// the longer.
EM_JS(void, slingshot_page_set_up_runs, (const char* runs_header, const char* explored_columns,
                                         const char* unexplored_row), {
    slingshotRuns.setUp(UTF8ToString(runs_header), UTF8ToString(explored_columns), UTF8ToString(unexplored_row));
});
// The four answers of the latest dialog, y or n each ("nyyy"), for the
// page's link.
EM_JS(void, slingshot_page_answered, (const char* answers), { slingshotExplore.answered(UTF8ToString(answers)); });
// A run has started: its scenario's short name, for the files' names.
EM_JS(void, slingshot_page_run_started, (const char* scenario), {
    slingshotRuns.runStarted(UTF8ToString(scenario));
});
// The rate of the run's sound, and the samples it adds, to be played after
// those before; `more` when the next are due within a display refresh (a
// fast run's frame), so that the page may hand them on together.
EM_JS(void, slingshot_page_sound_rate, (int rate), { slingshotSound.rate(rate); });
EM_JS(void, slingshot_page_play, (const std::int16_t* samples, int count, int more), {
    slingshotSound.play(samples, count, more);
});
// Whether samples handed on now would be heard: the Sound switch is on and
// the page's audio is running.
EM_JS(int, slingshot_page_sound_heard, (), { return slingshotSound.heard() ? 1 : 0; });
// A run is over: its row of the table of runs.
EM_JS(void, slingshot_page_run_ended, (const char* row), { slingshotRuns.runEnded(UTF8ToString(row)); });
// The page's language, as its html element names it: up to four letters,
// the first in the lowest byte (emscripten's own string copy would add
// more to the page than this).
EM_JS(int, slingshot_page_language, (), {
    var code = document.documentElement.lang, n = 0;
    for (var i = Math.min(code.length, 4) - 1; i >= 0; --i) n = n * 256 + (code.charCodeAt(i) & 127);
    return n;
});
// The figures of a run's frame for the page's column beside the picture
// (web/views.js): frame, v3, v2, the m2-m3 distance, v3 away from m1 as a
// fraction of the escape speed, m3's energy, and the frame of the closest
// approach.
EM_JS(void, slingshot_page_figures, (const double* figures), {
    slingshotViews.figures(Array.from(HEAPF64.subarray(figures >> 3, (figures >> 3) + 7)));
});

// What the page saves: the screen the program shows and the latest run.
slingshot::Screen* shown = nullptr;
// The values the next run starts with beyond the answers.
slingshot::StartValues explored;
std::string said;
std::string handed; // the text the page hands the program, ended by NUL
const slingshot::RunFollower* last_run = nullptr;
std::string table_text;
std::vector<std::uint8_t> picture;

using slingshot::BrowserHost;
using slingshot::CycleEvent;

// The run as the page's figures follow it, and what it has drawn, to take
// it back to any frame; the program's, made with it rather than before it
// (a global's construction is code of its own in the page).
struct PageRun {
    explicit PageRun(BrowserHost& host) : host(host) {}
    BrowserHost& host;
    slingshot::RunHistory history;
    // The frame shown last and the bodies after it, and the run's closest
    // approach so far (as the run's words take it: its first frame).
    slingshot::FrameObservables observed{};
    slingshot::BodyState state;
    slingshot::FrameObservables closest{};
    std::unique_ptr<slingshot::Screen> taken_back; // the run's screen drawn again, once it has been

    void tell(const slingshot::FrameObservables& f, const slingshot::BodyState& b) const {
        const double figures[] = {double(f.frame), f.speed3, f.speed2, f.d23, f.radial3 / f.escape3,
                                  slingshot::m3_energy(b).total, double(closest.frame)};
        slingshot_page_figures(figures);
    }
};
PageRun* page_run = nullptr;

// The page's figures follow the run; they are told while it is paused (at
// the pause and after each step) and at the report, never at each frame of
// a running run.
void follow_views(PageRun& run, CycleEvent event, const slingshot::CycleProgress& now) {
    run.history.follow(event, now);
    switch (event) {
    case CycleEvent::run_start:
        run.closest = {};
        break;
    case CycleEvent::frame:
        run.observed = now.observed;
        run.state = now.state;
        if (run.closest.frame == 0 || now.observed.d23 < run.closest.d23) run.closest = now.observed;
        if (now.paused) run.tell(now.observed, now.state);
        break;
    case CycleEvent::pause:
    case CycleEvent::report:
        run.tell(now.observed, now.state);
        break;
    default:
        break;
    }
}

// The page's keys field and buttons follow the cycle's moments.
void follow(BrowserHost& host, CycleEvent event, const slingshot::CycleProgress& progress) {
    switch (event) {
    case CycleEvent::question:
        host.follow(BrowserHost::Moment::question, progress.question, slingshot::question_count);
        break;
    case CycleEvent::start_wait:
        host.follow(BrowserHost::Moment::start_wait);
        break;
    case CycleEvent::run_start:
    case CycleEvent::resume:
        host.follow(BrowserHost::Moment::running);
        break;
    case CycleEvent::pause:
        host.follow(BrowserHost::Moment::paused);
        break;
    case CycleEvent::end_wait:
        host.follow(BrowserHost::Moment::end_wait);
        break;
    case CycleEvent::answer:
    case CycleEvent::frame:
    case CycleEvent::step:
    case CycleEvent::report:
        break;
    }
}

// Where the page sends what it makes of a run: the table of runs and the
// files' names to the page's runs, the sound to its player, the words to
// its live region and caption.
struct PageOutlet : slingshot::RunOutlet {
    explicit PageOutlet(BrowserHost& host) : host(host) {}

    void run_started(const slingshot::CycleProgress&, const slingshot::RunRecord& run) override {
        slingshot_page_run_started(slingshot::scenario_name(run.choice, run.slow_update).c_str());
    }
    void run_ended(const slingshot::CycleProgress&, const slingshot::RunRecord& run) override {
        slingshot_page_run_ended(slingshot::runs_row(run, run.choice.explored.any()).c_str());
    }
    // The sound goes on whether or not the page plays it, so that the Sound
    // button turns it on in the middle of a run as it would have been.
    bool takes_sound() const override { return true; }
    bool sound_heard() const override { return slingshot_page_sound_heard() != 0; }
    void sound(const slingshot::CycleProgress&, std::span<const std::int16_t> samples, bool more) override {
        slingshot_page_play(samples.data(), static_cast<int>(samples.size()), more ? 1 : 0);
    }
    // The sentences of one moment are one message: a question with its
    // heading, the report, each as one.
    bool takes_words() const override { return true; }
    void words(const slingshot::CycleProgress&, CycleEvent event, const std::vector<std::string>& sentences) override {
        std::string message;
        for (const std::string& sentence : sentences) {
            if (!message.empty()) message += ' ';
            message += sentence;
        }
        if (event == CycleEvent::question) {
            host.ask(message);
        } else {
            host.say(message, kind_of(event));
        }
    }
    // What the page is to make of each moment's words.
    BrowserHost::Words kind_of(CycleEvent event) const {
        using Words = BrowserHost::Words;
        switch (event) {
        case CycleEvent::question:
            return Words::question;
        case CycleEvent::start_wait:
        case CycleEvent::end_wait:
            return Words::hint;
        case CycleEvent::run_start:
            return Words::start;
        case CycleEvent::frame:
            return follower && follower->told_encounter() ? Words::encounter : Words::progress;
        case CycleEvent::report:
            return Words::report;
        case CycleEvent::answer:
        case CycleEvent::pause:
        case CycleEvent::step:
        case CycleEvent::resume:
            break;
        }
        return Words::answer;
    }

    BrowserHost& host;
    const slingshot::RunFollower* follower = nullptr;
};

// The words in the page's language. Called from main, which catches ESC's
// exception; kept apart and noexcept, it is called straight, not through
// one of emscripten's trampolines, each of which the page would carry.
[[gnu::noinline]] void choose_page_language() noexcept {
    char language[5] = {};
    auto code = static_cast<unsigned>(slingshot_page_language());
    for (int i = 0; i < 4 && code != 0; ++i, code >>= 8) language[i] = static_cast<char>(code & 127);
    slingshot::choose_language(language);
}

} // namespace

extern "C" {

// Room for `bytes` bytes of the text the page hands over, there until
// the next call.
EMSCRIPTEN_KEEPALIVE char* slingshot_page_text_room(int bytes) {
    handed.assign(static_cast<std::size_t>(bytes > 0 ? bytes : 0), '\0');
    return handed.data();
}

// Sets the k-th start value (in the order of every_start_value) for the
// runs from the next on, or clears it with an empty text. Returns "", or
// why it is refused: the value then stays as it was.
EMSCRIPTEN_KEEPALIVE const char* slingshot_page_explore(int k, const char* text) {
    said.clear();
    if (k < 0 || k >= static_cast<int>(std::size(slingshot::every_start_value))) return said.c_str();
    const slingshot::StartValue which = slingshot::every_start_value[k];
    if (!*text) {
        slingshot::value_of(explored, which).reset();
        return said.c_str();
    }
    const slingshot::TakenValue taken = slingshot::take_start_value(which, text);
    if (taken.value) slingshot::value_of(explored, which) = taken.value;
    said = taken.error;
    return said.c_str();
}

// The latest run's figures so far as the render tool's CSV; empty before
// the first run.
EMSCRIPTEN_KEEPALIVE const char* slingshot_page_run_csv() {
    table_text = last_run && last_run->has_run() ? last_run->table().csv() : std::string();
    return table_text.c_str();
}

// The screen as shown, 640 x 480 pixels of red, green, blue and alpha.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* slingshot_page_screen_rgba() {
    picture.assign(static_cast<std::size_t>(slingshot::screen_width) * slingshot::screen_height * 4, 255);
    if (!shown) return picture.data();
    const std::vector<unsigned char> rgb = slingshot::screen_rgb(*shown, false);
    for (std::size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
        picture[j] = rgb[i];
        picture[j + 1] = rgb[i + 1];
        picture[j + 2] = rgb[i + 2];
    }
    return picture.data();
}

// The run's picture and its figures as they stood after `frame` (from 1
// to the frames drawn so far), by running the model again from the run's
// start; with frame 0, the program's own screen and figures again.
EMSCRIPTEN_KEEPALIVE void slingshot_page_take_back(int frame) {
    if (!page_run || !shown || !page_run->history.has_run()) return;
    PageRun& run = *page_run;
    if (frame <= 0) {
        run.host.show_instead(nullptr, *shown);
        run.tell(run.observed, run.state);
        return;
    }
    if (!run.taken_back) run.taken_back = std::make_unique<slingshot::Screen>();
    slingshot::RunHistory::Redrawing again(run.history, *run.taken_back);
    while (again.model().last_frame().frame < frame && again.next()) continue;
    run.tell(again.model().last_frame(), again.model().state());
    run.host.show_instead(run.taken_back.get(), *shown);
}

} // extern "C"

namespace {

// The four answers of the latest dialog, y or n each ("nyyy"), to the
// page for its link.
void answered(const slingshot::RunOptions& answers) {
    const bool no[] = {answers.speed_down, answers.large_scale, !answers.slow_update, answers.heavy_m3};
    std::string letters;
    for (const bool n : no) letters += n ? 'n' : 'y';
    slingshot_page_answered(letters.c_str());
}

// The picture is named from the cycle's moments.
struct NamedPicture : BrowserHost::PictureName {
    slingshot::PictureName name;
    std::string text() const override { return name.text(); }
    unsigned changes() const override { return name.changes(); }
    void program_ended() override { name.program_ended(); }
};

// The program, from one start to its end, and what it is doing.
struct Program {
    Program() : follower(&outlet) {
        outlet.follower = &follower;
        host.name_picture_by(picture);
        page_run = &run;
        // The keys field and the buttons first: a question's own words label
        // the field after its number has.
        progress.listener = [this](CycleEvent event, const slingshot::CycleProgress& now) {
            follow(host, event, now);
            picture.name.follow(event, now);
            if (event == CycleEvent::start_wait) answered(now.options);
            follower.follow(event, now);
            follow_views(run, event, now);
        };
    }

    // A start: a fresh console and cycle, run until the cycle first waits.
    void start() {
        cycle.reset();
        console.emplace(host);
        shown = &console->screen();
        cycle.emplace(slingshot::main_cycle(*console, &progress, &explored));
        console->start(*cycle);
        go_on();
    }

    // The cycle goes on from where it waits until it waits for what has
    // not come yet, and the page is to call back; or until ESC has ended
    // it, and the page waits for a new start.
    void go_on() {
        for (;;) {
            console->go_on();
            if (console->ended()) {
                cycle.reset(); // every task it awaited, with their locals
                host.wait_for_restart(console->screen());
                return;
            }
            host.wait(console->screen(), console->keys(), *console->waiting());
            if (host.calls_back()) return;
        }
    }

    BrowserHost host;
    NamedPicture picture;
    PageOutlet outlet{host};
    slingshot::RunFollower follower;
    PageRun run{host};
    slingshot::CycleProgress progress;
    std::optional<slingshot::Console> console;
    std::optional<slingshot::Task<>> cycle;
};

Program* program = nullptr;

} // namespace

extern "C" {

// What the cycle waited for has come.
EMSCRIPTEN_KEEPALIVE void slingshot_page_woken() {
    program->host.woken(program->console->keys());
    program->go_on();
}

// After ESC: the user asks for a new start (1), or the picture's area has
// changed meanwhile (0).
EMSCRIPTEN_KEEPALIVE void slingshot_page_restart(int asked) {
    if (asked) {
        program->start();
    } else {
        program->host.restart_waited(program->console->screen());
    }
}

} // extern "C"

int main() {
    choose_page_language();
    slingshot_page_sound_rate(slingshot::sound_rate);
    slingshot_page_set_up_runs(slingshot::runs_table_header, slingshot::explored_runs_columns,
                               slingshot::unexplored_row_columns);
    // Lives as long as the page: main returns once the cycle first waits.
    program = new Program;
    last_run = &program->follower;
    program->start();
}
