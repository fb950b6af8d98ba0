#!/usr/bin/env python3
"""The lesson's answer key against the render tool: every number in each
answer is one that the commands under it (HTML comments "check: ARGS",
slingshot-render's arguments with OUT for the file) write.

usage: teaching_test.py SLINGSHOT-RENDER [docs/teaching.md]"""

import csv
import os
import re
import shlex
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
LESSON = os.path.join(HERE, "..", "..", "docs", "teaching.md")

# A number as prose writes it, its sign too: not part of a name such as m2
# or v3.
NUMBER = re.compile(r"(?<![\w.])-?\d+(?:\.\d+)?(?![\w])")
CHECK = re.compile(r"<!--\s*check:(.*?)-->", re.S)


def answers(text):
    """[(label, prose, [args...])] of the answer key: each answer from its
    bold label to the next, its prose without the label, the checks and
    any code."""
    key = text.split("\n## Answer key\n", 1)
    if len(key) != 2:
        raise SystemExit("teaching_test: the lesson has no '## Answer key' section")
    body = key[1].split("\n## ", 1)[0]
    found = []
    for part in re.split(r"\n(?=\*\*\d+\.\*\*)", body)[1:]:
        label = re.match(r"\*\*(\d+)\.\*\*", part).group(1)
        checks = [shlex.split(c) for c in CHECK.findall(part)]
        prose = CHECK.sub("", part[part.index("**", 2) + 2:])
        prose = re.sub(r"`[^`]*`", "", prose)
        found.append((label, prose, checks))
    return found


def two_decimals(cell):
    try:
        return "%.2f" % float(cell)
    except ValueError:
        return None


def numbers_written(render, args, folder):
    """The numbers the render tool writes for args (OUT a file in folder):
    those of its words; of a table, each cell as written and with the
    report's two decimals."""
    kind = next(a for a in args if a.startswith("OUT.")).split(".", 1)[1]
    out = os.path.join(folder, "answer." + kind)
    r = subprocess.run([render, *[out if a.startswith("OUT.") else a for a in args]], stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=120)
    if r.returncode != 0:
        raise RuntimeError("slingshot-render %s: exit status %d: %s" % (" ".join(args), r.returncode, r.stderr.strip()))
    with open(out, newline="") as f:
        if kind == "txt":
            return set(NUMBER.findall(f.read()))
        found = set()
        for row in list(csv.reader(f))[1:]:
            for cell in row:
                found.add(cell)
                if two_decimals(cell):
                    found.add(two_decimals(cell))
        return found


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    render = sys.argv[1]
    with open(sys.argv[2] if len(sys.argv) > 2 else LESSON, encoding="utf-8") as f:
        text = f.read()
    failed = passed = 0
    key = answers(text)
    with tempfile.TemporaryDirectory(prefix="slingshot-lesson-") as folder:
        for label, prose, checks in key:
            problems = []
            written = set()
            for args in checks:
                try:
                    written |= numbers_written(render, args, folder)
                except RuntimeError as e:
                    problems.append(str(e))
            said = NUMBER.findall(prose)
            if not checks:
                problems.append("no check under the answer")
            unchecked = [n for n in said if n not in written]
            if unchecked:
                problems.append("numbers the render tool does not write for it: %s" % ", ".join(unchecked))
            print(("ok      " if not problems else "FAILED  ") + "answer %s: %d numbers, each the program's" %
                  (label, len(said)) + ("" if not problems else ": " + "; ".join(problems)))
            failed += bool(problems)
            passed += not problems
    if len(key) < 10:
        print("FAILED  the answer key has %d answers, the questions 10" % len(key))
        failed += 1
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
