#!/usr/bin/env python3
"""What tools/make_words.py makes of tables of words: English's with another
language beside it, and each way another language's table can be wrong.

usage: word_tables_test.py MAKE_WORDS.py en.words"""

import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "support")]
from harness import expect, run_cases  # noqa: E402

MAKE, ENGLISH = sys.argv[1], sys.argv[2]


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


CASES = [(f.__name__.replace("_", " "), f) for f in (a_second_language_is_taken, what_is_refused,
                                                    the_programs_table_is_taken)]

if __name__ == "__main__":
    sys.exit(run_cases(CASES, lambda name, f: f(), 1))
