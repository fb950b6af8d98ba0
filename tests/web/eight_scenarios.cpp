// Prints, for each of the eight scenarios, what must not depend on where the
// program runs: the final state and the report's figures to the last bit, a
// digest of every frame's figures, a digest of the screen the run draws and
// one of the sound it makes; what explains the run: the encounter seen from
// m2 (its frames, speeds and turn) and the same start without m2; the
// scenario chosen as a user chooses it, through the whole cycle of tasks
// (core/task.hpp): the answers typed, one of them taken back, the run, the
// report, ESC; then digests of sweeps' tables and plots, which the page
// draws as the render tool does.
// Built natively and as WebAssembly, the two outputs must be the same.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "app/main_cycle.hpp"
#include "explore/sweep.hpp"
#include "explore/sweep_plot.hpp"
#include "physics/encounter.hpp"
#include "hosts/headless/headless_host.hpp"
#include "sound/run_sound.hpp"

namespace {

using namespace slingshot;

// FNV-1a.
class Digest {
public:
    void add_bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) hash_ = (hash_ ^ p[i]) * 0x100000001b3u;
    }
    void add(double v) {
        unsigned char bytes[sizeof v];
        std::memcpy(bytes, &v, sizeof v);
        add_bytes(bytes, sizeof bytes);
    }
    unsigned long long value() const { return hash_; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325u;
};

// The scenario through the dialog: each answer typed after a letter taken
// back with Backspace, a key to start, ESC once the report shows. The
// options the answers chose and the report on the screen.
struct Chosen {
    RunOptions options;
    RunFigures figures;
    unsigned long long report_screen;
};

Chosen through_the_cycle(const RunOptions& o) {
    HeadlessHost host;
    for (const bool no : {o.speed_down, o.large_scale, !o.slow_update, o.heavy_m3}) {
        host.type("x");
        host.type("\b");
        if (no) host.type("n");
        host.type("\r");
    }
    host.type(" ");
    host.type("\x1b");
    Console console(host);
    CycleProgress progress;
    try {
        console.finish(main_cycle(console, &progress));
    } catch (const ProgramEnded&) {
    }
    Digest screen;
    screen.add_bytes(console.screen().pixels().data(), console.screen().pixels().size());
    return {progress.options, progress.figures, screen.value()};
}

RunOptions options_of(int n) {
    RunOptions o;
    o.speed_down = (n & 4) != 0;
    o.large_scale = (n & 2) != 0;
    o.heavy_m3 = (n & 1) != 0;
    o.slow_update = false;
    return o;
}

} // namespace

int main() {
    for (int n = 0; n < 8; ++n) {
        const RunOptions options = options_of(n);
        const ScenarioStart start = make_scenario(options);
        ModelRun model(start);
        EncounterWatch encounter(start.scenario, start.state);
        Digest frames;
        while (!model.over()) {
            const FrameObservables& o = model.advance();
            for (double v : {o.speed2, o.speed3, o.d23, o.d13, o.radial3, o.escape3}) frames.add(v);
            const Energy e = m3_energy(model.state());
            const Velocity seen = m3_seen_from_m2(model.state());
            for (double v : {seen.speed, seen.direction, e.kinetic, e.potential, e.total}) frames.add(v);
            encounter.add(o.frame, model.state());
        }
        const Encounter& e = encounter.encounter();
        const WhatM2Gave gave = what_m2_gave(start, model.state());
        const BodyState& state = model.state();
        const RunFigures r = model.figures();

        // The same run as the program draws it.
        HeadlessHost host;
        Console console(host);
        FrameControl control;
        CycleProgress progress;
        progress.options = options;
        RunSound sound;
        Digest heard;
        std::size_t samples = 0;
        progress.listener = [&](CycleEvent event, const CycleProgress& p) {
            const auto s = sound.hear(event, p);
            heard.add_bytes(s.data(), s.size_bytes());
            samples += s.size();
        };
        const RunFigures drawn = console.finish(run(console, control, options, progress));
        progress.figures = drawn;
        progress.tell(CycleEvent::report);
        Digest screen;
        screen.add_bytes(console.screen().pixels().data(), console.screen().pixels().size());

        std::printf("speed_down=%d large_scale=%d heavy_m3=%d\n", options.speed_down, options.large_scale,
                    options.heavy_m3);
        std::printf("  m2 %a %a %a %a\n", state.x2, state.y2, state.vx2, state.vy2);
        std::printf("  m3 %a %a %a %a\n", state.x3, state.y3, state.vx3, state.vy3);
        std::printf("  report %a %a %a %a\n", r.v3_start, r.v3_end, r.v3_escape, r.start_angle);
        std::printf("  frames %016llx\n", frames.value());
        std::printf("  seen from m2: in frame %d at %a, out frame %d at %a, turned %a\n", e.in.frame,
                    e.in.seen_from_m2().speed, e.out.frame, e.out.seen_from_m2().speed, e.turn());
        std::printf("  without m2 %a %a, energy %a against %a\n", gave.without_m2.v3_end, gave.without_m2.v3_escape,
                    m3_energy(model.state()).total, m3_energy(run_without_m2(start).state()).total);
        std::printf("  sound %016llx, %zu samples\n", heard.value(), samples);
        std::printf("  screen %016llx%s\n", screen.value(),
                    std::memcmp(&drawn, &r, sizeof r) == 0 ? "" : " (the drawn run's figures differ)");
        const Chosen chosen = through_the_cycle(options);
        const RunOptions& c = chosen.options;
        const bool same = c.speed_down == options.speed_down && c.large_scale == options.large_scale &&
                          c.heavy_m3 == options.heavy_m3 && c.slow_update == options.slow_update;
        std::printf("  through the cycle: %s, report %a %a %a %a, its screen %016llx\n",
                    same ? "the answers chose it" : "the answers chose another scenario", chosen.figures.v3_start,
                    chosen.figures.v3_end, chosen.figures.v3_escape, chosen.figures.start_angle, chosen.report_screen);
    }
    for (const char* text : {"m2-angle=98.6:100.2:0.01", "m2-angle=99.44:99.50:0.0005", "launch-speed=0:3:0.05",
                             "m2-mass=0:1000:50", "m3-mass=0:1000:50"}) {
        const SweepRange range = *parse_sweep(text).range;
        const std::vector<SweepRow> rows = run_sweep(ScenarioChoice{}, range);
        const std::string csv = sweep_csv(range, rows), svg = plot_svg(plot_sweep(range, rows, "the first choices"));
        Digest table, plot;
        table.add_bytes(csv.data(), csv.size());
        plot.add_bytes(svg.data(), svg.size());
        std::printf("sweep %s: table %016llx, plot %016llx\n", text, table.value(), plot.value());
    }
    return 0;
}
