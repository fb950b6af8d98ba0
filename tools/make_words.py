#!/usr/bin/env python3
"""Turns the program's tables of words (src/words/*.words, one a language,
named by its code) into C++: each word an object named as the word is
(narrate.step is Words::narrate_step) holding its text in every language. English (en.words) names every word;
another language must give each of them, with no figure English does not
have. A word's text:

    name = a text with {figure} in it
    name =
        a text of several lines, each begun with four blanks; a blank line
        is a line of the text, which ends in a newline

{{ and }} are braces. Lines that begin with # are comments.

usage: make_words.py OUT.hpp OUT.cpp WORDS..."""

import os
import re
import sys

NAME = re.compile(r"^([a-z][a-z0-9_]*(?:\.[a-z0-9_]+)*) =(?: (.*))?$")
FIGURE = re.compile(r"\{([a-z][a-z0-9_]*)\}")


class Bad(Exception):
    pass


def read_words(path):
    """The words of one file, in order: [(name, text)]."""
    words, names = [], set()
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        i += 1
        if not line.strip() or line.startswith("#"):
            continue
        m = NAME.match(line)
        if not m:
            raise Bad("%s:%d: not a word: %r" % (path, i, line))
        name, text = m.group(1), m.group(2)
        if name in names:
            raise Bad("%s:%d: %s is given twice" % (path, i, name))
        names.add(name)
        if text is None:
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
                block.append(lines[i][4:])
                i += 1
            while block and block[-1] == "":
                block.pop()
            if not block:
                raise Bad("%s:%d: %s has no text" % (path, i, name))
            text = "\n".join(block) + "\n"
        words.append((name, text))
    return words


def figures(text):
    return set(FIGURE.findall(text.replace("{{", "").replace("}}", "")))


def c_string(text):
    out = '"'
    for ch in text.encode("utf-8"):
        c = chr(ch)
        if c == '"' or c == "\\":
            out += "\\" + c
        elif c == "\n":
            out += '\\n"\n    "'
        elif 0x20 <= ch < 0x7F:
            out += c
        else:
            out += '\\%03o' % ch
    return out + '"'


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    out_hpp, out_cpp, paths = argv[1], argv[2], sorted(argv[3:])
    tables = {os.path.basename(p).rsplit(".", 1)[0]: read_words(p) for p in paths}
    if "en" not in tables:
        raise Bad("no en.words: English names every word")
    english = tables.pop("en")
    names = [n for n, _ in english]
    english_text = dict(english)
    languages = [("en", english_text)]
    for code, words in sorted(tables.items()):
        given = dict(words)
        missing = [n for n in names if n not in given]
        unknown = [n for n in given if n not in english_text]
        if missing or unknown:
            raise Bad("%s.words: %s%s" % (code, "without " + ", ".join(missing) if missing else "",
                                          ("; " if missing else "") + "not English's: " + ", ".join(unknown)
                                          if unknown else ""))
        for n in names:
            extra = figures(given[n]) - figures(english_text[n])
            if extra:
                raise Bad("%s.words: %s has figures English's has not: %s" % (code, n, ", ".join(sorted(extra))))
        languages.append((code, given))
    ids = [n.replace(".", "_") for n in names]
    with open(out_hpp, "w", encoding="utf-8") as f:
        f.write("// Made by tools/make_words.py from src/words/*.words.\n#pragma once\n\n"
                "namespace slingshot {\n\n"
                "// A word: its text in each language, English first. Each word's texts\n"
                "// are an object of their own, so that a program that never says a word\n"
                "// does not carry it (the page says few of them).\n"
                "struct Word {\n    const char* const* texts;\n};\n\n"
                "namespace word_texts {\n%s\n} // namespace word_texts\n\n"
                "namespace Words {\n%s\n} // namespace Words\n\n"
                "} // namespace slingshot\n"
                % ("\n".join("extern const char* const %s[];" % i for i in ids),
                   "\n".join("inline constexpr Word %s{word_texts::%s};" % (i, i) for i in ids)))
    with open(out_cpp, "w", encoding="utf-8") as f:
        f.write("// Made by tools/make_words.py from src/words/*.words.\n"
                "#include \"words/words_table.hpp\"\n\nnamespace slingshot {\n\n"
                "extern const int language_count;\n"
                "const int language_count = %d;\n"
                "extern const char* const language_codes[];\n"
                "const char* const language_codes[] = {%s};\n\n"
                "namespace word_texts {\n\n"
                % (len(languages), ", ".join('"%s"' % code for code, _ in languages)))
        for n, i in zip(names, ids):
            f.write("const char* const %s[] = {\n" % i)
            for code, words in languages:
                f.write("    %s,\n" % c_string(words[n]))
            f.write("};\n")
        f.write("\n} // namespace word_texts\n\n} // namespace slingshot\n")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except Bad as e:
        print("make_words.py: %s" % e, file=sys.stderr)
        sys.exit(1)
