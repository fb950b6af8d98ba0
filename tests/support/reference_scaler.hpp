#pragma once
// The window's scaler as it stood before its drawing was made faster: kept
// unchanged as the reference the faster one must match byte for byte.
// Only the class (ReferenceScaler) and its namespace differ from the code it
// copies; layout_in, the pixel format and the surface are the program's.

#include <cstdint>
#include <vector>

#include "core/changed_area.hpp"
#include "core/screen.hpp"
#include "view/scaler.hpp"

namespace slingshot::reference {

// The screen scaled to one picture size.
class ReferenceScaler {
public:
    ReferenceScaler(int picture_width, int picture_height);

    int width() const { return x_.size(); }
    int height() const { return y_.size(); }

    // The picture pixels that show any of the screen rectangle r: those it
    // covers, widened by the pixel each of its edges blends into.
    PixelRect picture_rect(const PixelRect& r) const;

    // Draws the picture pixels of r (inside the picture) into the picture
    // `to`, whose pixel (0, 0) is the picture's. The screen is read as a
    // window shows it (Screen::shown_row), cursor and all.
    void draw(const Screen& screen, const PixelRect& r, const PixelFormat32& format, const Surface32& to);

private:
    // Which screen pixels each picture pixel of one axis covers, and by
    // how much: in units where a screen pixel is `size()` long and a picture
    // pixel as long as the screen's side.
    struct Axis {
        Axis(int picture, int screen);
        int size() const { return static_cast<int>(first.size()); }
        std::vector<int> first;              // the first screen pixel covered
        std::vector<int> count;              // how many are covered
        std::vector<int> at;                 // where their weights start
        std::vector<std::uint16_t> weights; // summing to the screen's side
        int most = 1;                        // the largest count
    };
    // One screen row filtered across, a picture column each: the colour
    // number where the column covers one colour only (most of the picture),
    // otherwise `mixed` and the red, green and blue sums, each weighted to
    // a total of the screen's width.
    static constexpr std::uint8_t mixed = 0xFF;
    struct Across {
        int row = -1;
        std::vector<std::uint8_t> colour;
        std::vector<std::uint32_t> r, g, b;
    };
    const Across& across(const Screen& screen, int row, int from, int to);

    Axis x_, y_;
    std::vector<Across> rows_;     // a ring, by screen row
    std::vector<std::uint8_t> line_; // one screen row as shown
    std::vector<std::uint32_t> sum_r_, sum_g_, sum_b_;
};

} // namespace slingshot::reference
