#include "files/png_file.hpp"

#include <png.h>

#include <cstring>
#include <vector>

#include "files/output_file.hpp"

namespace slingshot {

std::vector<unsigned char> screen_rgb(const Screen& screen, bool show_cursor) {
    std::vector<unsigned char> rgb(static_cast<std::size_t>(screen_width) * screen_height * 3);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            const int c = show_cursor ? screen.shown_pixel(x, y) : screen.pixel(x, y);
            unsigned char* p = &rgb[static_cast<std::size_t>((y * screen_width + x) * 3)];
            p[0] = palette[static_cast<std::size_t>(c)].r;
            p[1] = palette[static_cast<std::size_t>(c)].g;
            p[2] = palette[static_cast<std::size_t>(c)].b;
        }
    }
    return rgb;
}

bool encode_png(const Screen& screen, bool show_cursor, std::vector<unsigned char>& bytes, std::string* error) {
    const std::vector<unsigned char> rgb = screen_rgb(screen, show_cursor);
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = screen_width;
    image.height = screen_height;
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0;
    if (ok) {
        bytes.resize(size);
        ok = png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
        bytes.resize(size);
    }
    if (!ok && error) *error = image.message;
    png_image_free(&image);
    return ok;
}

bool write_png(const Screen& screen, const std::string& path, bool show_cursor, std::string* error) {
    std::vector<unsigned char> bytes;
    if (!encode_png(screen, show_cursor, bytes, error)) {
        if (error) *error = path + ": " + *error;
        return false;
    }
    return replace_file(path, bytes, error);
}

} // namespace slingshot

namespace slingshot {

bool read_png_rgb(const std::string& path, std::vector<unsigned char>& rgb, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const auto fail = [&](const std::string& why) {
        png_image_free(&image);
        if (error) *error = path + ": " + why;
        return false;
    };
    if (!png_image_begin_read_from_file(&image, path.c_str())) return fail(image.message);
    if (image.width != screen_width || image.height != screen_height) {
        return fail("is " + std::to_string(image.width) + " x " + std::to_string(image.height) + ", not 640 x 480");
    }
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return fail(image.message);
    return true;
}

} // namespace slingshot
