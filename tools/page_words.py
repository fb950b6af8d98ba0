#!/usr/bin/env python3
"""Puts the page's words in, in one language: each {{name}} in the page's
shell or script becomes that word of src/words (escaped for a script where
it stands in quotes, else for HTML), {{language}} the language's code, and
{{page_help}} the help as the page shows it.

The help is the README's, the program's own (help_text --check holds the
README to it). In another language it is that language's help: the
figures are read from the README's English by the English words' patterns
and put into the language's.

usage: page_words.py LANGUAGE README.md IN OUT WORDS...

LANGUAGE is the code of one of WORDS (en for en.words)."""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_words  # noqa: E402

BEGIN = "<!-- The help, as the page shows it (build/help_text --update writes it). -->\n"
END = "<!-- The end of the help. -->\n"
MARKER = re.compile(r"\{\{([a-z_][a-z0-9_.]*)\}\}")


def tables(paths):
    return {os.path.basename(p).rsplit(".", 1)[0]: dict(make_words.read_words(p)) for p in paths}


def readme_help(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < 0:
        raise make_words.Bad("%s: the help's markers are missing" % path)
    return text[start + len(BEGIN):end]


def pattern_of(text):
    """A regular expression that reads a word's figures back from its text."""
    parts = re.split(r"(\{[a-z][a-z0-9_]*\})", text.replace("{{", "\0").replace("}}", "\1"))
    out = ""
    for part in parts:
        if re.fullmatch(r"\{[a-z][a-z0-9_]*\}", part):
            name = part[1:-1]
            out += "(?P=%s)" % name if "(?P<%s>" % name in out else "(?P<%s>.+?)" % name
        else:
            out += re.escape(part.replace("\0", "{").replace("\1", "}"))
    return re.compile(out + r"\Z")


def filled(text, figures):
    def put(m):
        return figures.get(m.group(1), m.group(0))
    return re.sub(r"\{([a-z][a-z0-9_]*)\}", put, text).replace("{{", "{").replace("}}", "}")


def help_in(language, english, words, readme):
    """The README's help in the language's words."""
    if language == "en":
        return readme
    help_words = [n for n in english if n.startswith("help.")]
    out = []
    for line in readme.split("\n"):
        prefix = "#### " if line.startswith("#### ") else "- " if line.startswith("- ") else ""
        body = line[len(prefix):]
        if not prefix:
            out.append(line)
            continue
        for name in help_words:
            m = pattern_of(english[name]).match(body)
            if m:
                out.append(prefix + filled(words[name], m.groupdict()))
                break
        else:
            raise make_words.Bad("the README's help line %r is no help word's" % body)
    return "\n".join(out)


def for_script(text, quote):
    out = ""
    for i, c in enumerate(text):
        if c == "\\" or c == quote:
            out += "\\" + c
        elif c == "\n":
            out += "\\n"
        elif ord(c) < 0x20 or ord(c) > 0x7E or (c == "<" and text[i + 1:i + 2] in ("/", "!")):
            out += "\\u%04x" % ord(c)
        else:
            out += c
    return out


def for_html(text):
    out = ""
    for c in text:
        if c in "&<>\"":
            out += {"&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;"}[c]
        elif ord(c) > 0x7E:
            out += "&#%d;" % ord(c)
        else:
            out += c
    return out


def main(argv):
    if len(argv) < 6:
        print(__doc__, file=sys.stderr)
        return 2
    language, readme, source, target, paths = argv[1], argv[2], argv[3], argv[4], argv[5:]
    all_words = tables(paths)
    if language not in all_words:
        raise make_words.Bad("no table of words for %s" % language)
    words, english = all_words[language], all_words["en"]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    help_text = help_in(language, english, words, readme_help(readme)) if "{{page_help}}" in text else ""

    def put(m):
        name = m.group(1)
        if name == "language":
            word = language
        elif name == "page_help":
            word = help_text
        elif name in words:
            word = words[name]
        else:
            raise make_words.Bad("%s: {{%s}} is no word" % (source, name))
        quote = text[m.start() - 1] if m.start() > 0 else ""
        return for_script(word, quote) if quote in ("'", '"') else for_html(word)

    with open(target, "w", encoding="utf-8") as f:
        f.write(MARKER.sub(put, text))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except make_words.Bad as e:
        print("page_words.py: %s" % e, file=sys.stderr)
        sys.exit(1)
