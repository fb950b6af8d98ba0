#!/usr/bin/env python3
"""What tools/make_words.py makes of tables of words: English's with another
language beside it, and each way another language's table can be wrong;
and the page in another language (tools/page_words.py): every word of its
shell and script its own, and the help in its words.

usage: word_tables_test.py SOURCE_DIR"""

import os
import re
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "support")]
from harness import expect, run_cases  # noqa: E402

SOURCE = sys.argv[1]
MAKE = os.path.join(SOURCE, "tools", "make_words.py")
PAGE_WORDS = os.path.join(SOURCE, "tools", "page_words.py")
PSEUDO = os.path.join(SOURCE, "tests", "support", "pseudo_words.py")
ENGLISH = os.path.join(SOURCE, "src", "words", "en.words")
WEB = os.path.join(SOURCE, "src", "hosts", "web")


def made(tables):
    """Runs the tool on tables {code: text}; (status, stderr, the C++ made)."""
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for code, text in tables.items():
            paths.append(os.path.join(d, code + ".words"))
            with open(paths[-1], "w", encoding="utf-8") as f:
                f.write(text)
        hpp, cpp = os.path.join(d, "t.hpp"), os.path.join(d, "t.cpp")
        r = subprocess.run([sys.executable, MAKE, hpp, cpp, *paths], capture_output=True, text=True)
        text = open(cpp, encoding="utf-8").read() if r.returncode == 0 else ""
        return r.returncode, r.stderr, text


SMALL = "a.b = one {x}\nc =\n    two\n\n        lines\n"


def a_second_language_is_taken():
    status, err, cpp = made({"en": SMALL, "xx": "a.b = {x} eins\nc = zwei\n"})
    expect(status == 0, "refused: %s" % err)
    expect('language_codes[] = {"en", "xx"}' in cpp, "the languages: %s" % cpp)
    expect('"two\\n"\n    "\\n"\n    "    lines\\n"' in cpp, "a text of several lines, its blank line and indent: %s" % cpp)
    expect('"{x} eins"' in cpp, "the other language's word: %s" % cpp)


def what_is_refused():
    cases = [
        ("a word missing", {"en": SMALL, "xx": "a.b = eins {x}\n"}, "without c"),
        ("a word English has not", {"en": SMALL, "xx": "a.b = eins\nc = zwei\nd = drei\n"}, "not English's: d"),
        ("a figure English's has not", {"en": SMALL, "xx": "a.b = eins {y}\nc = zwei\n"}, "a.b has figures"),
        ("a word given twice", {"en": SMALL + "a.b = again\n"}, "a.b is given twice"),
        ("a line that is no word", {"en": SMALL + "just words\n"}, "not a word"),
        ("no English", {"xx": SMALL}, "no en.words"),
    ]
    for what, tables, said in cases:
        status, err, _ = made(tables)
        expect(status == 1 and said in err, "%s: status %d, said %r, want %r" % (what, status, err, said))


def the_programs_table_is_taken():
    status, err, _ = made({"en": open(ENGLISH, encoding="utf-8").read()})
    expect(status == 0, "src/words/en.words refused: %s" % err)


def the_page_in_another_language():
    with tempfile.TemporaryDirectory() as d:
        xx = os.path.join(d, "xx.words")
        subprocess.run([sys.executable, PSEUDO, ENGLISH, xx], check=True)
        for name in ("shell.html", "page.js", "runs.js", "sound.js", "start.js"):
            out = os.path.join(d, name)
            r = subprocess.run([sys.executable, PAGE_WORDS, "xx", os.path.join(SOURCE, "README.md"),
                                os.path.join(WEB, name), out, ENGLISH, xx], capture_output=True, text=True)
            expect(r.returncode == 0, "%s: %s" % (name, r.stderr))
            text = open(out, encoding="utf-8").read()
            left = re.findall(r"\{\{[a-z_.]+\}\}", text)
            expect(not left, "%s: words not put in: %s" % (name, left))
            if name.endswith(".js"):
                r = subprocess.run(["node", "--check", out], capture_output=True, text=True)
                expect(r.returncode == 0, "%s in another language is no script: %s" % (name, r.stderr))
        shell = open(os.path.join(d, "shell.html"), encoding="utf-8").read()
        expect('<html lang="xx">' in shell, "the page does not say its language")
        expect("<title>[Sling shot]</title>" in shell and ">[Save picture]</button>" in shell,
               "the shell's words are not the language's")
        runs = open(os.path.join(d, "runs.js"), encoding="utf-8").read()
        expect("#### [The four questions]\\n\\n- [Each answer is a line" in runs and
               '- ["Sling shot speed up ?" Enter' in runs and "{question}" not in runs and
               "0.35 apart" in runs and "(370, 425)" in runs,
               "the help is not the language's, its figures the README's")


CASES = [(f.__name__.replace("_", " "), f) for f in (a_second_language_is_taken, what_is_refused,
                                                    the_programs_table_is_taken, the_page_in_another_language)]

if __name__ == "__main__":
    sys.exit(run_cases(CASES, lambda name, f: f(), 1))
