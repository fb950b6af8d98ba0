#include <gtest/gtest.h>

#include <SDL_keycode.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "core/keys.hpp"
#include "hosts/sdl/sdl_keys.hpp"

namespace slingshot {
namespace {

std::string esc_key() { return std::string(1, key_escape); }

// The window's keyboard events as the translator is given them: key-downs
// and text; releases do not reach it.
using Event = std::variant<KeyDown, std::string>;

KeyDown key_down(SDL_Keycode sym, SDL_Scancode sc, std::uint16_t mod = KMOD_NONE, bool repeat = false) {
    return {sym, sc, mod, repeat};
}

std::string text(const char* utf8) { return utf8; }

void translate(KeyTranslator& t, const Event& e, KeyQueue& q) {
    if (const KeyDown* k = std::get_if<KeyDown>(&e)) {
        t.key_down(*k, q);
    } else {
        t.text_input(std::get<std::string>(e), q);
    }
}

std::vector<std::string> keys_of(const std::vector<Event>& events) {
    KeyTranslator t;
    KeyQueue q;
    for (const Event& e : events) translate(t, e, q);
    std::vector<std::string> keys;
    while (!q.empty()) keys.push_back(q.pop());
    return keys;
}

// What SDL 2.26 on X11 reports for one press of each kind of key, and the
// one key it must give.
TEST(KeyTranslator, OnePhysicalPressGivesExactlyOneKey) {
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::string key;
    };
    const Case cases[] = {
        {"letter", {key_down(SDLK_s, SDL_SCANCODE_S), text("s")}, "s"},
        {"shifted letter", {key_down(SDLK_s, SDL_SCANCODE_S, KMOD_LSHIFT), text("S")}, "S"},
        {"caps lock letter", {key_down(SDLK_n, SDL_SCANCODE_N, KMOD_CAPS), text("N")}, "N"},
        {"space", {key_down(SDLK_SPACE, SDL_SCANCODE_SPACE), text(" ")}, " "},
        {"digit", {key_down(SDLK_7, SDL_SCANCODE_7), text("7")}, "7"},
        {"keypad digit, num lock on", {key_down(SDLK_KP_5, SDL_SCANCODE_KP_5, KMOD_NUM), text("5")}, "5"},
        {"keypad digit, num lock off", {key_down(SDLK_KP_8, SDL_SCANCODE_KP_8)}, extended_key(key_code::up)},
        {"accented letter on the keymap", {key_down(0xE9, SDL_SCANCODE_2), text("\xc3\xa9")}, "\xc3\xa9"},
        {"character not on the keymap", {text("\xe2\x82\xac")}, "\xe2\x82\xac"},
        {"AltGr character", {key_down(SDLK_q, SDL_SCANCODE_Q, KMOD_RALT), text("@")}, "@"},
        {"return", {key_down(SDLK_RETURN, SDL_SCANCODE_RETURN)}, "\r"},
        {"keypad enter", {key_down(SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, KMOD_NUM)}, "\r"},
        {"escape", {key_down(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, "\x1b"},
        {"backspace", {key_down(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)}, "\b"},
        {"tab", {key_down(SDLK_TAB, SDL_SCANCODE_TAB)}, "\t"},
        {"delete", {key_down(SDLK_DELETE, SDL_SCANCODE_DELETE)}, extended_key(key_code::del)},
        {"F1", {key_down(SDLK_F1, SDL_SCANCODE_F1)}, extended_key(59)},
        {"F10", {key_down(SDLK_F10, SDL_SCANCODE_F10)}, extended_key(68)},
        {"F12", {key_down(SDLK_F12, SDL_SCANCODE_F12)}, extended_key(key_code::f12)},
        {"up arrow", {key_down(SDLK_UP, SDL_SCANCODE_UP)}, extended_key(key_code::up)},
        {"page down", {key_down(SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN)}, extended_key(key_code::page_down)},
        {"ctrl+c", {key_down(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL)}, std::string(1, '\x03')},
        {"ctrl+digit", {key_down(SDLK_1, SDL_SCANCODE_1, KMOD_RCTRL)}, extended_key(key_code::other)},
        {"alt+s", {key_down(SDLK_s, SDL_SCANCODE_S, KMOD_LALT), text("s")}, extended_key(31)},
        {"alt+q", {key_down(SDLK_q, SDL_SCANCODE_Q, KMOD_LALT), text("q")}, extended_key(16)},
        {"alt+1", {key_down(SDLK_1, SDL_SCANCODE_1, KMOD_LALT), text("1")}, extended_key(120)},
        {"media key", {key_down(SDLK_AUDIOMUTE, SDL_SCANCODE_AUDIOMUTE)}, extended_key(key_code::other)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys_of(c.events), std::vector<std::string>{c.key}) << c.what;
    }
}

TEST(KeyTranslator, ModifiersAloneGiveNoKey) {
    EXPECT_TRUE(keys_of({key_down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT), key_down(SDLK_LCTRL, SDL_SCANCODE_LCTRL),
                         key_down(SDLK_LALT, SDL_SCANCODE_LALT), key_down(SDLK_CAPSLOCK, SDL_SCANCODE_CAPSLOCK)})
                    .empty());
}

TEST(KeyTranslator, SequencesKeepOrderAndCountEveryPress) {
    // Alt+x, then a character that only arrives as text: the text after the
    // Alt press is skipped, the next one is not.
    EXPECT_EQ(keys_of({key_down(SDLK_x, SDL_SCANCODE_X, KMOD_LALT), text("x"), text("\xc3\xbc")}),
              (std::vector<std::string>{extended_key(45), "\xc3\xbc"}));
    // Return, then a text-only character: nothing is skipped.
    EXPECT_EQ(keys_of({key_down(SDLK_RETURN, SDL_SCANCODE_RETURN), text("\xc3\xbc")}),
              (std::vector<std::string>{"\r", "\xc3\xbc"}));
    // A held key's repeats are kept only while nothing waits: behind the
    // first press they are dropped, once it is taken the next one counts.
    EXPECT_EQ(keys_of({key_down(SDLK_s, SDL_SCANCODE_S), text("s"), key_down(SDLK_s, SDL_SCANCODE_S, 0, true), text("s"),
                       key_down(SDLK_s, SDL_SCANCODE_S, 0, true), text("s")}),
              (std::vector<std::string>{"s"}));
    EXPECT_EQ(keys_of({key_down(SDLK_RIGHT, SDL_SCANCODE_RIGHT), key_down(SDLK_RIGHT, SDL_SCANCODE_RIGHT, 0, true)}),
              (std::vector<std::string>{extended_key(key_code::right)}));
    {
        KeyTranslator t;
        KeyQueue q;
        std::vector<std::string> taken;
        for (bool repeat : {false, true, true}) {
            t.key_down(key_down(SDLK_s, SDL_SCANCODE_S, 0, repeat), q);
            t.text_input("s", q);
            taken.push_back(q.pop());
        }
        EXPECT_EQ(taken, (std::vector<std::string>{"s", "s", "s"}));
        // A distinct press behind a waiting key is kept.
        t.key_down(key_down(SDLK_a, SDL_SCANCODE_A), q);
        t.text_input("a", q);
        t.key_down(key_down(SDLK_a, SDL_SCANCODE_A), q);
        t.text_input("a", q);
        EXPECT_EQ(q.size(), 2u);
    }
    // A text event of several characters (an input method) gives one key each.
    EXPECT_EQ(keys_of({text("ab\xc3\xa9")}), (std::vector<std::string>{"a", "b", "\xc3\xa9"}));
}

TEST(KeyQueue, KeepsOrderAndDropsKeysOnceFull) {
    KeyQueue q;
    std::vector<bool> kept;
    for (std::size_t i = 0; i < KeyQueue::capacity + 50; ++i) kept.push_back(q.push(std::to_string(i)));
    EXPECT_EQ(q.size(), 15u);
    for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i], i < 15) << "key " << i;
    EXPECT_EQ(q.pop(), "0");
    EXPECT_EQ(q.pop(), "1");
    EXPECT_FALSE(q.push(""));
    EXPECT_EQ(q.size(), 13u);
    // Room again for two.
    EXPECT_TRUE(q.push("a"));
    EXPECT_TRUE(q.push("b"));
    EXPECT_FALSE(q.push("c"));
    for (int i = 2; i < 15; ++i) EXPECT_EQ(q.pop(), std::to_string(i));
    EXPECT_EQ(q.pop(), "a");
    EXPECT_EQ(q.pop(), "b");
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(q.pop(), "");
}

TEST(KeyQueue, EscapeIsNeverDroppedAndGoesFirst) {
    struct Case {
        const char* what;
        std::size_t waiting; // keys in the buffer before ESC
    };
    for (const Case& c : {Case{"empty", 0}, Case{"some waiting", 3}, Case{"full", 15}, Case{"overfull", 40}}) {
        SCOPED_TRACE(c.what);
        KeyQueue q;
        for (std::size_t i = 0; i < c.waiting; ++i) q.push(std::to_string(i));
        EXPECT_TRUE(q.push(esc_key()));
        EXPECT_FALSE(q.empty());
        EXPECT_EQ(q.size(), std::min<std::size_t>(c.waiting, 15) + 1);
        EXPECT_EQ(q.pop(), esc_key());
        // The keys that waited are still there, in order.
        for (std::size_t i = 0; i < std::min<std::size_t>(c.waiting, 15); ++i) EXPECT_EQ(q.pop(), std::to_string(i));
        EXPECT_TRUE(q.empty());
    }
}

TEST(KeyQueue, RepeatsAreKeptOnlyWhileNothingWaits) {
    KeyQueue q;
    EXPECT_TRUE(q.push("S", Press::repeat));  // an empty buffer takes a repeat
    EXPECT_FALSE(q.push("S", Press::repeat)); // behind a waiting key it is dropped
    EXPECT_FALSE(q.push("x", Press::repeat));
    EXPECT_TRUE(q.push("S"));                 // a new press is kept
    EXPECT_EQ(q.size(), 2u);
    EXPECT_EQ(q.pop(), "S");
    EXPECT_FALSE(q.push("S", Press::repeat));
    EXPECT_EQ(q.pop(), "S");
    EXPECT_TRUE(q.push("S", Press::repeat));
    // ESC held down: repeats of it are kept like a first press.
    EXPECT_TRUE(q.push(esc_key(), Press::repeat));
    EXPECT_EQ(q.pop(), esc_key());
    EXPECT_EQ(q.pop(), "S");
    EXPECT_TRUE(q.empty());
}

} // namespace
} // namespace slingshot
