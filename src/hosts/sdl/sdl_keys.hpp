#pragma once
// Turns SDL's keyboard events into keys, one key per physical press.
//
// SDL reports a printable key as a key-down followed by a text event, keys
// like Return, ESC or the arrows as a key-down alone, Alt+letter as a
// key-down followed by a text event of the bare letter, and a character
// that is not on the keymap as a text event alone. So printable keys are
// taken from text events and all others from key-downs, and the text event
// that follows a key-down already counted is skipped. A text event is a
// repeat when the key-down before it was.

#include <cstdint>
#include <string_view>

#include "core/keys.hpp"

namespace slingshot {

// A key-down event's fields, in SDL's own codes: SDL_Keycode, SDL_Scancode
// and SDL_Keymod.
struct KeyDown {
    std::int32_t keycode;
    int scancode;
    std::uint16_t modifiers = 0;
    bool repeat = false;
};

class KeyTranslator {
public:
    void key_down(const KeyDown& key, KeyQueue& keys);
    // A text event's UTF-8 text.
    void text_input(std::string_view text, KeyQueue& keys);

private:
    bool skip_next_text_ = false;
    // Whether the text event that follows a key-down comes from a held key.
    Press next_text_press_ = Press::first;
};

} // namespace slingshot
