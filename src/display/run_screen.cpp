#include "display/run_screen.hpp"

#include <string>

namespace slingshot {

// Every coordinate is worked out in double and handed to the screen in
// single precision.

PixelPoint main_view_point(double x, double y) {
    return {static_cast<float>(x * main_view_scale + main_view_x_offset),
            static_cast<float>(main_view_y_origin - y * main_view_scale)};
}

PixelPoint magnified_point(double x, double y) {
    return {static_cast<float>((x + -magnified_x_origin) * magnified_scale),
            static_cast<float>((magnified_y_origin - y) * magnified_scale)};
}

PixelPoint marker_point() {
    return {static_cast<float>(m1_x * main_view_scale + main_view_x_offset),
            static_cast<float>(marker_y_origin - m1_y * main_view_scale)};
}

GraphRows graph_rows(const FrameObservables& f, const Scenario& s) {
    return {static_cast<float>(305.0 - (f.speed2 - s.v2_start) * 8.0),
            static_cast<float>(305.0 - (f.speed3 - s.v3_start) * 8.0),
            static_cast<float>(305.0 - 2.0 * f.d23),
            static_cast<float>(290.0 - (f.radial3 / f.escape3) * 200.0),
            90.0f};
}

void draw_run_header(Console& console, const RunOptions& options) {
    // Drawn in the colour the dialog left, white.
    std::string header = "Sling shot ";
    header += options.speed_down ? "Speed Down" : "Speed Up";
    header += "   ";
    header += options.large_scale ? "Large Scale" : "Small Scale ";
    header += std::string(12, ' ');
    header += "Mass m3 =";
    console.locate(1, 1);
    console.print_text(header);
    console.print_number_line(options.heavy_m3 ? heavy_m3_mass : 0.0);
}

void draw_run_labels(Console& console) {
    struct Label {
        int row, column, color;
        const char* text;
    };
    static constexpr Label labels[] = {
        {7, 1, 12, "v3 as f of escape velocity"},
        {19, 1, 15, "v2 of m2"},
        {17, 63, 13, "distance m2,m3"},
        {24, 1, 14, "v3 of m3"},
        {28, 46, 6, "m1"},
        {14, 56, 15, "m2"},
        {10, 47, 14, "m3"},
    };
    for (const Label& l : labels) {
        console.locate(l.row, l.column);
        console.set_text_color(l.color);
        console.print_line(l.text);
    }
    const PixelPoint m1 = marker_point();
    console.draw_circle(m1.x, m1.y, 2.0f, 6);
}

void draw_frame(Console& console, const FrameObservables& frame, const BodyState& b, const Scenario& scenario) {
    console.set_text_color(15);
    console.locate(1, 75);
    console.print_number_line(frame.frame);

    const PixelPoint m2 = main_view_point(b.x2, b.y2);
    const PixelPoint m3 = main_view_point(b.x3, b.y3);
    console.plot_point(m2.x, m2.y, 15);
    console.plot_point(m3.x, m3.y, 14);

    const PixelPoint z2 = magnified_point(b.x2, b.y2);
    const PixelPoint z3 = magnified_point(b.x3, b.y3);
    console.plot_point(z2.x, z2.y, 15);
    console.plot_point(z3.x, z3.y, 14);

    const auto x = static_cast<float>(frame.frame);
    const GraphRows g = graph_rows(frame, scenario);
    console.plot_point(x, g.speed2, 15);
    console.plot_point(x, g.speed3, 14);
    console.plot_point(x, g.distance, 13);
    console.plot_point(x, g.escape_fraction, 12);
    console.plot_point(x, g.reference, 12);
}

} // namespace slingshot
