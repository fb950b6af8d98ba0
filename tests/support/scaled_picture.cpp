// scaled_picture SCREEN.png WIDTH HEIGHT fit|whole OUT.png: what a window
// of that size shows of the screen in SCREEN.png (as slingshot-render
// writes it, cursor drawn in), drawn by the program's own scaler; for the
// tests that compare the real window and the page with it. Prints where
// the picture is in it: x, y, width and height.

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/png_file.hpp"
#include "view/window_drawing.hpp"

namespace {

using namespace slingshot;

int fail(const std::string& why) {
    std::fprintf(stderr, "scaled_picture: %s\n", why.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) return fail("usage: scaled_picture SCREEN.png WIDTH HEIGHT fit|whole OUT.png");
    std::vector<unsigned char> rgb;
    std::string error;
    if (!read_png_rgb(argv[1], rgb, &error)) return fail(error);
    // The saved screen, pixel by pixel; its cursor is in its pixels.
    Screen screen;
    for (std::size_t i = 0; i < static_cast<std::size_t>(screen_width) * screen_height; ++i) {
        int found = -1;
        for (int c = 0; c < 16 && found < 0; ++c) {
            const Rgb& p = palette[static_cast<std::size_t>(c)];
            if (rgb[3 * i] == p.r && rgb[3 * i + 1] == p.g && rgb[3 * i + 2] == p.b) found = c;
        }
        if (found < 0) return fail(std::string(argv[1]) + " has a colour outside the palette");
        screen.plot_point(static_cast<float>(i % screen_width), static_cast<float>(i / screen_width), found);
    }
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const std::string rule = argv[4];
    if (width <= 0 || height <= 0 || (rule != "fit" && rule != "whole")) return fail("a wrong size or rule");

    WindowDrawing drawing(width, height, rule == "whole" ? ScaleRule::whole : ScaleRule::fit);
    // Little-endian words whose bytes are red, green, blue and alpha.
    const PixelFormat32 rgba{0, 8, 16, 0xFF000000u};
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const WindowLayout& l = drawing.layout();
    const Surface32 window{pixels.data(), width, width, height};
    drawing.draw_changes(screen, ChangedArea({0, 0, screen_width, screen_height}), true, rgba, window);

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, argv[5], 0, pixels.data(), 0, nullptr)) {
        return fail(std::string("cannot write ") + argv[5] + ": " + image.message);
    }
    std::printf("%d %d %d %d\n", l.picture.x, l.picture.y, l.picture.width, l.picture.height);
    return 0;
}
