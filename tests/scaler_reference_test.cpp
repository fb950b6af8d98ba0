// The scaler against the one it replaced (kept in support/reference_scaler),
// byte for byte: the same picture at every scale, whole and in between, in
// tall and wide windows and below the screen's own size, for whole redraws
// and for the changes of real frames, the text cursor included.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "app/frame_control.hpp"
#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "support/reference_scaler.hpp"
#include "view/scaler.hpp"

namespace slingshot {
namespace {

struct Frame {
    Screen screen;       // as it was to be shown
    ChangedArea changes; // what the frame changed
};

// A host that keeps every fifth frame of a run, with what it changed.
class FrameKeeper : public Host {
public:
    void pump(KeyQueue&) override {}
    void wait(Screen& screen, KeyQueue&, WaitFor what) override {
        ChangedArea changes = screen.take_changes();
        if (what == WaitFor::refresh && ++count_ % 5 == 0) frames.push_back({screen, changes});
    }
    std::uint64_t clock_ticks() override { return 0; }
    std::vector<Frame> frames;

private:
    int count_ = 0;
};

const std::vector<Frame>& run_frames() {
    static const std::vector<Frame> frames = [] {
        FrameKeeper host;
        Console console(host);
        RunOptions options;
        options.slow_update = false;
        FrameControl control;
        CycleProgress progress;
        console.finish(run(console, control, options, progress));
        return host.frames;
    }();
    return frames;
}

// A screen with the text cursor showing at the given cell, in the colour given.
Screen with_cursor(const Screen& from, int row, int column, int colour) {
    Screen s = from;
    s.set_text_color(colour);
    s.locate(row, column);
    s.show_cursor(true);
    return s;
}

struct Size {
    const char* what;
    int width, height; // the picture's
};

constexpr PixelFormat32 xrgb{16, 8, 0, 0};
constexpr PixelFormat32 page_rgba{0, 8, 16, 0xFF000000u};

// Both scalers draw into pictures set in a larger surface (so that a pitch
// other than the width is used), filled alike beforehand.
struct Pictures {
    Pictures(int width, int height)
        : pitch(width + 3), want(static_cast<std::size_t>(pitch) * (height + 2), 0x5A5A5A5Au), got(want),
          width(width), height(height) {}
    Surface32 of(std::vector<std::uint32_t>& pixels) { return {pixels.data() + pitch + 1, pitch, width, height}; }
    // The first pixel that differs, or an empty string.
    std::string difference() const {
        for (std::size_t i = 0; i < want.size(); ++i) {
            if (want[i] != got[i]) {
                const long long y = static_cast<long long>(i) / pitch - 1, x = static_cast<long long>(i) % pitch - 1;
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        }
        return {};
    }
    int pitch;
    std::vector<std::uint32_t> want, got;
    int width, height;
};

TEST(ScalerAgainstReference, EveryPixelAlikeAtEverySize) {
    const std::vector<Frame>& frames = run_frames();
    ASSERT_GT(frames.size(), 40u);
    // The screens drawn whole: a few from the run, one with the cursor on
    // its last text row and one with it in the middle of the screen.
    std::vector<Screen> screens{frames[0].screen, frames[frames.size() / 2].screen, frames.back().screen};
    screens.push_back(with_cursor(frames.back().screen, 30, 80, 14));
    screens.push_back(with_cursor(frames[frames.size() / 2].screen, 15, 1, 9));
    const PixelRect whole_screen{0, 0, screen_width, screen_height};
    for (const Size& size : {Size{"scale 1", 640, 480}, Size{"scale 1.6", 1024, 768}, Size{"scale 2", 1280, 960},
                             Size{"scale 2.25", 1440, 1080}, Size{"scale 3", 1920, 1440},
                             Size{"scale 4.5", 2880, 2160}, Size{"a tall window", 900, 675},
                             Size{"a wide window", 933, 700}, Size{"1366 x 768", 1024, 768},
                             Size{"scale 1.0015", 641, 481}, Size{"below the screen, 500 x 375", 500, 375},
                             Size{"half", 320, 240}, Size{"small", 123, 92}, Size{"tiny", 7, 5}}) {
        SCOPED_TRACE(size.what);
        Scaler scaler(size.width, size.height);
        reference::ReferenceScaler reference(size.width, size.height);
        ASSERT_EQ(scaler.width(), reference.width());
        ASSERT_EQ(scaler.height(), reference.height());
        Pictures p(size.width, size.height);
        for (const PixelFormat32& format : {xrgb, page_rgba}) {
            for (std::size_t s = 0; s < screens.size(); ++s) {
                const PixelRect all = scaler.picture_rect(whole_screen);
                ASSERT_EQ(all, reference.picture_rect(whole_screen));
                scaler.draw(screens[s], all, format, p.of(p.got));
                reference.draw(screens[s], all, format, p.of(p.want));
                ASSERT_EQ(p.difference(), "") << "whole screen " << s;
                // Parts of it on their own: wide ones off the picture's
                // corner, ones at its edges, one a screen column wide, and
                // the rows of the cursors' bars, and narrow tall ones a few
                // screen columns wide, as a line's.
                for (const PixelRect& r : {PixelRect{3, 5, 211, 40}, PixelRect{600, 440, 40, 40},
                                           PixelRect{0, 17, 640, 3}, PixelRect{319, 0, 1, 480},
                                           PixelRect{90, 470, 550, 10}, PixelRect{4, 230, 60, 20},
                                           PixelRect{101, 200, 2, 90}, PixelRect{250, 7, 3, 60},
                                           PixelRect{517, 300, 5, 41}}) {
                    const PixelRect pr = scaler.picture_rect(r);
                    scaler.draw(screens[s], pr, format, p.of(p.got));
                    reference.draw(screens[s], pr, format, p.of(p.want));
                    ASSERT_EQ(p.difference(), "") << "screen " << s << " in " << r.x << ", " << r.y;
                }
            }
            // Each frame's changes, one rectangle at a time, as a window draws
            // them; then the same rectangles with the cursor showing.
            for (std::size_t f = 0; f < frames.size(); ++f) {
                const Screen cursor = with_cursor(frames[f].screen, 1 + static_cast<int>(f % 30),
                                                  1 + static_cast<int>(f * 7 % 80), static_cast<int>(f % 16));
                for (const Screen* screen : {&frames[f].screen, &cursor}) {
                    for (const PixelRect& r : frames[f].changes.rects()) {
                        const PixelRect pr = scaler.picture_rect(r);
                        ASSERT_EQ(pr, reference.picture_rect(r));
                        scaler.draw(*screen, pr, format, p.of(p.got));
                        reference.draw(*screen, pr, format, p.of(p.want));
                    }
                    const Screen::CursorBar b = screen->cursor_bar();
                    const PixelRect bar = scaler.picture_rect({b.x - 3, b.y - 1, b.width + 5, b.height + 3});
                    scaler.draw(*screen, bar, format, p.of(p.got));
                    reference.draw(*screen, bar, format, p.of(p.want));
                }
                ASSERT_EQ(p.difference(), "") << "frame " << f;
            }
        }
    }
}

// Points and lines, a few picture pixels across, drawn one at a time on a
// screen of random colours, so that every pixel that straddles screen pixels
// blends different ones: at random places (so at every phase of the scale
// across and down), at the picture's four edges, and over, beside and
// between the cursor's rows; and rectangles two text cells wide.
TEST(ScalerAgainstReference, NarrowRectanglesAlike) {
    std::mt19937 random(1987);
    Screen noise, other;
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            noise.plot_point(static_cast<float>(x), static_cast<float>(y), static_cast<int>(random() % 16));
            other.plot_point(static_cast<float>(x), static_cast<float>(y), static_cast<int>(random() % 16));
        }
    }
    // Cursors in the middle, at the bottom right corner and at the top.
    const std::vector<Screen> screens{noise, with_cursor(noise, 12, 40, 14), with_cursor(noise, 30, 80, 0),
                                      with_cursor(noise, 1, 1, 9)};
    for (const Size& size : {Size{"scale 1", 640, 480}, Size{"scale 1.6", 1024, 768}, Size{"scale 2", 1280, 960},
                             Size{"scale 2.25", 1440, 1080}, Size{"scale 3", 1920, 1440},
                             Size{"a tall window", 900, 675}, Size{"a wide window", 933, 700},
                             Size{"scale 1.0015", 641, 481}, Size{"below the screen, 500 x 375", 500, 375}}) {
        SCOPED_TRACE(size.what);
        Scaler scaler(size.width, size.height);
        reference::ReferenceScaler reference(size.width, size.height);
        Pictures p(size.width, size.height);
        for (const PixelFormat32& format : {xrgb, page_rgba}) {
            for (std::size_t s = 0; s < screens.size(); ++s) {
                const auto draw = [&](const PixelRect& r) {
                    scaler.draw(screens[s], r, format, p.of(p.got));
                    reference.draw(screens[s], r, format, p.of(p.want));
                };
                // A few hundred at a time, far apart: a wrong pixel of one is
                // seldom drawn over by another.
                for (int batch = 0; batch < 4; ++batch) {
                    for (int i = 0; i < 150; ++i) {
                        const int w = 1 + static_cast<int>(random() % 5);
                        const int h = 1 + static_cast<int>(random() % (i % 3 == 0 ? 60 : 4));
                        draw({static_cast<int>(random() % static_cast<unsigned>(size.width - w + 1)),
                              static_cast<int>(random() % static_cast<unsigned>(size.height - h + 1)), w, h});
                    }
                    ASSERT_EQ(p.difference(), "") << "screen " << s << ", batch " << batch;
                }
                // Two text cells wide, on the cells and off them, each over
                // the picture of another screen, so that a column left
                // undrawn shows.
                for (const PixelRect& cells : {PixelRect{608, 0, 16, 16}, PixelRect{203, 130, 17, 21},
                                               PixelRect{0, 460, 20, 20}, PixelRect{622, 33, 18, 16},
                                               PixelRect{300, 200, 24, 3}}) {
                    const PixelRect r = scaler.picture_rect(cells);
                    reference.draw(other, r, format, p.of(p.got));
                    reference.draw(other, r, format, p.of(p.want));
                    draw(r);
                    ASSERT_EQ(p.difference(), "") << "screen " << s << ", cells at " << cells.x << ", " << cells.y;
                }
                const Screen::CursorBar b = screens[s].cursor_bar();
                const PixelRect bar = scaler.picture_rect({b.x, b.y, b.width, b.height});
                for (int w = 1; w <= 5; ++w) {
                    const int right = size.width - w, bottom = size.height - 3;
                    for (const PixelRect& r : {PixelRect{0, 0, w, 3}, PixelRect{right, 0, w, 3},
                                               PixelRect{0, bottom, w, 3}, PixelRect{right, bottom, w, 3},
                                               PixelRect{right, 0, w, size.height}, PixelRect{bar.x, bar.y - 3, w, 3},
                                               PixelRect{bar.x + 5, bar.bottom(), w, 3},
                                               PixelRect{bar.right() - w, bar.y - 2, w, bar.height + 4},
                                               PixelRect{bar.x + 2, bar.y, w, 1}, PixelRect{bar.x, bar.bottom() - 1, w, 2},
                                               PixelRect{bar.x + 7, bar.y + 1, w, 1}}) {
                        draw(r);
                        ASSERT_EQ(p.difference(), "") << "screen " << s << " at " << r.x << ", " << r.y << ", " << w
                                                      << " across";
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace slingshot
