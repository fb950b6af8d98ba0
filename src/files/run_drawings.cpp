/*
 * Runs the model again from a given start and draws what happened as SVG text, in two pictures.
 * Both gather the states first, index 0 being the start and index f the bodies after frame f, then
 * look for the encounter in them, put the figures into words and only then draw. The words come
 * first because the builder writes the title and description as it is constructed. Shapes are
 * painted in the order they are added, so later ones lie over earlier ones.
 */
#include "files/run_drawings.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "core/decimal_text.hpp"
#include "core/xml_text.hpp"
#include "physics/encounter.hpp"
#include "words/words.hpp"

namespace slingshot {
namespace {

// A figure with a fixed number of decimals, as the program writes them; a
// value that rounds to zero has no sign.
std::string fixed(double value, int decimals) {
    std::string s = fixed_text(value, decimals);
    // "-0.00" holds nothing but '-', '0' and '.', so its sign goes; "-0.01" has a 1 in it and
    // keeps its sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string two(double value) { return fixed(value, 2); }

struct Point {
    double x, y;
};

// An SVG picture built element by element; coordinates in its own pixels,
// y downwards, printed with two decimals so that the same run gives the
// same bytes.
class Svg {
public:
    // Opens the svg element, which stays open until finish(), and paints the white ground before
    // anything else, so that all later shapes lie on it. aria-labelledby names the ids of the
    // title and description, so a screen reader can speak them.
    Svg(int width, int height, const std::string& title, const std::string& description) {
        text_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
                std::to_string(width) + " " + std::to_string(height) +
                "\" role=\"img\" aria-labelledby=\"title description\" font-family=\"sans-serif\">\n"
                "<title id=\"title\">" +
                xml_escaped(title) + "</title>\n<desc id=\"description\">" + xml_escaped(description) + "</desc>\n";
        text_ += "<rect width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                 "\" fill=\"#ffffff\"/>\n";
    }

    // An arrowhead for lines of this colour, named `id`.
    void arrowhead(const std::string& id, const std::string& colour) {
        text_ += "<defs><marker id=\"" + id +
                 "\" viewBox=\"0 0 10 10\" refX=\"9\" refY=\"5\" markerWidth=\"7\" markerHeight=\"7\" "
                 "orient=\"auto-start-reverse\"><path d=\"M0,0 L10,5 L0,10 z\" fill=\"" +
                 colour + "\"/></marker></defs>\n";
    }

    // In this and the other shapes, attributes goes into the tag as it stands: it must begin with
    // a space and be valid XML already. Only the words given to text() are escaped.
    void line(Point a, Point b, const std::string& colour, double width, const std::string& attributes = "") {
        text_ += "<line x1=\"" + two(a.x) + "\" y1=\"" + two(a.y) + "\" x2=\"" + two(b.x) + "\" y2=\"" + two(b.y) +
                 "\" stroke=\"" + colour + "\" stroke-width=\"" + two(width) + "\"" + attributes + "/>\n";
    }

    void polyline(const std::vector<Point>& points, const std::string& colour, double width,
                  const std::string& attributes = "") {
        text_ += "<polyline fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"" + two(width) + "\"" +
                 attributes + " points=\"";
        for (std::size_t i = 0; i < points.size(); ++i) {
            text_ += (i ? " " : "") + two(points[i].x) + "," + two(points[i].y);
        }
        text_ += "\"/>\n";
    }

    void circle(Point c, double r, const std::string& fill, const std::string& attributes = "") {
        text_ += "<circle cx=\"" + two(c.x) + "\" cy=\"" + two(c.y) + "\" r=\"" + two(r) + "\" fill=\"" + fill +
                 "\"" + attributes + "/>\n";
    }

    void rect(double x, double y, double w, double h, const std::string& fill) {
        text_ += "<rect x=\"" + two(x) + "\" y=\"" + two(y) + "\" width=\"" + two(w) + "\" height=\"" + two(h) +
                 "\" fill=\"" + fill + "\"/>\n";
    }

    void text(Point at, const std::string& words, int size, const std::string& attributes = "") {
        text_ += "<text x=\"" + two(at.x) + "\" y=\"" + two(at.y) + "\" font-size=\"" + std::to_string(size) + "\"" +
                 attributes + ">" + xml_escaped(words) + "</text>\n";
    }

    // The closing tag goes on a copy, so text_ itself stays open.
    std::string finish() { return text_ + "</svg>\n"; }

private:
    std::string text_;
};

const std::string m2_colour = "#555555";
const std::string m3_colour = "#b35900";       // m3's path and its velocity in m1's frame
const std::string seen_colour = "#1f5fbf";     // m3's velocity seen from m2
const std::string kinetic_colour = "#c0392b";
const std::string potential_colour = "#1f5fbf";
const std::string without_colour = "#2e8b57";
// The leading space is needed, as this is put straight after another attribute.
const std::string dashed = " stroke-dasharray=\"6 4\"";

std::string scenario_words(const Scenario& s) {
    return say(Words::drawing_scenario,
               {{"angle", two(s.start_angle)}, {"m2_mass", fixed(s.m2_mass, 0)}, {"m3_mass", fixed(s.m3_mass, 0)}});
}

// Where the encounter's end is taken, and the velocities there.
std::string end_words(Word word, const EncounterEnd& e) {
    // The same values serve for coming in and for going out; word picks the sentence.
    return say(word, {{"frame", std::to_string(e.frame)},
                      {"distance", two(m2_m3_distance(e.state))},
                      {"seen", two(e.seen_from_m2().speed)},
                      {"seen_direction", two(e.seen_from_m2().direction)},
                      {"m2", two(e.m2().speed)},
                      {"m2_direction", two(e.m2().direction)},
                      {"m3", two(e.m3().speed)}});
}

std::string turn_words(const Encounter& e) {
    // The sign picks the wording and the size is printed without it, so a turn of -30 is given as
    // 30.00 clockwise. A turn of exactly 0 takes the counter-clockwise wording.
    return say(e.turn() < 0.0 ? Words::drawing_turn_clockwise : Words::drawing_turn_counter_clockwise,
               {{"turn", two(std::fabs(e.turn()))},
                {"in", two(e.in.seen_from_m2().speed)},
                {"out", two(e.out.seen_from_m2().speed)}});
}

// The frame of least m2-m3 distance from `first` to `last`.
int closest_frame(std::span<const BodyState> states, int first, int last) {
    int best = first;
    for (int f = first; f <= last; ++f) {
        // Strictly less, so of several equally close frames the earliest is kept.
        if (m2_m3_distance(states[static_cast<std::size_t>(f)]) <
            m2_m3_distance(states[static_cast<std::size_t>(best)])) {
            best = f;
        }
    }
    return best;
}

// The energy of m3 frame by frame from the same start without m2, as far
// as the run went.
std::vector<double> totals_without_m2(const Scenario& scenario, const BodyState& start, std::size_t count) {
    // Only the mass in the scenario changes; the bodies start where they did, so the two runs
    // differ by m2's pull alone. The start's energy is put in by hand, since advance() gives the
    // states after it. The result is shorter than count if this run is over sooner.
    ScenarioStart alone{scenario, start};
    alone.scenario.m2_mass = 0.0;
    ModelRun run(alone);
    std::vector<double> totals{m3_energy(start).total};
    while (totals.size() < count && !run.over()) {
        run.advance();
        totals.push_back(m3_energy(run.state()).total);
    }
    return totals;
}

// The start, then each of the first `frames` frames' bodies.
std::vector<BodyState> states_of(const ScenarioStart& start, int frames) {
    // The result is never empty, so front() and back() may be used on it, but it can be shorter
    // than asked when the run is over early. Callers therefore take the last frame from its size
    // and not from `frames`.
    ModelRun run(start);
    std::vector<BodyState> states{start.state};
    while (run.last_frame().frame < frames && !run.over()) {
        run.advance();
        states.push_back(run.state());
    }
    return states;
}

// A step between axis ticks of 1, 2, 2.5 or 5 times a power of ten that
// gives at most `most` steps across `span`.
double tick_step(double span, int most) {
    // span must be above 0, since its logarithm is taken. For a span of 37 and at most 10 steps,
    // 3.7 gives a base of 1; factors 1, 2 and 2.5 would need 37, 18.5 and 14.8 steps, and 5 needs
    // 7.4, so the step is 5.
    const double base = std::pow(10.0, std::floor(std::log10(span / most)));
    for (const double f : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (span / (f * base) <= most) return f * base;
    }
    // base is more than a tenth of span / most, so the factor 10 fits unless rounding gets in the
    // way; this line covers that.
    return 10.0 * base;
}

} // namespace

// Three cases run through the whole drawing: m3 never within reach, m3 within reach until the last
// frame, and m3 in and out again. e.in is read only where e.in.taken holds, and e.out only where
// e.past() does; keep new uses behind the same tests.
std::string seen_from_m2_svg(const ScenarioStart& start, int frames) {
    const Scenario& scenario = start.scenario;
    const std::vector<BodyState> states = states_of(start, frames);
    const Encounter e = find_encounter(scenario, states);
    const double reach = m2_reach(scenario);
    const int last = static_cast<int>(states.size()) - 1;

    // The figures, said below the drawing and in its description.
    std::vector<std::string> figures;
    if (!e.in.taken) {
        figures.push_back(say(Words::drawing_never_within, {{"reach", two(reach)}}));
    } else {
        figures.push_back(end_words(Words::drawing_in, e.in));
        if (e.past()) {
            figures.push_back(end_words(Words::drawing_out, e.out));
            figures.push_back(turn_words(e));
        } else {
            figures.push_back(say(Words::drawing_still_within));
        }
    }
    // Said only when the states go to the run's full length and m2 has a mass; with no mass there
    // is no difference to tell. The sign of the change picks the wording, and the figure is
    // printed without it.
    if (last == frames_per_run && scenario.m2_mass > 0.0) {
        const WhatM2Gave gave = what_m2_gave({scenario, states.front()}, states.back());
        figures.push_back(say(gave.speed() < 0.0 ? Words::drawing_without_m2_less : Words::drawing_without_m2_more,
                              {{"alone", two(gave.without_m2.v3_end)},
                               {"end", two(gave.with_m2.v3_end)},
                               {"difference", two(std::fabs(gave.speed()))}}));
    }
    std::string description = say(Words::drawing_seen_description, {{"scenario", scenario_words(scenario)}});
    for (const std::string& f : figures) description += " " + f;

    const std::string title = say(Words::drawing_seen_title);
    Svg svg(960, 660, title, description);
    // velocity_arrow refers to these ids by name, so an id changed here has to change in its calls
    // too, or the lines lose their heads.
    svg.arrowhead("arrow-m2", m2_colour);
    svg.arrowhead("arrow-seen", seen_colour);
    svg.arrowhead("arrow-m3", m3_colour);
    svg.text({24, 36}, title, 22, " font-weight=\"bold\"");
    svg.text({24, 62}, scenario_words(scenario), 15);

    // m3's path relative to m2, m2 at the centre, up as in the model.
    const Point centre{260, 345};
    const double radius = 180;
    // The reach is drawn as 180 pixels whatever its length: a reach of 90 gives 2 pixels to a
    // unit. Where it is 0, a scale of 1 avoids the division.
    const double scale = reach > 0.0 ? radius / reach : 1.0;
    // m2's position is taken off frame by frame, so m2 stands still at the centre. At 2 pixels to
    // a unit, an m3 that is 10 right of m2 and 5 above it lands at (260 + 20, 345 - 10) = (280,
    // 335).
    const auto relative = [&](const BodyState& b) {
        return Point{centre.x + (b.x3 - b.x2) * scale, centre.y - (b.y3 - b.y2) * scale};
    };
    svg.text({24, 104}, say(Words::drawing_path), 16, " font-weight=\"bold\"");
    svg.circle(centre, radius, "none", " stroke=\"" + m2_colour + "\" stroke-width=\"1\"" + dashed);
    svg.text({centre.x, centre.y - radius - 8}, say(Words::drawing_reach, {{"reach", two(reach)}}), 13,
             " text-anchor=\"middle\" fill=\"" + m2_colour + "\"");
    svg.circle(centre, 5, m2_colour);
    svg.text({centre.x - 12, centre.y + 22}, say(Words::drawing_m2), 14, " text-anchor=\"end\" fill=\"" + m2_colour + "\"");

    // How long an arrow is for a unit of speed, in either panel.
    const double arrow_scale = 1.2;
    // Returns the tip, where the next arrow or a label can begin. vy is subtracted because SVG's y
    // grows downwards: from (700, 500), a velocity of (10, 20) at 3 pixels to a unit ends at (730,
    // 440).
    const auto velocity_arrow = [&](Point from, const Velocity& v, double per_unit, const std::string& colour,
                                    const std::string& id, const std::string& attributes) {
        const Point to{from.x + v.vx * per_unit, from.y - v.vy * per_unit};
        svg.line(from, to, colour, 2.5, attributes + " marker-end=\"url(#" + id + ")\"");
        return to;
    };
    if (e.in.taken) {
        // The path is drawn from the frame where m3 comes in to the one where it goes out, both
        // included, or to the last frame there is while m3 is still within reach.
        const int first = e.in.frame, end = e.past() ? e.out.frame : last;
        std::vector<Point> path;
        for (int f = first; f <= end; ++f) path.push_back(relative(states[static_cast<std::size_t>(f)]));
        svg.polyline(path, m3_colour, 2);
        // Looked for only in the stretch drawn, so that the dot lies on the path.
        const int closest = closest_frame(states, first, end);
        const BodyState& near = states[static_cast<std::size_t>(closest)];
        svg.circle(relative(near), 3.5, m3_colour);
        svg.text({relative(near).x + 12, relative(near).y + 4},
                 say(Words::drawing_closest,
                     {{"frame", std::to_string(closest)}, {"distance", two(m2_m3_distance(near))}}),
                 13);

        const Point in_at = relative(e.in.state);
        svg.circle(in_at, 3.5, seen_colour);
        const Point in_tip = velocity_arrow(in_at, e.in.seen_from_m2(), arrow_scale, seen_colour, "arrow-seen", "");
        // Within this lambda, end is the encounter's end handed in; it hides the frame number of
        // the same name above.
        const auto arrow_label = [&](Point tip, Word word, const EncounterEnd& end) {
            svg.text({tip.x + 8, tip.y + 4},
                     say(word, {{"speed", two(end.seen_from_m2().speed)}, {"frame", std::to_string(end.frame)}}), 13,
                     " fill=\"" + seen_colour + "\"");
        };
        arrow_label(in_tip, Words::drawing_arrow_in, e.in);
        if (e.past()) {
            const Point out_at = relative(e.out.state);
            svg.circle(out_at, 3.5, seen_colour);
            const Point out_tip =
                velocity_arrow(out_at, e.out.seen_from_m2(), arrow_scale, seen_colour, "arrow-seen", "");
            arrow_label(out_tip, Words::drawing_arrow_out, e.out);
        }
    } else {
        svg.text({centre.x, centre.y + 40}, say(Words::drawing_never_within_short), 15, " text-anchor=\"middle\"");
    }

    // The velocities added: m2's own, then m3's seen from m2 from its tip,
    // give m3's in m1's frame; dashed coming in, solid going out.
    svg.text({540, 104}, say(Words::drawing_sum), 16, " font-weight=\"bold\"");
    if (e.in.taken) {
        // The fastest of all the velocities to be drawn, at both ends when there are two, so that
        // the two triangles share one scale and can be compared by eye.
        double most = std::max({e.in.m3().speed, e.in.seen_from_m2().speed, e.in.m2().speed});
        if (e.past()) most = std::max({most, e.out.m3().speed, e.out.seen_from_m2().speed, e.out.m2().speed});
        // The longest arrow takes at most 320 pixels, and a unit of speed never more than 6: a top
        // speed of 100 gives 3.2 pixels to a unit, while 40 would give 8 and is held to 6. If
        // nothing moves the quotient is infinite, and 6 is used.
        const double per_unit = std::min(6.0, 320.0 / most);
        const Point origin{700, 500};
        // All three arrows need the same scale and both paths begin at the origin; otherwise the
        // tip of the second arrow would not meet the tip of m3's. That shared tip is returned for
        // the label.
        const auto triangle = [&](const EncounterEnd& end, const std::string& attributes) {
            const Point m2_tip = velocity_arrow(origin, end.m2(), per_unit, m2_colour, "arrow-m2", attributes);
            velocity_arrow(m2_tip, end.seen_from_m2(), per_unit, seen_colour, "arrow-seen", attributes);
            return velocity_arrow(origin, end.m3(), per_unit, m3_colour, "arrow-m3", attributes);
        };
        // With left, the text ends 10 pixels before the tip instead of starting 10 pixels after
        // it. Beyond x = 840 it goes left whatever the caller asks, as fewer than 110 of the
        // picture's 960 pixels would remain to its right.
        const auto m3_label = [&](Point tip, const EncounterEnd& end, Word word, bool left) {
            left = left || tip.x > 840; // kept within the picture
            svg.text({tip.x + (left ? -10 : 10), tip.y - 6}, say(word, {{"speed", two(end.m3().speed)}}), 13,
                     std::string(left ? " text-anchor=\"end\"" : "") + " fill=\"" + m3_colour + "\"");
        };
        const Point in_tip = triangle(e.in, dashed);
        if (e.past()) {
            const Point out_tip = triangle(e.out, "");
            // The one further left is labelled on its left.
            m3_label(in_tip, e.in, Words::drawing_m3_in, in_tip.x <= out_tip.x);
            // Where both tips have the same x, <= above and < here still put one label on each
            // side; only tips beyond x = 840 can both be labelled on the left.
            m3_label(out_tip, e.out, Words::drawing_m3_out, out_tip.x < in_tip.x);
        } else {
            m3_label(in_tip, e.in, Words::drawing_m3_in, false);
        }
        svg.circle(origin, 3, "#000000");
        svg.text({origin.x + 20, origin.y + 24}, say(Words::drawing_m2_speed, {{"speed", two(e.in.m2().speed)}}), 13,
                 " fill=\"" + m2_colour + "\"");
        // Beside the middle of the arrow seen from m2 coming in.
        const Point middle{origin.x + (e.in.m2().vx + e.in.seen_from_m2().vx / 2) * per_unit,
                           origin.y - (e.in.m2().vy + e.in.seen_from_m2().vy / 2) * per_unit};
        svg.text({middle.x + 10, middle.y}, say(Words::drawing_seen_from_m2), 13, " fill=\"" + seen_colour + "\"");
        svg.line({540, 126}, {580, 126}, "#000000", 2, dashed);
        svg.text({588, 130}, say(Words::drawing_coming_in), 13);
        svg.line({680, 126}, {720, 126}, "#000000", 2);
        svg.text({728, 130}, say(Words::drawing_going_out), 13);
    }

    // The figures.
    double y = 580;
    // There are at most four figures, in, out, turn and the comparison without m2, so the lines
    // stand at 580, 600, 620 and 640 in a picture 660 high. A fifth would need a taller one.
    for (const std::string& f : figures) {
        svg.text({24, y}, f, 14);
        y += 20;
    }
    return svg.finish();
}

std::string energy_svg(const ScenarioStart& start, int frames) {
    const Scenario& scenario = start.scenario;
    const std::vector<BodyState> states = states_of(start, frames);
    std::vector<Energy> energy;
    for (const BodyState& b : states) energy.push_back(m3_energy(b));
    // Empty when m2 has no mass, since the run drawn is then already the one without m2. The code
    // below tests for this to leave out the second curve, its sentence and its entry in the key.
    const std::vector<double> alone =
        scenario.m2_mass > 0.0 ? totals_without_m2(scenario, states.front(), states.size()) : std::vector<double>{};
    const Encounter e = find_encounter(scenario, states);
    const int last = static_cast<int>(states.size()) - 1;

    // Starting both at 0 keeps the line of energy 0 in the picture, whatever the sign of the
    // energies.
    double low = 0.0, high = 0.0;
    for (const Energy& en : energy) {
        low = std::min({low, en.kinetic, en.potential, en.total});
        high = std::max({high, en.kinetic, en.potential, en.total});
    }
    // The step comes from the bare range, then both ends move outwards to whole steps. Energies
    // from -23 to 12 span 35, which gives a step of 5 and an axis from -25 to 15.
    const double step = tick_step(high - low, 10);
    low = std::floor(low / step) * step;
    high = std::ceil(high / step) * step;

    const double left = 110, right = 930, top = 90, bottom = 520;
    // The width stands for a full run and not for the frames at hand, so a run cut short ends
    // partway and drawings of different runs line up. Half of a full run is at 110 + 820 / 2 =
    // 520.
    const auto x_of = [&](double frame) { return left + (right - left) * frame / frames_per_run; };
    // low falls on the bottom edge, 520, and high on the top edge, 90; a value halfway between
    // them is at 305.
    const auto y_of = [&](double value) { return bottom - (bottom - top) * (value - low) / (high - low); };

    const auto total_at = [&](int frame) { return two(energy[static_cast<std::size_t>(frame)].total); };
    std::string description =
        say(Words::drawing_energy_description,
            {{"scenario", scenario_words(scenario)},
             {"kinetic", two(energy.front().kinetic)},
             {"potential", two(energy.front().potential)},
             {"total", two(energy.front().total)}});
    // The frames at the two ends are not counted as within reach: with ends at frames 100 and 140,
    // the sentence gives 101 to 139 as within, and the totals at 100 and 140.
    if (e.past()) {
        description += " " + say(Words::drawing_energy_within,
                                 {{"from", std::to_string(e.in.frame + 1)},
                                  {"to", std::to_string(e.out.frame - 1)},
                                  {"in", std::to_string(e.in.frame)},
                                  {"in_total", total_at(e.in.frame)},
                                  {"out", std::to_string(e.out.frame)},
                                  {"out_total", total_at(e.out.frame)}});
    } else if (e.in.taken) {
        description += " " + say(Words::drawing_energy_within_to_end, {{"from", std::to_string(e.in.frame + 1)},
                                                                       {"in", std::to_string(e.in.frame)},
                                                                       {"in_total", total_at(e.in.frame)}});
    }
    // Both wordings get the same list of values. back() may not be called on an empty vector, so
    // without a second run an empty text is handed over in its place.
    description += " " + say(alone.empty() ? Words::drawing_energy_end : Words::drawing_energy_end_without_m2,
                             {{"frame", std::to_string(last)},
                              {"kinetic", two(energy.back().kinetic)},
                              {"potential", two(energy.back().potential)},
                              {"total", two(energy.back().total)},
                              {"alone", alone.empty() ? std::string() : two(alone.back())}});

    Svg svg(960, 600, say(Words::drawing_energy_title), description);
    svg.text({24, 36}, say(Words::drawing_energy_heading), 22, " font-weight=\"bold\"");
    svg.text({24, 62}, say(Words::drawing_energy_subheading, {{"scenario", scenario_words(scenario)}}), 15);

    // The grey band comes before the grid and the curves, so that they are painted over it. It
    // reaches from end to end of the encounter, or to the last frame while m3 is still within
    // reach.
    if (e.in.taken) {
        const double from = x_of(e.in.frame), to = x_of(e.past() ? e.out.frame : last);
        svg.rect(from, top, to - from, bottom - top, "#eeeeee");
        svg.text({(from + to) / 2, top + 16}, say(Words::drawing_energy_reach), 13, " text-anchor=\"middle\"");
    }
    // The axes, their ticks and the line of energy 0, where m3 just escapes.
    for (double v = low; v <= high + step / 2; v += step) {
        // The loop's extra half step keeps the topmost tick even where repeated adding has carried
        // v slightly past high.
        svg.line({left - 5, y_of(v)}, {right, y_of(v)}, v == 0.0 ? "#000000" : "#dddddd", v == 0.0 ? 1.5 : 1);
        svg.text({left - 10, y_of(v) + 4}, fixed(v, step < 1.0 ? 2 : 0), 13, " text-anchor=\"end\"");
    }
    for (int f = 0; f <= frames_per_run; f += 100) {
        svg.line({x_of(f), bottom}, {x_of(f), bottom + 5}, "#000000", 1);
        svg.text({x_of(f), bottom + 22}, std::to_string(f), 13, " text-anchor=\"middle\"");
    }
    svg.line({left, top}, {left, bottom}, "#000000", 1.5);
    svg.line({left, bottom}, {right, bottom}, "#000000", 1.5);
    svg.text({(left + right) / 2, bottom + 48},
             say(Words::drawing_energy_frames, {{"time", general_text(base_time_step, 6)}}), 15,
             " text-anchor=\"middle\"");
    // Turned about its own anchor point, (28, 305), so that the words stay beside the middle of
    // the axis and read upwards. If the text moves, the centre of the rotation has to move with
    // it.
    svg.text({28, (top + bottom) / 2}, say(Words::drawing_energy_axis), 15,
             " text-anchor=\"middle\" transform=\"rotate(-90 28 " + two((top + bottom) / 2) + ")\"");

    // value is a function from a frame's index to a figure, so the three curves place their points
    // in the same way.
    const auto curve = [&](auto value) {
        std::vector<Point> points;
        for (std::size_t f = 0; f < energy.size(); ++f) points.push_back({x_of(f), y_of(value(f))});
        return points;
    };
    svg.polyline(curve([&](std::size_t f) { return energy[f].kinetic; }), kinetic_colour, 2,
                 " id=\"kinetic\"");
    svg.polyline(curve([&](std::size_t f) { return energy[f].potential; }), potential_colour, 2,
                 " id=\"potential\"");
    // Last of the three and the thickest, so that it stays in view where the others cross it.
    svg.polyline(curve([&](std::size_t f) { return energy[f].total; }), "#000000", 3, " id=\"total\"");
    svg.text({x_of(last) - 4, y_of(energy.back().total) - 8},
             say(Words::drawing_energy_total_at_end, {{"total", two(energy.back().total)}}), 13,
             " text-anchor=\"end\"");
    if (!alone.empty()) {
        std::vector<Point> points;
        // This run may be over at another frame than the one drawn, so the curve and its label go
        // by its own size and not by last.
        for (std::size_t f = 0; f < alone.size(); ++f) points.push_back({x_of(f), y_of(alone[f])});
        svg.polyline(points, without_colour, 2, " id=\"total-without-m2\"" + dashed);
        // The other total's label always stands above its curve. This one goes above only when its
        // curve ends higher, and below otherwise, which keeps the two apart when the ends are
        // close.
        const bool above = alone.back() > energy.back().total;
        svg.text({x_of(static_cast<double>(alone.size() - 1)) - 4, y_of(alone.back()) + (above ? -8 : 18)},
                 say(Words::drawing_energy_without_at_end, {{"total", two(alone.back())}}), 13, " text-anchor=\"end\" fill=\"" + without_colour + "\"");
    }

    // The key.
    const struct {
        Word name;
        // A reference, also for the plain "#000000" below: the temporary string made from it lives
        // as long as key, because the braces bind it directly. Copying an entry to something that
        // outlives key would leave its reference dangling.
        const std::string& colour;
        bool shown;
        bool dash;
    } key[] = {{Words::drawing_energy_kinetic, kinetic_colour, true, false},
               {Words::drawing_energy_potential, potential_colour, true, false},
               {Words::drawing_energy_total, "#000000", true, false},
               {Words::drawing_energy_total_without_m2, without_colour, !alone.empty(), true}};
    double x = left;
    for (const auto& k : key) {
        // x moves on only for entries shown, so one left out leaves no gap.
        if (!k.shown) continue;
        const std::string name = say(k.name);
        svg.line({x, 78}, {x + 30, 78}, k.colour, 3, k.dash ? dashed : "");
        svg.text({x + 36, 83}, name, 14);
        // The width of the words is guessed at 8 pixels a byte: a name of 7 bytes moves the next
        // entry 60 + 56 = 116 pixels to the right.
        x += 60 + 8.0 * static_cast<double>(name.size());
    }
    return svg.finish();
}

} // namespace slingshot
