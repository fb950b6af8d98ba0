#include "files/gif_file.hpp"
#include "words/words.hpp"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

namespace slingshot {
namespace {

// GIF keeps a picture's time on show in 16 bits.
constexpr int longest_delay_cs = 65535;

int append_bytes(GifFileType* gif, const GifByteType* data, int length) {
    auto* bytes = static_cast<std::vector<unsigned char>*>(gif->UserData);
    try {
        bytes->insert(bytes->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        return 0; // giflib reports a write error; nothing may unwind through it
    }
    return length;
}

struct ChangedPart {
    PixelRect rect;
    std::uint16_t new_colors = 0; // bit c set: some changed pixel is now colour c
};

ChangedPart changed_part(const Pixels& before, const Pixels& after) {
    int top = screen_height, bottom = 0, left = screen_width, right = 0;
    std::uint16_t colors = 0;
    for (int y = 0; y < screen_height; ++y) {
        const std::uint8_t* b = &before[static_cast<std::size_t>(y * screen_width)];
        const std::uint8_t* a = &after[static_cast<std::size_t>(y * screen_width)];
        if (std::memcmp(a, b, screen_width) == 0) continue;
        top = std::min(top, y);
        bottom = y + 1;
        for (int x = 0; x < screen_width; ++x) {
            if (a[x] == b[x]) continue;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            colors = static_cast<std::uint16_t>(colors | 1u << a[x]);
        }
    }
    if (bottom == 0) return {{0, 0, 1, 1}, 0}; // nothing changed: one pixel, as it was
    return {{left, top, right - left, bottom - top}, colors};
}

} // namespace

GifAnimation::GifAnimation() {
    int error = 0;
    gif_ = EGifOpen(&bytes_, append_bytes, &error);
    if (!gif_) {
        error_ = error;
        return;
    }
    EGifSetGifVersion(gif_, true); // the delays and transparency are GIF89a's

    std::array<GifColorType, palette.size()> colors{};
    for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = {palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
    if (!map) {
        error_ = E_GIF_ERR_NOT_ENOUGH_MEM;
        return;
    }
    check(EGifPutScreenDesc(gif_, screen_width, screen_height, 8, color::black, map));
    GifFreeMapObject(map); // giflib keeps a copy

    // Netscape's application extension: play in a loop for ever.
    static constexpr char application[] = "NETSCAPE2.0";
    static constexpr unsigned char loop_for_ever[] = {1, 0, 0};
    if (error_ == 0) check(EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE));
    if (error_ == 0) check(EGifPutExtensionBlock(gif_, 11, application));
    if (error_ == 0) check(EGifPutExtensionBlock(gif_, sizeof loop_for_ever, loop_for_ever));
    if (error_ == 0) check(EGifPutExtensionTrailer(gif_));
}

GifAnimation::~GifAnimation() {
    if (gif_) {
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
    }
}

void GifAnimation::check(int gif_status) {
    if (gif_status == GIF_ERROR && error_ == 0) error_ = gif_->Error != 0 ? gif_->Error : E_GIF_ERR_WRITE_FAILED;
}

void GifAnimation::add(const Pixels& picture, int delay_cs) {
    if (pictures_ > 0 && picture == pending_) {
        pending_delay_ = std::min(longest_delay_cs, pending_delay_ + delay_cs);
        return;
    }
    if (pictures_ > 0) encode(pending_, pending_delay_);
    pending_ = picture;
    pending_delay_ = std::clamp(delay_cs, 0, longest_delay_cs);
    ++pictures_;
}

void GifAnimation::hold_last(int hold_cs) {
    if (pictures_ > 0) pending_delay_ = std::clamp(hold_cs, 0, longest_delay_cs);
}

void GifAnimation::encode(const Pixels& picture, int delay_cs) {
    if (error_ != 0) return;
    ChangedPart part{{0, 0, screen_width, screen_height}, 0xFFFF};
    const bool first = shown_.empty();
    if (!first) part = changed_part(shown_, picture);

    // Within the rectangle, the pixels that did not change are written as
    // transparent, so that runs of them cost next to nothing; any colour no
    // changed pixel takes will do for it. Should a picture change pixels to
    // all sixteen colours at once, the rectangle is written as it stands.
    int transparent = NO_TRANSPARENT_COLOR;
    if (!first) {
        for (int c = 0; c < 16 && transparent == NO_TRANSPARENT_COLOR; ++c) {
            if (!(part.new_colors & 1u << c)) transparent = c;
        }
    }
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay_cs;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    const std::size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
    const PixelRect& r = part.rect;
    if (error_ == 0) check(EGifPutImageDesc(gif_, r.x, r.y, r.width, r.height, false, nullptr));

    std::vector<GifPixelType> line(static_cast<std::size_t>(r.width));
    for (int y = r.y; y < r.bottom() && error_ == 0; ++y) {
        for (int x = r.x; x < r.right(); ++x) {
            const std::size_t at = static_cast<std::size_t>(y * screen_width + x);
            const bool same = !first && picture[at] == shown_[at];
            line[static_cast<std::size_t>(x - r.x)] =
                same && transparent != NO_TRANSPARENT_COLOR ? static_cast<GifPixelType>(transparent) : picture[at];
        }
        check(EGifPutLine(gif_, line.data(), r.width));
    }
    shown_ = picture;
}

bool GifAnimation::finish(std::vector<unsigned char>& bytes, std::string* error) {
    if (pictures_ == 0 && error_ == 0) {
        if (error) *error = say(Words::files_no_animation);
        return false;
    }
    if (pictures_ > 0) encode(pending_, pending_delay_);
    pictures_ = 0;
    int close_error = 0;
    const bool closed = gif_ && EGifCloseFile(gif_, &close_error) == GIF_OK;
    gif_ = nullptr; // freed by giflib whether or not closing succeeded
    if (error_ == 0 && !closed) error_ = close_error ? close_error : E_GIF_ERR_CLOSE_FAILED;
    if (error_ != 0) {
        if (error) {
            const char* why = GifErrorString(error_);
            *error = why ? std::string(why) : say(Words::files_giflib_failed);
        }
        return false;
    }
    bytes = std::move(bytes_);
    return true;
}

} // namespace slingshot
