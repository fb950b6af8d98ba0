#!/usr/bin/env python3
"""Writes a pseudo-language's table of words from English's, for the tests:
every text in brackets, its figures where they were, and one sentence with
its figures the other way round, as a language whose word order differs
would have it.

usage: pseudo_words.py en.words OUT.words"""

import sys


def main():
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = f.read().split("\n")
    out = []
    for line in lines:
        if line.startswith("    ") and line.strip():
            out.append("    [" + line[4:] + "]")
        elif " = " in line and not line.startswith("#"):
            name, text = line.split(" = ", 1)
            if name == "narrate.closest":
                text = "{distance} apart, closest in frame {frame}"
            out.append("%s = [%s]" % (name, text))
        else:
            out.append(line)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(out))


if __name__ == "__main__":
    main()
