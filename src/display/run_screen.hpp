#pragma once
// Everything drawn during a run: a header, seven labels and the m1 marker
// once, then each frame the counter, one new point of each track in the main
// and the magnified view, and one new point on each of the four graphs.
// Nothing is erased, so tracks and graphs build up frame by frame.

#include "physics/model.hpp"
#include "core/screen.hpp"

namespace slingshot {

// Main view: world units to pixels, y flipped. The scale is float(3.8).
inline constexpr double main_view_scale = 3.799999952316284;
inline constexpr double main_view_x_offset = -390.0;
inline constexpr double main_view_y_origin = 980.0;
// The m1 marker sits at (370, 425), not at m1's own place (370, 600), which
// is below the screen.
inline constexpr double marker_y_origin = 805.0;
inline constexpr float marker_radius = 2.0f;
// Magnified view: 32-fold, round the world window x 190..210, y 191..206.
inline constexpr double magnified_scale = 32.0;
inline constexpr double magnified_x_origin = 190.0;
inline constexpr double magnified_y_origin = 206.0;

// Graphs, one point a frame at x = the frame number. An unchanged speed
// lies on the base row; the escape-speed fraction lies on the reference row
// when it is 1.
inline constexpr double graph_base_row = 305.0;
inline constexpr double speed_graph_scale = 8.0;    // pixels per unit of speed
inline constexpr double distance_graph_scale = 2.0; // pixels per unit of distance
inline constexpr double fraction_base_row = 290.0;
inline constexpr double fraction_graph_scale = 200.0; // pixels per whole escape speed
inline constexpr float escape_reference_row = 90.0f;

// Colours: m2 and what belongs to it white, m3 yellow.
inline constexpr int m2_color = color::white;
inline constexpr int m3_color = color::yellow;
inline constexpr int distance_color = color::light_magenta;
inline constexpr int fraction_color = color::light_red;
inline constexpr int m1_color = color::brown;

// The labels drawn once at a run's start: row and column of the text grid
// (from 1), colour and text.
struct RunLabel {
    int row, column, color;
    const char* text;
};
inline constexpr RunLabel fraction_label{7, 1, fraction_color, "v3 as f of escape velocity"};
inline constexpr RunLabel speed2_label{19, 1, m2_color, "v2 of m2"};
inline constexpr RunLabel distance_label{17, 63, distance_color, "distance m2,m3"};
inline constexpr RunLabel speed3_label{24, 1, m3_color, "v3 of m3"};
inline constexpr RunLabel m1_label{28, 46, m1_color, "m1"};
inline constexpr RunLabel m2_label{14, 56, m2_color, "m2"};
inline constexpr RunLabel m3_label{10, 47, m3_color, "m3"};
inline constexpr RunLabel run_labels[] = {fraction_label, speed2_label, distance_label, speed3_label,
                                          m1_label,       m2_label,     m3_label};

struct PixelPoint {
    float x, y;
};

PixelPoint main_view_point(double x, double y);
PixelPoint magnified_point(double x, double y);
PixelPoint marker_point();

// Pixel rows of the four graphs and the escape-speed reference line.
struct GraphRows {
    float speed2, speed3, distance, escape_fraction, reference;
};
GraphRows graph_rows(const FrameObservables& frame, const Scenario& scenario);

void draw_run_header(Screen& screen, const ScenarioChoice& choice);
void draw_run_labels(Screen& screen);
// What a run draws before its first frame: the screen cleared, the header
// in the text colour as it stands, the labels and the marker.
void draw_run_start(Screen& screen, const ScenarioChoice& choice);
void draw_frame(Screen& screen, const FrameObservables& frame, const BodyState& state, const Scenario& scenario);

} // namespace slingshot
