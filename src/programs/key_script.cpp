#include "programs/key_script.hpp"

#include <algorithm>
#include <optional>

#include "files/gif_file.hpp"
#include "hosts/headless/headless_host.hpp"
#include "words/words.hpp"

namespace slingshot {
Outcome run_script(const std::vector<ScriptedKey>& keys, int search_frame, const Watcher& watch,
                   const CycleListener& listen, const StartValues& explored) {
    HeadlessHost host;
    Console console(host);
    CycleProgress progress;
    progress.listener = listen;
    std::vector<const ScriptedKey*> at_waits;
    struct During {
        const ScriptedKey* key;
        int frame;
    };
    std::vector<During> during;
    for (const ScriptedKey& k : keys) {
        if (k.frame == 0) {
            host.type(k.key);
            at_waits.push_back(&k);
        } else {
            during.push_back({&k, k.frame == -1 ? search_frame : k.frame});
        }
    }
    std::size_t next = 0;
    if (watch) host.on_show = [&](HeadlessHost& h) { watch(h.shown(), progress); };
    host.on_input = [&](HeadlessHost& h) {
        while (next < during.size() && progress.stage == Stage::run && progress.frame >= during[next].frame) {
            h.type_ahead(during[next++].key->key);
        }
    };
    try {
        console.finish(main_cycle(console, &progress, &explored));
    } catch (const ProgramEnded&) {
    }
    Outcome outcome{console.screen(), progress, {}};
    // The keys for the waits are taken in order, so those left are the last.
    const std::size_t waits_used = at_waits.size() - host.typed_pending();
    for (const ScriptedKey& k : keys) {
        const bool left = k.frame == 0
                              ? std::find(at_waits.begin() + static_cast<std::ptrdiff_t>(waits_used), at_waits.end(),
                                          &k) != at_waits.end()
                              : std::find_if(during.begin() + static_cast<std::ptrdiff_t>(next), during.end(),
                                             [&](const During& d) { return d.key == &k; }) != during.end();
        if (left) outcome.unused.push_back(k.argument);
    }
    return outcome;
}

void LastRunKept::run_started(const CycleProgress& at, const RunRecord&) {
    run_cycle_ = at.cycle;
    run_words_.clear();
    samples_.clear();
}

void LastRunKept::words(const CycleProgress& at, CycleEvent event, const std::vector<std::string>& sentences) {
    if (at.cycle != words_cycle_) {
        words_cycle_ = at.cycle;
        cycle_words_.clear();
    }
    cycle_words_.insert(cycle_words_.end(), sentences.begin(), sentences.end());
    // A run of its own: what its dialog said comes with it.
    if (event == CycleEvent::run_start) {
        run_words_ = cycle_words_;
    } else if (at.cycle == run_cycle_) {
        run_words_.insert(run_words_.end(), sentences.begin(), sentences.end());
    }
}

void LastRunKept::sound(const CycleProgress& at, std::span<const std::int16_t> samples, bool) {
    if (at.cycle == run_cycle_) samples_.insert(samples_.end(), samples.begin(), samples.end());
}

std::string unused_keys_message(const Outcome& outcome) {
    std::string keys;
    for (const std::string& k : outcome.unused) keys = say(Words::render_unused_key, {{"keys", keys}, {"key", k}});
    return say(outcome.unused.size() == 1 ? Words::render_key_never_pressed : Words::render_keys_never_pressed,
               {{"keys", keys}});
}

int animate_last_run(const std::vector<ScriptedKey>& keys, std::vector<unsigned char>& bytes, std::string& error,
                     const std::function<void(int frame)>& on_frame, const StartValues& explored) {
    // A first pass finds the last run without drawing a picture, so that
    // the runs before it cost no more than a PNG of them would.
    int last_cycle = 0;
    const Outcome found = run_script(keys, 0, [&](const Pixels&, const CycleProgress& p) {
        if (p.stage == Stage::run) last_cycle = p.cycle;
    }, {}, explored);
    if (!found.unused.empty()) {
        error = unused_keys_message(found);
        return 2;
    }
    if (last_cycle == 0) {
        error = say(Words::render_no_run_animation);
        return 2;
    }
    GifAnimation gif;
    Pixels last_added;
    bool report_added = false;
    const Outcome outcome = run_script(keys, 0, [&](const Pixels& shown, const CycleProgress& p) {
        if (p.cycle != last_cycle) return;
        if (p.stage == Stage::run) {
            // A wait that shows nothing new (a key wait in a pause, a
            // wake-up before the tick) adds nothing.
            if (shown != last_added) {
                gif.add(shown, frame_delay_cs);
                last_added = shown;
                if (on_frame) on_frame(p.frame);
            }
        } else if (p.stage == Stage::end_wait && !report_added) {
            gif.add(shown, report_hold_cs);
            report_added = true;
        }
    }, {}, explored);
    // A run the keys leave unfinished: its last picture, already shown,
    // stays on show as the report would.
    if (outcome.progress.cycle == last_cycle && outcome.progress.stage == Stage::run) gif.hold_last(report_hold_cs);
    return gif.finish(bytes, &error) ? 0 : 1;
}

} // namespace slingshot
