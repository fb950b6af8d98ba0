/*
 * Holds the language chosen for the whole program and builds texts in it. Choosing sets one index
 * shared by all later look-ups, so a language has to be chosen before the words meant to be in it
 * are read. Filling in a word walks its text once, copying it and putting figures in at their
 * named places.
 */
#include "words/words.hpp"

#include <cstdlib>

#include "core/decimal_text.hpp"

namespace slingshot {

// The languages, made from src/words/*.words: English first.
extern const int language_count;
extern const char* const language_codes[];

namespace {

int chosen = 0; // English until another is chosen

} // namespace

std::string_view word_text(Word word) { return word.texts[chosen]; }

std::string say(Word word, std::initializer_list<Figure> figures) {
    const std::string_view text = word_text(word);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A doubled brace stands for one brace: "{{m2}}" comes out as "{m2}", with no figure
        // looked up.
        if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '{') {
            const std::size_t end = text.find('}', i);
            if (end != std::string_view::npos) {
                const std::string_view name = text.substr(i + 1, end - i - 1);
                const Figure* given = nullptr;
                for (const Figure& f : figures) {
                    // The search runs on, so of two figures with one name the last is used.
                    if (f.name == name) given = &f;
                }
                if (given) {
                    out += given->text;
                    // The loop's own step then passes the closing brace. The figure's text is not
                    // read again, so braces in it stay.
                    i = end;
                    continue;
                }
            }
        }
        out += c;
    }
    return out;
}

std::string_view choose_language(std::string_view locale) {
    chosen = 0;
    if (locale.size() >= 2) {
        for (int l = 0; l < language_count; ++l) {
            const std::string_view code = language_codes[l];
            // What follows the code must end it: "de" fits "de_DE.UTF-8" and "de", but not "den".
            if (locale.substr(0, code.size()) == code &&
                (locale.size() == code.size() || locale[code.size()] == '_' || locale[code.size()] == '-' ||
                 locale[code.size()] == '.' || locale[code.size()] == '@')) {
                chosen = l;
            }
        }
    }
    return language_codes[chosen];
}

std::string_view choose_language_from_environment() {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string_view first = value;
        // LANGUAGE is a list, the first the most wanted.
        first = first.substr(0, first.find(':'));
        if (!first.empty()) return choose_language(first);
    }
    return choose_language("");
}

std::string two_decimals(double value) { return fixed_text(value, 2); }

} // namespace slingshot
