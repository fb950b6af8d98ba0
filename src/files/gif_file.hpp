#pragma once
// An animated GIF of the screen, built in memory with giflib: the
// sixteen-colour palette as its one colour table, the first picture whole
// and each later one as the rectangle that changed, left in place under the
// next, so that the pictures build up as the screen did. It plays in a loop.

#include <cstdint>
#include <string>
#include <vector>

#include "core/screen.hpp"

struct GifFileType;

namespace slingshot {

class GifAnimation {
public:
    GifAnimation();
    ~GifAnimation();
    GifAnimation(const GifAnimation&) = delete;
    GifAnimation& operator=(const GifAnimation&) = delete;

    // Adds a picture of the screen (a colour number a pixel, row after row)
    // shown for delay_cs hundredths of a second. A picture equal to the one
    // before keeps that one on show for longer instead.
    void add(const Pixels& picture, int delay_cs);
    // The last picture added stays on show for hold_cs hundredths in all.
    void hold_last(int hold_cs);
    // The pictures the animation shows so far.
    int pictures() const { return pictures_; }

    // Ends the animation and hands over the file's bytes. False, with the
    // reason in *error, when giflib failed or no picture was added.
    bool finish(std::vector<unsigned char>& bytes, std::string* error = nullptr);

private:
    void encode(const Pixels& picture, int delay_cs);
    void check(int gif_status);

    GifFileType* gif_ = nullptr;
    std::vector<unsigned char> bytes_;
    Pixels pending_;       // the last picture added, not yet encoded
    int pending_delay_ = 0;
    Pixels shown_;         // what the encoded pictures add up to
    int pictures_ = 0;
    int error_ = 0;        // giflib's first error code
};

} // namespace slingshot
