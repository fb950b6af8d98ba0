/*
 * Parses the text of a sweep into whole numbers at one shared scale, makes a model run for each
 * value and writes the rows as CSV. parse_sweep settles the scale and the limits that SweepRange's
 * methods rely on, so that text() and value() start from the same integer and agree. run_sweep
 * calls sweep_row once for each k, and a row depends only on the base, the range and k. Rows stay
 * in the order of the swept value, which verdict_changes needs because it compares neighbours.
 */
#include "explore/sweep.hpp"

#include "core/decimal_text.hpp"
#include "words/words.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace slingshot {
namespace {

constexpr int most_decimals = 12;

// Gives 1 for n of 0 or less. A long long holds no power above 10^18, so n must be checked first,
// as parse_sweep does with most_decimals.
long long power_of_ten(int n) {
    long long p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The decimals a number is written with: those after its point, less its
// exponent ("1e-3" has 3, "2.50" 2, "1.5e1" 0).
int decimals_of(std::string_view text) {
    int after_point = 0;
    const auto point = text.find('.');
    const auto e = text.find_first_of("eE");
    if (point != std::string_view::npos) {
        after_point = static_cast<int>((e == std::string_view::npos ? text.size() : e) - point - 1);
    }
    long exponent = 0;
    if (e != std::string_view::npos) {
        const bool down = e + 1 < text.size() && text[e + 1] == '-';
        for (std::size_t i = e + 1; i < text.size(); ++i) {
            // The cap at 1000 keeps a long row of exponent digits from overflowing. The exponent's
            // sign is passed over here and applied after the loop.
            if (text[i] >= '0' && text[i] <= '9') exponent = std::min(exponent * 10 + (text[i] - '0'), 1000L);
        }
        if (down) exponent = -exponent;
    }
    const long d = after_point - exponent;
    return d < 0 ? 0 : d > 99 ? 99 : static_cast<int>(d);
}

// The number as a whole number of 10^-decimals, where it is one exactly
// enough: the decimal it is written as, to the decimals.
std::optional<long long> scaled(double value, int decimals) {
    const double s = value * static_cast<double>(power_of_ten(decimals));
    // Below 9e15, which is under 2^53, a double holds whole numbers exactly. The negated test
    // turns away NaN as well.
    if (!(std::fabs(s) < 9e15)) return std::nullopt;
    // Rounds to the nearest whole number, since the product can land just beside it: a 98.61 that
    // came out a hair under 9861 is still 9861.
    return static_cast<long long>(std::floor(s + 0.5));
}

std::string seventeen(double v) { return general_text(v, 17); }

// A whole number as text (exactly, below 2^53): the program's own decimal
// text, which the page has anyway.
std::string whole(long long n) { return fixed_text(static_cast<double>(n), 0); }

} // namespace

std::string SweepRange::text(int k) const {
    const long long v = from + static_cast<long long>(k) * step;
    const long long unit = power_of_ten(decimals);
    // The sign is set apart before dividing, or it would be lost where the whole part is 0: -5 at
    // 2 decimals becomes "-", "0" and "05", so "-0.05".
    const long long magnitude = v < 0 ? -v : v;
    std::string text = (v < 0 ? "-" : "") + whole(magnitude / unit);
    if (decimals > 0) {
        std::string part = whole(magnitude % unit);
        text += '.';
        // The remainder loses its leading zeros as a number, so they are put back: 9805 at 2
        // decimals leaves 5, written "05", for "98.05".
        text += std::string(static_cast<std::size_t>(decimals) - part.size(), '0') + part;
    }
    return text;
}

double SweepRange::step_value() const {
    return static_cast<double>(step) / static_cast<double>(power_of_ten(decimals));
}

double SweepRange::value(int k) const {
    // A whole number over a power of ten, both exact: the double nearest
    // the decimal, as typing it gives.
    return static_cast<double>(from + static_cast<long long>(k) * step) / static_cast<double>(power_of_ten(decimals));
}

SweepParse parse_sweep(std::string_view text) {
    const auto fail = [&](const std::string& why) { return SweepParse{std::nullopt, why}; };
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return fail(say(Words::sweep_not_a_sweep, {{"given", text}}));
    const std::string_view name = text.substr(0, equals);
    const std::optional<StartValue> which = start_value_named(name);
    if (!which) return fail(say(Words::sweep_unknown_name, {{"name", name}}));
    std::string_view parts[3];
    std::string_view rest = text.substr(equals + 1);
    for (int i = 0; i < 3; ++i) {
        const auto colon = rest.find(':');
        // The first two parts must end at a colon and the third must not: "1:2" fails at the
        // second part, "1:2:3:4" at the third.
        if ((colon == std::string_view::npos) != (i == 2)) return fail(say(Words::sweep_not_a_sweep, {{"given", text}}));
        parts[i] = rest.substr(0, colon);
        if (colon != std::string_view::npos) rest.remove_prefix(colon + 1);
    }
    const TakenValue from = take_start_value(*which, parts[0]), to = take_start_value(*which, parts[1]);
    if (!from.value) return fail(say(Words::sweep_from, {{"why", from.error}}));
    if (!to.value) return fail(say(Words::sweep_to, {{"why", to.error}}));
    const std::optional<double> step = decimal_value(parts[2]);
    if (!step || !(*step > 0.0)) return fail(say(Words::sweep_step, {{"given", parts[2]}}));
    // Equal ends pass and make a sweep of one run.
    if (*from.value > *to.value) return fail(say(Words::sweep_from_above_to, {{"from", parts[0]}, {"to", parts[1]}}));
    SweepRange range;
    range.which = *which;
    // One scale for all three, the finest of them: 98.6:100.2:0.01 has 2 decimals and becomes
    // 9860, 10020 and 1, which is 161 runs.
    range.decimals = std::max({decimals_of(parts[0]), decimals_of(parts[1]), decimals_of(parts[2])});
    // Must come before scaled(), whose power of ten would overflow for the up to 99 decimals that
    // decimals_of can return.
    if (range.decimals > most_decimals) return fail(say(Words::sweep_decimals, {{"decimals", whole(most_decimals)}}));
    const auto f = scaled(*from.value, range.decimals), t = scaled(*to.value, range.decimals),
               s = scaled(*step, range.decimals);
    if (!f || !t || !s) return fail(say(Words::sweep_digits));
    // The run count divides by the step, here and in runs(), so a zero must not get past this
    // point.
    if (*s == 0) return fail(say(Words::sweep_step_too_small, {{"step", parts[2]}}));
    range.from = *f;
    range.to = *t;
    range.step = *s;
    // Counted in long long, before runs() narrows the count to int. The division drops a last part
    // step: 0:1:0.3 is 0 to 10 by 3, so 4 runs, the last at 0.9 and not at 1.
    if ((range.to - range.from) / range.step + 1 > most_sweep_runs) {
        return fail(say(Words::sweep_too_many, {{"runs", whole((range.to - range.from) / range.step + 1)},
                                                {"most", whole(most_sweep_runs)}}));
    }
    return {range, {}};
}

SweepRow sweep_row(const ScenarioChoice& base, const SweepRange& range, int k) {
    // Works on a copy, so each run sets its swept value over the same base and none carries into
    // the next.
    ScenarioChoice choice = base;
    SweepRow row;
    row.text = range.text(k);
    row.value = range.value(k);
    value_of(choice.explored, range.which) = row.value;
    ModelRun model(choice);
    row.closest_distance = std::numeric_limits<double>::infinity();
    while (!model.over()) {
        const FrameObservables& f = model.advance();
        // Frame 0 stands for none taken yet, so the first frame counts whatever its distance. The
        // strict comparison keeps the earliest frame of a tie.
        if (row.closest_frame == 0 || f.d23 < row.closest_distance) {
            row.closest_distance = f.d23;
            row.closest_frame = f.frame;
        }
    }
    row.figures = model.figures();
    return row;
}

std::vector<SweepRow> run_sweep(const ScenarioChoice& base, const SweepRange& range,
                                const std::function<void(int done)>& on_run) {
    std::vector<SweepRow> rows;
    rows.reserve(static_cast<std::size_t>(range.runs()));
    for (int k = 0; k < range.runs(); ++k) {
        rows.push_back(sweep_row(base, range, k));
        if (on_run) on_run(k + 1);
    }
    return rows;
}

std::string verdict_words(const RunFigures& figures) {
    return say(escapes(figures) ? Words::runs_escapes : Words::runs_falls_back);
}

std::string sweep_base_words(const ScenarioChoice& base, StartValue swept) {
    const auto list = [](const std::string& first, const std::string& next) {
        return say(Words::narrate_list, {{"first", first}, {"next", next}});
    };
    std::string text = list(say(base.speed_down ? Words::dialog_speed_other : Words::dialog_speed_first),
                            say(base.large_scale ? Words::dialog_scale_other : Words::dialog_scale_first));
    StartValues others = base.explored;
    // The swept value differs from run to run, so it is cleared from the copy and does not appear
    // among the shared ones.
    value_of(others, swept).reset();
    // The answer about m3's mass is told only where that mass is neither swept nor explored. An
    // explored mass stays in `others`, which goes to explored_words.
    if (swept != StartValue::m3_mass && !others.m3_mass) {
        text = list(text, say(base.heavy_m3 ? Words::dialog_mass_other : Words::dialog_mass_first));
    }
    const std::string explored = explored_words(others);
    return explored.empty() ? text : list(text, explored);
}

std::string sweep_csv(const SweepRange& range, const std::vector<SweepRow>& rows) {
    // The column names stand in the order the loop below joins the fields; change both together.
    std::string csv = std::string(info(range.which).name) + ",v3 str,v3 end,v3 escape,closest frame,closest distance,m3\n";
    for (const SweepRow& r : rows) {
        csv += r.text + ',' + seventeen(r.figures.v3_start) + ',' + seventeen(r.figures.v3_end) + ',' +
               seventeen(r.figures.v3_escape) + ',' + whole(r.closest_frame) + ',' +
               seventeen(r.closest_distance) + ',' + std::string(verdict_value(r.figures)) + '\n';
    }
    return csv;
}

std::vector<int> verdict_changes(const std::vector<SweepRow>& rows) {
    std::vector<int> changes;
    // Starts at 1 so that k - 1 exists; no rows or a single row give no changes. Escapes, escapes,
    // falls back, escapes gives 2 and 3.
    for (std::size_t k = 1; k < rows.size(); ++k) {
        if (escapes(rows[k].figures) != escapes(rows[k - 1].figures)) changes.push_back(static_cast<int>(k));
    }
    return changes;
}

} // namespace slingshot
