/*
 * Turns a run's world positions, speeds and distances into pixel coordinates and draws them on the
 * screen. draw_run_start comes once, before the frames; draw_frame then adds to what is there
 * without clearing it. The point and row functions only calculate, and the draw functions pass
 * their results on. The text colour is state shared through the screen, so the order of the text
 * calls matters.
 */
#include "display/run_screen.hpp"

#include <string>

#include "display/number_format.hpp"

namespace slingshot {

// Every coordinate is worked out in double and handed to the screen in
// single precision.

PixelPoint main_view_point(double x, double y) {
    // World (200, 200) lands at about (370, 220): 760 - 390 across, 980 - 760 down.
    return {static_cast<float>(x * main_view_scale + main_view_x_offset),
            static_cast<float>(main_view_y_origin - y * main_view_scale)};
}

PixelPoint magnified_point(double x, double y) {
    // World (200, 200) lands at (320, 192): 10 * 32 across, 6 * 32 down.
    return {static_cast<float>((x + -magnified_x_origin) * magnified_scale),
            static_cast<float>((magnified_y_origin - y) * magnified_scale)};
}

PixelPoint marker_point() {
    return {static_cast<float>(m1_x * main_view_scale + main_view_x_offset),
            static_cast<float>(marker_y_origin - m1_y * main_view_scale)};
}

GraphRows graph_rows(const FrameObservables& f, const Scenario& s) {
    // Rows count downwards, so a gain in speed is subtracted: 5 units faster than at the start
    // gives row 305 - 40 = 265.
    return {static_cast<float>(graph_base_row - (f.speed2 - s.v2_start) * speed_graph_scale),
            static_cast<float>(graph_base_row - (f.speed3 - s.v3_start) * speed_graph_scale),
            static_cast<float>(graph_base_row - distance_graph_scale * f.d23),
            static_cast<float>(fraction_base_row - (f.radial3 / f.escape3) * fraction_graph_scale),
            escape_reference_row};
}

void draw_run_header(Screen& screen, const ScenarioChoice& choice) {
    // Drawn in the colour the dialog left, white.
    std::string header = "Sling shot ";
    header += choice.speed_down ? "Speed Down" : "Speed Up";
    header += "   ";
    header += choice.large_scale ? "Large Scale" : "Small Scale ";
    header += std::string(12, ' ');
    header += "Mass m3 =";
    screen.locate(1, 1);
    // The cursor stays after the "=", where the number's own leading blank separates the two.
    screen.print_text(header);
    print_number_line(screen, m3_mass_of(choice));
}

void draw_run_labels(Screen& screen) {
    for (const RunLabel& l : run_labels) {
        screen.locate(l.row, l.column);
        // The last label is yellow, and the text colour stays so until draw_frame sets white for
        // the counter.
        screen.set_text_color(l.color);
        screen.print_line(l.text);
    }
    const PixelPoint m1 = marker_point();
    screen.draw_circle(m1.x, m1.y, marker_radius, m1_color);
}

void draw_run_start(Screen& screen, const ScenarioChoice& choice) {
    screen.clear_screen();
    // The header must come before the labels, which change the text colour it is drawn in.
    draw_run_header(screen, choice);
    draw_run_labels(screen);
}

void draw_frame(Screen& screen, const FrameObservables& frame, const BodyState& b, const Scenario& scenario) {
    screen.set_text_color(color::white);
    // Six cells remain from column 75 to the edge, enough for a four-digit count between its two
    // blanks.
    screen.locate(1, 75);
    print_number_line(screen, frame.frame);

    const PixelPoint m2 = main_view_point(b.x2, b.y2);
    const PixelPoint m3 = main_view_point(b.x3, b.y3);
    screen.plot_point(m2.x, m2.y, m2_color);
    screen.plot_point(m3.x, m3.y, m3_color);

    // The same positions again, enlarged. Outside the magnified window they fall off the screen,
    // where plot_point draws nothing.
    const PixelPoint z2 = magnified_point(b.x2, b.y2);
    const PixelPoint z3 = magnified_point(b.x3, b.y3);
    screen.plot_point(z2.x, z2.y, m2_color);
    screen.plot_point(z3.x, z3.y, m3_color);

    const auto x = static_cast<float>(frame.frame);
    const GraphRows g = graph_rows(frame, scenario);
    screen.plot_point(x, g.speed2, m2_color);
    screen.plot_point(x, g.speed3, m3_color);
    screen.plot_point(x, g.distance, distance_color);
    screen.plot_point(x, g.escape_fraction, fraction_color);
    // One point a frame, so the reference line grows along with the curves.
    screen.plot_point(x, g.reference, fraction_color);
}

} // namespace slingshot
