/*
 * Sorts each key-down into one of three outcomes: dropped, pushed at once as a control character
 * or extended code, or left for the text event that should follow. Two members carry state from a
 * key-down to that text event: whether to swallow it, and whether it counts as a repeat. A text
 * event uses both up, so the calls must arrive in the order SDL reports the events.
 */
#include "hosts/sdl/sdl_keys.hpp"

#include <SDL.h>

#include "core/utf8.hpp"

namespace slingshot {
namespace {

bool is_modifier(SDL_Keycode sym) {
    switch (sym) {
    case SDLK_LSHIFT: case SDLK_RSHIFT: case SDLK_LCTRL: case SDLK_RCTRL:
    case SDLK_LALT: case SDLK_RALT: case SDLK_LGUI: case SDLK_RGUI: case SDLK_MODE:
    case SDLK_CAPSLOCK: case SDLK_NUMLOCKCLEAR: case SDLK_SCROLLLOCK:
        return true;
    default:
        return false;
    }
}

// Keys that arrive as text: their key-down carries nothing to count.
bool is_printable(SDL_Keycode sym) {
    // SDL sets the mask bit in keycodes built from a scancode, such as arrows and keypad keys.
    // Delete is 127, without that bit, so it is excluded by name.
    return sym >= 32 && sym != SDLK_DELETE && (sym & SDLK_SCANCODE_MASK) == 0;
}

bool is_keypad_character(SDL_Keycode sym) {
    // SDL numbers the keypad digits 1 to 9 and then 0, so this range covers all ten.
    return (sym >= SDLK_KP_1 && sym <= SDLK_KP_0) || sym == SDLK_KP_PERIOD;
}

// The PC's codes for Alt with a letter or digit.
unsigned char alt_code(SDL_Scancode sc) {
    static constexpr std::string_view rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    static constexpr unsigned char row_start[] = {16, 30, 44};
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
        const char letter = static_cast<char>('a' + (sc - SDL_SCANCODE_A));
        for (int r = 0; r < 3; ++r) {
            const auto at = rows[r].find(letter);
            // The scancode gives the key's position, whatever the layout: S is found in row 1 at
            // index 1, giving 30 + 1 = 31.
            if (at != std::string_view::npos) return static_cast<unsigned char>(row_start[r] + at);
        }
    }
    // The 0 key comes after 9 in SDL's scancodes, so 1 gives 120 and 0 gives 129.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return static_cast<unsigned char>(120 + (sc - SDL_SCANCODE_1));
    return key_code::other;
}

// Codes for the keys without a character; keypad keys with Num Lock off act
// as the navigation keys printed on them.
unsigned char extended_code(SDL_Keycode sym) {
    if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<unsigned char>(key_code::f1 + (sym - SDLK_F1));
    switch (sym) {
    case SDLK_F11: return key_code::f11;
    case SDLK_F12: return key_code::f12;
    case SDLK_HOME: case SDLK_KP_7: return key_code::home;
    case SDLK_UP: case SDLK_KP_8: return key_code::up;
    case SDLK_PAGEUP: case SDLK_KP_9: return key_code::page_up;
    case SDLK_LEFT: case SDLK_KP_4: return key_code::left;
    case SDLK_RIGHT: case SDLK_KP_6: return key_code::right;
    case SDLK_END: case SDLK_KP_1: return key_code::end;
    case SDLK_DOWN: case SDLK_KP_2: return key_code::down;
    case SDLK_PAGEDOWN: case SDLK_KP_3: return key_code::page_down;
    case SDLK_INSERT: case SDLK_KP_0: return key_code::insert;
    case SDLK_DELETE: case SDLK_KP_PERIOD: return key_code::del;
    default: return key_code::other;
    }
}

void on_key_down(const KeyDown& key, KeyQueue& keys, bool& skip_next_text) {
    const SDL_Keycode sym = key.keycode;
    const std::uint16_t mod = key.modifiers;
    const Press press = key.repeat ? Press::repeat : Press::first;
    const auto push = [&](std::string k) { keys.push(std::move(k), press); };
    // Cleared before any return, so an Alt key that brought no text cannot swallow the text of a
    // later key.
    skip_next_text = false;
    if (is_modifier(sym)) return;

    switch (sym) {
    case SDLK_RETURN: case SDLK_RETURN2: case SDLK_KP_ENTER: push(std::string(1, key_enter)); return;
    case SDLK_ESCAPE: push(std::string(1, key_escape)); return;
    case SDLK_BACKSPACE: push(std::string(1, key_backspace)); return;
    case SDLK_TAB: push(std::string(1, key_tab)); return;
    default: break;
    }

    // Must come before the next test, which would leave the key to a text event. With Num Lock on,
    // the key falls through to it.
    if (is_keypad_character(sym) && (mod & KMOD_NUM) == 0) {
        push(extended_key(extended_code(sym)));
        return;
    }
    if (is_printable(sym) || is_keypad_character(sym)) {
        if (mod & KMOD_CTRL) {
            // Ctrl+letter is the control character, as on the PC; no text
            // event follows it.
            if (sym >= SDLK_a && sym <= SDLK_z) {
                // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26.
                push(std::string(1, static_cast<char>(sym - SDLK_a + 1)));
            } else {
                push(extended_key(key_code::other));
            }
        } else if (mod & KMOD_LALT) {
            // Right Alt is left alone: on many layouts it is AltGr, whose
            // characters come as text.
            push(extended_key(alt_code(static_cast<SDL_Scancode>(key.scancode))));
            skip_next_text = true;
        }
        // Without Ctrl or left Alt nothing has been pushed: text_input() pushes the character.
        return;
    }
    push(extended_key(extended_code(sym)));
}

} // namespace

void KeyTranslator::key_down(const KeyDown& key, KeyQueue& keys) {
    on_key_down(key, keys, skip_next_text_);
    next_text_press_ = key.repeat ? Press::repeat : Press::first;
}

void KeyTranslator::text_input(std::string_view text, KeyQueue& keys) {
    const Press press = next_text_press_;
    // Reset even when the text is skipped, so text with no key-down before it counts as a first
    // press.
    next_text_press_ = Press::first;
    if (skip_next_text_) {
        skip_next_text_ = false;
        return;
    }
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        next_code_point(text, pos);
        // One key per code point, holding all its UTF-8 bytes: a two-byte "é" is one key. Every
        // key from the same event gets the same press.
        keys.push(std::string(text.substr(start, pos - start)), press);
    }
}

} // namespace slingshot
