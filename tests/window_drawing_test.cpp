// What a window shows: the picture's place at every window size, the
// scaled picture itself against what it must be at whole and in-between
// scales, and what a window that is sent only the rectangles draw_changes
// returns ends up showing at every wait of a whole cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "view/window_drawing.hpp"

namespace slingshot {
namespace {

std::string size_name(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

bool inside(const PixelRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.right() && y < r.bottom(); }

TEST(WindowLayout, LargestPictureCentredInTheWindow) {
    struct Case {
        int width, height;
        ScaleRule rule;
        PixelRect picture;
    };
    const ScaleRule fit = ScaleRule::fit, whole = ScaleRule::whole;
    for (const Case& c : {
             Case{640, 480, fit, {0, 0, 640, 480}},
             Case{1366, 768, fit, {171, 0, 1024, 768}},
             Case{1024, 768, fit, {0, 0, 1024, 768}},
             Case{1920, 1080, fit, {240, 0, 1440, 1080}},
             Case{1170, 2532, fit, {0, 827, 1170, 877}}, // a phone held upright
             Case{1300, 1000, fit, {0, 12, 1300, 975}},
             Case{320, 240, fit, {0, 0, 320, 240}},
             Case{1, 1, fit, {}}, // too small for a picture
             Case{1366, 768, whole, {363, 144, 640, 480}},
             Case{1300, 1000, whole, {10, 20, 1280, 960}},
             Case{2560, 1440, whole, {320, 0, 1920, 1440}},
             // Smaller than the screen: as large as fits, whole or not.
             Case{600, 400, whole, {33, 0, 533, 400}},
         }) {
        const WindowLayout l = layout_in(c.width, c.height, c.rule);
        const std::string what = size_name(c.width, c.height) + (c.rule == whole ? " whole" : " fit");
        EXPECT_EQ(l.width, c.width) << what;
        EXPECT_EQ(l.height, c.height) << what;
        EXPECT_EQ(l.picture, c.picture) << what << ": " << l.picture.x << ", " << l.picture.y << ", "
                                        << l.picture.width << " x " << l.picture.height;
    }
}

constexpr PixelFormat32 xrgb{16, 8, 0, 0xFF000000u};

Rgb rgb_of(std::uint32_t p) {
    return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
}

// A screen with text in several colours on black, a patch of single pixels
// of every colour and the text cursor: edges of every kind, on every side.
Screen fixture_screen() {
    Screen s;
    s.locate(2, 3);
    for (int c = 1; c < 16; ++c) {
        s.set_text_color(c);
        s.print_text("Ag");
    }
    for (int y = 100; y < 116; ++y) {
        for (int x = 300; x < 316; ++x) s.plot_point(static_cast<float>(x), static_cast<float>(y), (x * 7 + y * 3) % 16);
    }
    s.plot_point(639.0f, 479.0f, color::white); // the last pixel, at the picture's edge
    s.set_text_color(color::yellow);
    s.locate(30, 80);
    s.show_cursor(true);
    return s;
}

struct Drawn {
    WindowLayout layout;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(layout.width) + static_cast<std::size_t>(x)];
    }
};

Drawn draw_whole(const Screen& screen, int width, int height, ScaleRule rule) {
    WindowDrawing drawing(width, height, rule);
    Drawn d{drawing.layout(), std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height, 0xDEADBEEFu)};
    drawing.draw_changes(screen, ChangedArea({0, 0, screen_width, screen_height}), true, xrgb, {d.pixels.data(), width, width, height});
    return d;
}

// At every scale, whole or not: black outside the picture; each window
// pixel a blend of the screen pixels its square covers, weighted by area
// (to within rounding), so never blurred beyond them; exactly a screen
// pixel's colour wherever the square lies inside it; and at whole scales
// exactly the plain enlargement.
TEST(Scaler, EveryPixelIsTheAreaWeightedBlendOfTheScreenPixelsUnderIt) {
    const Screen screen = fixture_screen();
    const Pixels shown = screen.shown_pixels();
    struct Case {
        int width, height;
        bool whole_scale;
    };
    for (const Case& c : {Case{640, 480, true}, Case{1024, 768, false}, Case{1280, 960, true},
                          Case{1440, 1080, false}, Case{1920, 1440, true}, Case{2880, 2160, false},
                          Case{900, 1600, false}, // tall: scale 1.40625, black above and below
                          Case{2000, 700, false}, // wide: black left and right
                          Case{320, 240, false}, Case{500, 375, false}}) {
        const std::string what = size_name(c.width, c.height);
        const Drawn d = draw_whole(screen, c.width, c.height, ScaleRule::fit);
        const PixelRect p = d.layout.picture;
        const double sx = p.width / 640.0, sy = p.height / 480.0;
        int failures = 0;
        for (int y = 0; y < c.height && failures < 5; ++y) {
            for (int x = 0; x < c.width && failures < 5; ++x) {
                const std::uint32_t got = d.at(x, y);
                const auto fail = [&](const std::string& why) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << std::hex << got << ": "
                                  << why;
                    ++failures;
                };
                if (!inside(p, x, y)) {
                    if (got != xrgb.pack(0, 0, 0)) fail("outside the picture, want black");
                    continue;
                }
                // The pixel's square in screen pixels.
                const double x0 = (x - p.x) / sx, x1 = (x - p.x + 1) / sx, y0 = (y - p.y) / sy,
                             y1 = (y - p.y + 1) / sy;
                double r = 0, g = 0, b = 0;
                for (int j = static_cast<int>(y0); j < screen_height && j < y1; ++j) {
                    for (int i = static_cast<int>(x0); i < screen_width && i < x1; ++i) {
                        const double area = (std::min<double>(i + 1, x1) - std::max<double>(i, x0)) *
                                            (std::min<double>(j + 1, y1) - std::max<double>(j, y0));
                        const Rgb& colour = palette[shown[static_cast<std::size_t>(j * screen_width + i)]];
                        r += area * colour.r;
                        g += area * colour.g;
                        b += area * colour.b;
                    }
                }
                const double area = (x1 - x0) * (y1 - y0);
                const Rgb got_rgb = rgb_of(got);
                if (std::abs(got_rgb.r - r / area) > 0.5001 || std::abs(got_rgb.g - g / area) > 0.5001 ||
                    std::abs(got_rgb.b - b / area) > 0.5001) {
                    fail("want the blend " + std::to_string(r / area) + ", " + std::to_string(g / area) + ", " +
                         std::to_string(b / area));
                }
                const int i0 = static_cast<int>(x0), j0 = static_cast<int>(y0);
                const bool inside_one = std::floor(x1 - 1e-9) == i0 && std::floor(y1 - 1e-9) == j0;
                if (inside_one &&
                    got != xrgb.pack(palette[shown[static_cast<std::size_t>(j0 * screen_width + i0)]].r,
                                     palette[shown[static_cast<std::size_t>(j0 * screen_width + i0)]].g,
                                     palette[shown[static_cast<std::size_t>(j0 * screen_width + i0)]].b)) {
                    fail("inside one screen pixel, want its exact colour");
                }
                if (c.whole_scale && !inside_one) fail("at a whole scale every pixel lies inside one screen pixel");
            }
        }
        // Centred: the borders on opposite sides differ by a pixel at most.
        EXPECT_LE(std::abs(c.width - p.right() - p.x), 1) << what;
        EXPECT_LE(std::abs(c.height - p.bottom() - p.y), 1) << what;
    }
}

TEST(Scaler, WholeScaleRuleGivesThePlainEnlargement) {
    const Screen screen = fixture_screen();
    for (const auto& [w, h, scale] : {std::tuple{1366, 768, 1}, std::tuple{1920, 1080, 2}, std::tuple{2000, 1500, 3}}) {
        const Drawn d = draw_whole(screen, w, h, ScaleRule::whole);
        ASSERT_EQ(d.layout.picture.width, 640 * scale) << size_name(w, h);
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const PixelRect& p = d.layout.picture;
                const Rgb want = inside(p, x, y)
                                     ? palette[screen.shown_pixel((x - p.x) / scale, (y - p.y) / scale)]
                                     : Rgb{0, 0, 0};
                wrong += d.at(x, y) != xrgb.pack(want.r, want.g, want.b);
            }
        }
        EXPECT_EQ(wrong, 0) << size_name(w, h);
    }
}

// A window kept in memory: its own pixels, and what the display shows, which
// gets only the rectangles a show sends.
class WindowModel : public Host {
public:
    WindowModel(int width, int height, ScaleRule rule, std::vector<std::string> keys)
        : drawing_(width, height, rule), rule_(rule), pixels_(static_cast<std::size_t>(width) * height),
          shown_(static_cast<std::size_t>(width) * height, 0xDEADBEEFu), keys_(keys.begin(), keys.end()) {}

    void pump(KeyQueue&) override {}
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override {
        const WindowLayout& l = drawing_.layout();
        const Surface32 surface{pixels_.data(), l.width, l.width, l.height};
        const WindowRects sent = drawing_.draw_changes(screen, screen.take_changes(), first_, xrgb, surface);
        first_ = false;
        for (const PixelRect& r : sent.rects()) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= l.width && r.bottom() <= l.height);
            for (int y = r.y; y < r.bottom(); ++y) {
                for (int x = r.x; x < r.right(); ++x) at(shown_, x, y) = at(pixels_, x, y);
            }
        }
        // Every key wait (the dialog's cursor moving) and every 25th frame.
        ++waits_;
        if (what == WaitFor::key || waits_ % 25 == 0) check_against(screen);
        if (what == WaitFor::key) {
            if (keys_.empty()) throw ProgramEnded{EndReason::script_ended};
            keys.push(keys_.front());
            keys_.pop_front();
        }
    }
    std::uint64_t clock_ticks() override { return 0; }

    int checks = 0;

private:
    std::uint32_t& at(std::vector<std::uint32_t>& v, int x, int y) {
        return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(drawing_.layout().width) +
                 static_cast<std::size_t>(x)];
    }
    // What the display shows must be the whole picture drawn afresh.
    void check_against(const Screen& screen) {
        ++checks;
        const WindowLayout& l = drawing_.layout();
        const Drawn want = draw_whole(screen, l.width, l.height, rule_);
        for (int y = 0; y < l.height; ++y) {
            for (int x = 0; x < l.width; ++x) {
                if (at(shown_, x, y) != want.at(x, y)) {
                    ADD_FAILURE() << "window " << size_name(l.width, l.height) << ", wait " << waits_ << ": pixel ("
                                  << x << ", " << y << ") shows " << std::hex << at(shown_, x, y) << ", want "
                                  << want.at(x, y);
                    return;
                }
            }
        }
    }

    WindowDrawing drawing_;
    ScaleRule rule_;
    std::vector<std::uint32_t> pixels_, shown_;
    std::deque<std::string> keys_;
    bool first_ = true;
    int waits_ = 0;
};

TEST(WindowDrawing, WhatIsSentAddsUpToTheWholePictureAtEveryWait) {
    // A typed answer taken back, the four questions (speed up, small, fast,
    // m3 mass 0), the start key, a whole fast run with its report, and the
    // questions again after a key at the end wait.
    const std::vector<std::string> keys = {"y", "\b", "\r", "\r", "n", "\r", "\r", " ", "q"};
    for (const auto& [w, h, rule] :
         {std::tuple{640, 480, ScaleRule::fit}, std::tuple{1024, 768, ScaleRule::fit},
          std::tuple{1920, 1080, ScaleRule::fit}, std::tuple{700, 500, ScaleRule::fit},
          std::tuple{320, 240, ScaleRule::fit}, std::tuple{1300, 1000, ScaleRule::whole}}) {
        WindowModel window(w, h, rule, keys);
        Console console(window);
        try {
            console.finish(main_cycle(console));
        } catch (const ProgramEnded&) {
        }
        EXPECT_GT(window.checks, 30) << size_name(w, h);
    }
}

} // namespace
} // namespace slingshot
