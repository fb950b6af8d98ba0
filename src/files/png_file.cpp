/*
 * Turns pixels into PNG bytes in memory and reads a PNG file back into pixels, both through
 * libpng's simplified png_image calls. The screen encoder only draws the screen as RGB and hands
 * it to the general one, so there is a single encoding path.
 */
#include "files/png_file.hpp"
#include "words/words.hpp"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace slingshot {

bool encode_png(const Screen& screen, bool show_cursor, std::vector<unsigned char>& bytes, std::string* error) {
    return encode_rgb_png(screen_width, screen_height, screen_rgb(screen, show_cursor), bytes, error);
}

bool encode_rgb_png(int width, int height, const std::vector<unsigned char>& rgb, std::vector<unsigned char>& bytes,
                    std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    // The first call measures, the second writes.
    png_alloc_size_t size = 0;
    // With no buffer libpng only stores the size needed. A row stride of 0 means rows packed
    // without padding, so rgb must hold width * height * 3 bytes.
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
        return fail(say(Words::files_wrong_size,
                        {{"width", std::to_string(image.width)}, {"height", std::to_string(image.height)}}));
    }
    // Set after the header is read, because that call fills in the file's own format;
    // PNG_IMAGE_SIZE depends on it too. The zero fill matters: with no background given,
    // transparent pixels are blended onto the buffer, here black.
    image.format = PNG_FORMAT_RGB;
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return fail(image.message);
    return true;
}

} // namespace slingshot
