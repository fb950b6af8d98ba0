#pragma once
// Keys as the program sees them: a character key is its character (UTF-8),
// a key without a character is two characters, NUL and a code.

#include <cstddef>
#include <deque>
#include <string>

namespace slingshot {

inline constexpr char key_backspace = 8;
inline constexpr char key_tab = 9;
inline constexpr char key_enter = 13;
inline constexpr char key_escape = 27;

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

// Keys pressed and not yet taken, oldest first. Like the PC's keyboard
// buffer it is bounded: keys pressed while it is full are dropped.
class KeyQueue {
public:
    static constexpr std::size_t capacity = 256;

    // False when the key was dropped (the buffer is full) or empty.
    bool push(std::string key) {
        if (key.empty() || keys_.size() >= capacity) return false;
        keys_.push_back(std::move(key));
        return true;
    }
    std::string pop() {
        if (keys_.empty()) return {};
        std::string key = std::move(keys_.front());
        keys_.pop_front();
        return key;
    }
    bool empty() const { return keys_.empty(); }
    std::size_t size() const { return keys_.size(); }
    void clear() { keys_.clear(); }

private:
    std::deque<std::string> keys_;
};

} // namespace slingshot
