#include "core/console.hpp"

#include <vector>

#include "core/pc_clock.hpp"
#include "core/utf8.hpp"

namespace slingshot {
namespace {

// True when every code point of key is a character that can be typed into
// an answer (no control characters, no keys without a character).
bool is_typed_text(const std::string& key) {
    if (key.empty() || key[0] == '\0') return false;
    std::size_t pos = 0;
    while (pos < key.size()) {
        const char32_t cp = next_code_point(key, pos);
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return false;
    }
    return true;
}

} // namespace

Task<std::string> Console::input_line(std::string prompt) {
    screen_.print_text(prompt);
    screen_.show_cursor(true);
    std::string answer;
    // The bytes each cell of the answer shows, so that BackSpace takes back
    // what the cell showed even where bytes typed apart make one character.
    std::vector<std::size_t> cells;
    for (;;) {
        const std::string key = co_await next_key();
        if (is_key(key, key_escape)) {
            screen_.show_cursor(false);
            co_await end_program();
        } else if (is_key(key, key_enter)) {
            break;
        } else if (is_key(key, key_backspace)) {
            if (!cells.empty()) {
                answer.resize(answer.size() - cells.back());
                cells.pop_back();
                screen_.erase_back();
            }
        } else if (is_typed_text(key)) {
            std::size_t pos = 0;
            // The cursor stays on the row: the last cell is left for it.
            while (pos < key.size() && screen_.columns_left() > 1) {
                const std::size_t start = pos;
                next_code_point(key, pos);
                const std::string_view one(key.data() + start, pos - start);
                answer += one;
                cells.push_back(one.size());
                screen_.print_text(one);
            }
        }
    }
    screen_.show_cursor(false);
    screen_.new_line();
    co_return answer;
}

std::string Console::poll_key() {
    host_.pump(keys_);
    return keys_.pop();
}

Task<std::string> Console::next_key() {
    for (;;) {
        std::string key = poll_key();
        if (!key.empty()) co_return key;
        co_await idle(WaitFor::key);
    }
}

Task<std::string> Console::next_new_key() {
    for (;;) {
        host_.pump(keys_);
        Press press;
        std::string key = keys_.pop(&press);
        if (!key.empty() && press == Press::first) co_return key;
        co_await idle(WaitFor::key);
    }
}

float Console::clock_seconds() {
    // Counted within a day, as the PC's clock counts from midnight: a float
    // of up to 86,400 seconds tells ticks apart, one of a week no longer
    // does, and a program left running would then pace by two ticks a frame.
    const std::uint64_t ticks = host_.clock_ticks() % ticks_per_day;
    return static_cast<float>(static_cast<double>(ticks) * seconds_per_tick);
}

} // namespace slingshot
