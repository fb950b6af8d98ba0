#pragma once
// A sweep: one of the start values taken from one end of a range to the
// other in even steps, a run of the model for each, from the same answers
// and the same other values. The render tool writes it as a table and a
// plot; the page's Explore panel makes the same.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "explore/start_values.hpp"
#include "physics/model.hpp"

namespace slingshot {

// The most runs one sweep makes: some three seconds of the model's time.
inline constexpr int most_sweep_runs = 10001;

struct SweepRange {
    StartValue which = StartValue::m2_angle;
    // The values as whole numbers of 10^-decimals, so that every value of
    // the sweep is exactly the decimal it is written as: from + k step.
    long long from = 0, to = 0, step = 1;
    int decimals = 0; // as many as FROM, TO and STEP are given with
    int runs() const { return static_cast<int>((to - from) / step) + 1; }
    double step_value() const; // the step as a double
    // The k-th value as written ("98.61") and as the run takes it, the
    // double nearest that decimal, as if it had been typed.
    std::string text(int k) const;
    double value(int k) const;
};

// "NAME=FROM:TO:STEP", such as "m2-angle=98.6:100.2:0.01": FROM and TO
// numbers within NAME's range, FROM no more than TO, STEP above 0, at most
// most_sweep_runs values and 12 decimals. error says what is wrong
// otherwise.
struct SweepParse {
    std::optional<SweepRange> range;
    std::string error;
};
SweepParse parse_sweep(std::string_view text);

// One run of a sweep.
struct SweepRow {
    std::string text; // the value as written
    double value = 0.0;
    RunFigures figures;
    // Where m2 and m3 pass closest over the whole run: the first frame
    // whose last substep has the least distance, and that distance. (The
    // words of a run tell the first pass as it ends; a run where m2 catches
    // m3 can pass closer later.)
    int closest_frame = 0;
    double closest_distance = 0.0;
};

// The k-th run of the range (from 0), from `base`: what a sweep made a
// run at a time, as the page makes one between its frames, gives.
SweepRow sweep_row(const ScenarioChoice& base, const SweepRange& range, int k);

// The runs from `base` (the answers and any other values explored), the
// swept value set to each of the range's; on_run, if given, hears of each
// run done (1 to range.runs()).
std::vector<SweepRow> run_sweep(const ScenarioChoice& base, const SweepRange& range,
                                const std::function<void(int done)>& on_run = {});

// "escapes" or "falls back" in words, as the sweep's summary says it (the
// tables write verdict_value, the same in every language).
std::string verdict_words(const RunFigures& figures);

// What the runs start from besides the swept value, in words: "speed up,
// small scale, m3's mass 0, m2's mass 200".
std::string sweep_base_words(const ScenarioChoice& base, StartValue swept);

// The table: a header row ("m2-angle,v3 str,v3 end,v3 escape,closest
// frame,closest distance,m3"), then a row a run: the value as written, the
// figures and the distance with 17 significant digits (read back, the
// same doubles), and the verdict, verdict_value.
std::string sweep_csv(const SweepRange& range, const std::vector<SweepRow>& rows);

// The places where the verdict changes: each k such that rows k - 1 and k
// have different verdicts.
std::vector<int> verdict_changes(const std::vector<SweepRow>& rows);

} // namespace slingshot
