#!/usr/bin/env python3
"""Writes the help, as the README carries it between its markers, as a
script for the page: var slingshotHelp = "...";. The README's copy is the
program's own help (help_text --check holds it to that), so the page shows
the same words without carrying the code that makes them.

usage: help_for_page.py README.md OUT.js"""

import json
import sys

BEGIN = "<!-- The help, as the page shows it (build/help_text --update writes it). -->\n"
END = "<!-- The end of the help. -->\n"


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding="utf-8") as f:
        text = f.read()
    start = text.find(BEGIN)
    end = text.find(END, start)
    if start < 0 or end < 0:
        print("help_for_page.py: %s: the help's markers are missing" % sys.argv[1], file=sys.stderr)
        return 1
    help_text = text[start + len(BEGIN):end]
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("var slingshotHelp = %s;\n" % json.dumps(help_text))
    return 0


if __name__ == "__main__":
    sys.exit(main())
