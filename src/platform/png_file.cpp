/*
 * Expands the screen's colour numbers through the palette into an RGB buffer in memory, then has
 * libpng write that buffer to the file, with every failure reported through one helper.
 */
#include "platform/png_file.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/font.hpp"

namespace slingshot {

bool write_png(const Screen& screen, const std::string& path, bool show_cursor, std::string* error) {
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    std::vector<unsigned char> rgb(static_cast<std::size_t>(screen_width) * screen_height * 3);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            int c = screen.pixel(x, y);
            // Cursor positions count from 1 but cell numbers from 0, hence the - 1; the bar fills
            // the cell's pixel rows from 14 down.
            if (show_cursor && screen.cursor_visible() && x / glyph_width == screen.cursor_column() - 1 &&
                y / glyph_height == screen.cursor_row() - 1 && y % glyph_height >= 14) {
                c = screen.text_color();
            }
            unsigned char* p = &rgb[static_cast<std::size_t>((y * screen_width + x) * 3)];
            p[0] = palette[static_cast<std::size_t>(c)].r;
            p[1] = palette[static_cast<std::size_t>(c)].g;
            p[2] = palette[static_cast<std::size_t>(c)].b;
        }
    }

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return fail(path + ": " + std::strerror(errno));
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = screen_width;
    image.height = screen_height;
    image.format = PNG_FORMAT_RGB;
    // The stride of 0 means rows packed without padding, as rgb holds them.
    const bool ok = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
    // Closed even after a failed write, so the handle is not leaked; buffered bytes may reach the
    // disk only now, so this result counts too.
    const bool closed = std::fclose(file) == 0;
    if (!ok) return fail(path + ": " + image.message);
    if (!closed) return fail(path + ": " + std::strerror(errno));
    return true;
}

} // namespace slingshot
