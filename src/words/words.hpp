#pragma once
// Everything the program says around its screen, in one table a language:
// the run told in words, the help, both programs' --help and messages, the
// window's title, the table of runs' verdicts and the page's labels. Each
// word is a text with named places for its figures, so that a language
// puts them where its sentences need them. English is the table of
// src/words/en.words; another language is a file beside it, named by its
// code, and nothing else.

#include <initializer_list>
#include <string>
#include <string_view>

#include "words/words_table.hpp" // made from src/words/*.words: Word and the words, Words::name

namespace slingshot {

// A figure, or another word, put in where its name stands.
struct Figure {
    std::string_view name;
    std::string_view text;
};

// The word in the language chosen, its figures put in. A place whose
// figure is not given stays as it is written.
std::string say(Word word, std::initializer_list<Figure> figures = {});

// The text of the word as its table gives it, places and all.
std::string_view word_text(Word word);

// Chooses the language of a locale's name as the environment gives it
// ("de_DE.UTF-8", "de-AT", "C"): the one of its first two letters where
// there is a table of it, else English. Returns the code taken.
std::string_view choose_language(std::string_view locale);

// The language the environment asks for: LANGUAGE's first, LC_ALL,
// LC_MESSAGES or LANG, as gettext reads them. Returns the code taken.
std::string_view choose_language_from_environment();

// A figure as the report prints it: two decimals, no padding ("51.64").
std::string two_decimals(double value);

} // namespace slingshot
