// The window's drawing path without a window: what a window that is sent
// only the rectangles draw_changes returns ends up showing must be, at every
// wait of a whole cycle and at any window size, the screen scaled by whole
// numbers in black borders, the text cursor drawn in.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "app/main_cycle.hpp"
#include "core/console.hpp"
#include "view/window_drawing.hpp"

namespace slingshot {
namespace {

TEST(WindowLayout, LargestWholeScaleCentredInTheWindow) {
    struct Case {
        int width, height, scale, origin_x, origin_y;
    };
    for (const Case c : {Case{640, 480, 1, 0, 0}, Case{1280, 960, 2, 0, 0}, Case{1300, 1000, 2, 10, 20},
                         Case{1279, 1000, 1, 319, 260}, Case{1920, 1440, 3, 0, 0}, Case{2560, 1440, 3, 320, 0},
                         // Smaller than the screen: scale 1, centred, its edges cut off.
                         Case{600, 400, 1, -20, -40}}) {
        const WindowLayout l = layout_in(c.width, c.height);
        EXPECT_EQ(l.scale, c.scale) << c.width << "x" << c.height;
        EXPECT_EQ(l.origin_x, c.origin_x) << c.width << "x" << c.height;
        EXPECT_EQ(l.origin_y, c.origin_y) << c.width << "x" << c.height;
    }
}

const PixelLut lut = palette_lut(16, 8, 0, 0xFF000000u);

// A window kept in memory: its own pixels, and what the display shows, which
// gets only the rectangles a show sends.
class WindowModel : public Host {
public:
    WindowModel(int width, int height, std::vector<std::string> keys)
        : layout_(layout_in(width, height)), pixels_(static_cast<std::size_t>(width) * height),
          shown_(static_cast<std::size_t>(width) * height, 0xDEADBEEFu), keys_(keys.begin(), keys.end()) {}

    void pump(KeyQueue&) override {}
    void wait(Screen& screen, KeyQueue& keys, WaitFor what) override {
        const Surface32 surface{pixels_.data(), layout_.width, layout_.width, layout_.height};
        const WindowRects sent = draw_changes(screen, screen.take_changes(), first_, lut, surface, layout_);
        first_ = false;
        for (const PixelRect& r : sent.rects()) {
            ASSERT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= layout_.width && r.bottom() <= layout_.height);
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
        return v[static_cast<std::size_t>(y) * static_cast<std::size_t>(layout_.width) + static_cast<std::size_t>(x)];
    }
    // What the display shows must be what the screen looks like scaled.
    void check_against(const Screen& screen) {
        ++checks;
        for (int y = 0; y < layout_.height; ++y) {
            for (int x = 0; x < layout_.width; ++x) {
                const int sx = (x - layout_.origin_x) / layout_.scale, sy = (y - layout_.origin_y) / layout_.scale;
                const bool inside = x >= layout_.origin_x && y >= layout_.origin_y && sx < screen_width &&
                                    sy < screen_height;
                const std::uint32_t want = inside ? lut[screen.shown_pixel(sx, sy)] : lut[color::black];
                if (at(shown_, x, y) != want) {
                    ADD_FAILURE() << "window " << layout_.width << "x" << layout_.height << ", wait " << waits_
                                  << ": pixel (" << x << ", " << y << ") shows " << std::hex << at(shown_, x, y)
                                  << ", want " << want;
                    return;
                }
            }
        }
    }

    WindowLayout layout_;
    std::vector<std::uint32_t> pixels_, shown_;
    std::deque<std::string> keys_;
    bool first_ = true;
    int waits_ = 0;
};

TEST(WindowDrawing, WhatIsSentAddsUpToTheScaledScreenAtEveryWait) {
    // A typed answer taken back, the four questions (speed up, small, fast,
    // m3 mass 0), the start key, a whole fast run with its report, and the
    // questions again after a key at the end wait.
    const std::vector<std::string> keys = {"y", "\b", "\r", "\r", "n", "\r", "\r", " ", "q"};
    for (const auto& [w, h] : {std::pair{640, 480}, std::pair{1300, 1000}, std::pair{1920, 1440}, std::pair{700, 500},
                              std::pair{600, 400}}) {
        WindowModel window(w, h, keys);
        Console console(window);
        try {
            main_cycle(console);
        } catch (const ProgramEnded&) {
        }
        EXPECT_GT(window.checks, 30) << w << "x" << h;
    }
}

} // namespace
} // namespace slingshot
