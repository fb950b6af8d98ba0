#pragma once
// Keys as the program sees them: a character key is its character (UTF-8),
// a key without a character is two characters, NUL and a code.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace slingshot {

inline constexpr char key_backspace = 8;
inline constexpr char key_tab = 9;
inline constexpr char key_enter = 13;
inline constexpr char key_escape = 27;

// True when key is the one-character key c.
constexpr bool is_key(std::string_view key, char c) { return key.size() == 1 && key[0] == c; }

// Codes of keys without a character, as the PC keyboard numbered them.
namespace key_code {
inline constexpr unsigned char f1 = 59; // F2 to F10 follow
inline constexpr unsigned char f11 = 133;
inline constexpr unsigned char f12 = 134;
inline constexpr unsigned char home = 71;
inline constexpr unsigned char up = 72;
inline constexpr unsigned char page_up = 73;
inline constexpr unsigned char left = 75;
inline constexpr unsigned char right = 77;
inline constexpr unsigned char end = 79;
inline constexpr unsigned char down = 80;
inline constexpr unsigned char page_down = 81;
inline constexpr unsigned char insert = 82;
inline constexpr unsigned char del = 83;
inline constexpr unsigned char other = 255;
} // namespace key_code

inline std::string extended_key(unsigned char code) { return std::string{'\0', static_cast<char>(code)}; }

// Whether a key event is a new press or the keyboard repeating a held key.
enum class Press { first, repeat };

// Keys pressed and not yet taken, oldest first, with three rules that keep
// the program under the hand of the person at the keyboard:
// - ESC is never dropped and is taken before any key that waits ahead of
//   it, so that it ends the program at once whatever was typed before.
// - A held key's repeats are kept only while nothing else waits, so a run
//   stepped by a held S stops within a frame of the key's release.
// - Like the PC's keyboard buffer it holds at most 15 keys and drops those
//   pressed while it is full. Keys typed ahead during a run are taken one a
//   frame, so this also bounds how far they can carry it.
class KeyQueue {
public:
    static constexpr std::size_t capacity = 15;

    // False when the key was not kept: empty, a repeat behind other keys,
    // or the buffer full.
    bool push(std::string key, Press press = Press::first) {
        if (key.empty()) return false;
        if (is_key(key, key_escape)) {
            escape_ = true;
            return true;
        }
        if (press == Press::repeat && !keys_.empty()) return false;
        if (keys_.size() >= capacity) return false;
        keys_.push_back({std::move(key), press});
        return true;
    }
    // The oldest key, or an empty string when none waits; press, when given,
    // is set to how that key came (ESC counts as a new press).
    std::string pop(Press* press = nullptr) {
        if (press) *press = Press::first;
        if (escape_) {
            escape_ = false;
            return std::string(1, key_escape);
        }
        if (keys_.empty()) return {};
        Waiting waiting = std::move(keys_.front());
        keys_.pop_front();
        if (press) *press = waiting.press;
        return std::move(waiting.key);
    }
    bool empty() const { return !escape_ && keys_.empty(); }
    std::size_t size() const { return keys_.size() + (escape_ ? 1 : 0); }

private:
    struct Waiting {
        std::string key;
        Press press;
    };
    std::deque<Waiting> keys_;
    bool escape_ = false;
};

} // namespace slingshot
