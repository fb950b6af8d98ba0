#!/usr/bin/env python3
"""The program's command line and its start without a display.

usage: command_line_test.py SLINGSHOT"""

import os
import re
import subprocess
import sys
import tempfile

NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None}


# An X display number no server holds now: neither its socket nor its lock
# file is there (other tests on this machine may run servers of their own).
# Given a range of displays for the tests (SLINGSHOT_TEST_DISPLAYS), one of
# it, below the three the X-server launcher's test takes from its top: the
# window tests take theirs from its bottom.
def absent_display():
    given = os.environ.get("SLINGSHOT_TEST_DISPLAYS", "").strip()
    if given:
        first, _, last = given.partition("-")
        numbers = range(int(last or first) - 3, int(first) - 1, -1)
    else:
        numbers = range(97, 1000)
    for n in numbers:
        if not any(os.path.exists(p % n) for p in ("/tmp/.X11-unix/X%d", "/tmp/.X%d-lock")):
            return ":%d" % n
    raise SystemExit("no free X display number in %s" % (given or "97-999"))


ABSENT = absent_display()

# (what, arguments, environment changes, where stdout goes, exit status, where the first line goes, text in it)
CASES = [
    ("--help", ["--help"], {}, "pipe", 0, "stdout", "Usage: slingshot"),
    ("-h", ["-h"], {}, "pipe", 0, "stdout", "Usage: slingshot"),
    ("--version", ["--version"], {}, "pipe", 0, "stdout", "slingshot 1."),
    ("-V", ["-V"], {}, "pipe", 0, "stdout", "slingshot 1."),
    ("an unknown option", ["--fullscreen"], {}, "pipe", 2, "stderr", "unknown option '--fullscreen'"),
    ("an unknown short option", ["-x"], {}, "pipe", 2, "stderr", "unknown option '-x'"),
    ("a stray argument", ["file.txt"], {}, "pipe", 2, "stderr", "unexpected argument 'file.txt'"),
    ("an argument after --help", ["--help", "extra"], {}, "pipe", 2, "stderr",
     "unexpected argument 'extra' after '--help'"),
    ("two options", ["--help", "--version"], {}, "pipe", 2, "stderr", "unexpected argument '--version'"),
    ("--whole-scale, then --help", ["--whole-scale", "--help"], {}, "pipe", 0, "stdout", "Usage: slingshot"),
    ("-w, then a stray argument", ["-w", "file.txt"], {}, "pipe", 2, "stderr", "unexpected argument 'file.txt'"),
    ("-w with no display", ["-w"], NO_DISPLAY, "pipe", 1, "stderr", "cannot open a window"),
    ("--runs without a file", ["--runs"], {}, "pipe", 2, "stderr", "'--runs' needs a file"),
    ("-V into a full disk", ["-V"], {}, "/dev/full", 1, "stderr", "write error: No space left on device"),
    ("--help into a full disk", ["--help"], {}, "/dev/full", 1, "stderr", "write error: No space left on device"),
    ("--version with stdout closed", ["--version"], {}, "closed", 1, "stderr", "write error"),
    ("no display at all", [], NO_DISPLAY, "pipe", 1, "stderr", "cannot open a window"),
    ("an X display that is not there", [], dict(NO_DISPLAY, DISPLAY=ABSENT), "pipe", 1, "stderr",
     "cannot open a window"),
    ("x11 chosen, no server", [], dict(NO_DISPLAY, DISPLAY=ABSENT, SDL_VIDEODRIVER="x11"), "pipe", 1, "stderr",
     "cannot open a window"),
    ("display variables set to nothing", [], dict(DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER=""), "pipe", 1,
     "stderr", "cannot open a window"),
]

# The start values: refused before any window opens (exit 2, the window never
# tried), each with a message that names the value and its range; taken in
# either spelling (then, here without a display, the window cannot open).
ANGLE_RANGE = "a number from 0 to 360 (m2's start angle in degrees)"
START_VALUES = [
    ("--m2-angle as text", ["--m2-angle", "abc"], 2, "m2-angle must be %s, not 'abc'" % ANGLE_RANGE),
    ("--m2-angle= as text", ["--m2-angle=abc"], 2, "m2-angle must be %s, not 'abc'" % ANGLE_RANGE),
    ("--m2-angle= empty", ["--m2-angle="], 2, "m2-angle must be %s, not empty" % ANGLE_RANGE),
    ("--m2-angle with nothing after it", ["--m2-angle"], 2, "'--m2-angle' needs a value: %s" % ANGLE_RANGE),
    ("--m2-angle nan", ["--m2-angle", "nan"], 2, "m2-angle must be %s, not 'nan'" % ANGLE_RANGE),
    ("--m2-angle=inf", ["--m2-angle=inf"], 2, "m2-angle must be %s, not 'inf'" % ANGLE_RANGE),
    ("--m2-angle out of range", ["--m2-angle", "360.5"], 2, "m2-angle must be %s, not '360.5'" % ANGLE_RANGE),
    ("--launch-speed out of range", ["--launch-speed=3.01"], 2,
     "launch-speed must be a number from 0 to 3 (m3's launch speed as a multiple of the escape speed), not '3.01'"),
    ("--launch-speed below 0", ["--launch-speed", "-0.5"], 2, "launch-speed must be a number from 0 to 3"),
    ("--m2-mass with a comma", ["--m2-mass", "1,5"], 2, "m2-mass must be a number from 0 to 1000 (m2's mass), not '1,5'"),
    ("--m3-mass=1e4", ["--m3-mass=1e4"], 2, "m3-mass must be a number from 0 to 1000 (m3's mass), not '1e4'"),
    ("--m3-mass with blanks", ["--m3-mass", " 5"], 2, "m3-mass must be a number from 0 to 1000 (m3's mass), not ' 5'"),
    ("a good value, then a bad one", ["--m2-mass", "200", "--m3-mass", "x"], 2, "m3-mass must be"),
    ("--m2-angle 98.6: taken", ["--m2-angle", "98.6"], 1, "cannot open a window"),
    ("all four, both spellings: taken", ["--m2-angle=98.6", "--launch-speed", "1.02", "--m2-mass=0", "--m3-mass", "1000"],
     1, "cannot open a window"),
]

HEADER = "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3\n"
ROW = "up,small,fast,0,51.64,44.90,38.59,99.20,escapes\n"
# --runs FILE, checked before any window opens (here there is no display):
# (what, the file's bytes before or None for no file, exit status, its bytes after, text on stderr).
RUNS_FILES = [
    ("a new file: made with the header", None, 1, HEADER, "cannot open a window"),
    ("an empty file: given the header", "", 1, HEADER, "cannot open a window"),
    ("a table of runs: taken as it is", HEADER + ROW, 1, HEADER + ROW, "cannot open a window"),
    ("a file of other text: refused, unchanged", "shopping list\nmilk\n", 2, "shopping list\nmilk\n",
     "not a table of runs"),
    ("another header: refused, unchanged", "frame,time\n1,0.002\n", 2, "frame,time\n1,0.002\n",
     "not a table of runs"),
    ("a table whose last row is cut short: refused, unchanged", HEADER + "up,small,fa", 2,
     HEADER + "up,small,fa", "not a table of runs"),
    # As a spreadsheet may save it.
    ("a table with CR LF line ends: taken as it is", (HEADER + ROW).replace("\n", "\r\n"), 1,
     (HEADER + ROW).replace("\n", "\r\n"), "cannot open a window"),
    ("a table after a byte-order mark: taken as it is", "\ufeff" + HEADER + ROW, 1, "\ufeff" + HEADER + ROW,
     "cannot open a window"),
]


def start_value_cases(binary):
    failures = 0
    env = {k: v for k, v in os.environ.items() if k not in NO_DISPLAY}
    for what, args, status, text in START_VALUES:
        code, out, err = run(binary, args, env, "pipe")
        problems = []
        if code != status:
            problems.append("exit status %d, want %d" % (code, status))
        if not err.startswith("slingshot: ") or text not in err.splitlines()[0]:
            problems.append("the first line on stderr lacks %r: %r" % (text, err))
        if status == 2 and "Usage: slingshot" not in err:
            problems.append("no usage after the message: %r" % err)
        if out:
            problems.append("nothing on stdout expected, got %r" % out)
        print(("ok      " if not problems else "FAILED  ") + what +
              ("" if not problems else ": " + "; ".join(problems)))
        failures += bool(problems)
    return failures


# --runs FILE with values explored: a new file takes the longer header; an
# older table, which has no columns for them, is refused and left as it is.
LONG_HEADER = HEADER.rstrip("\n") + ",mass m2,launch speed,explored\n"
EXPLORED_RUNS_FILES = [
    ("a new file: made with the longer header", None, 1, LONG_HEADER, "cannot open a window"),
    ("a table of the older form: refused, unchanged", HEADER + ROW, 2, HEADER + ROW,
     "without the explored values' columns"),
    ("a table of the longer form: taken as it is", LONG_HEADER, 1, LONG_HEADER, "cannot open a window"),
]


def runs_file_cases(binary):
    failures = 0
    env = {k: v for k, v in os.environ.items() if k not in NO_DISPLAY}
    cases = [(what, before, status, after, text, []) for what, before, status, after, text in RUNS_FILES]
    cases += [("with --m2-mass 200, " + what, before, status, after, text, ["--m2-mass", "200"])
              for what, before, status, after, text in EXPLORED_RUNS_FILES]
    for what, before, status, after, text, explored in cases:
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "runs.csv")
            if before is not None:
                with open(path, "w", newline="") as f:
                    f.write(before)
            code, out, err = run(binary, ["--runs", path, *explored], env, "pipe")
            problems = []
            if code != status:
                problems.append("exit status %d, want %d" % (code, status))
            if len(err.splitlines()) != 1 or text not in err:
                problems.append("want one line on stderr with %r, got %r" % (text, err))
            now = open(path, newline="").read() if os.path.exists(path) else None
            if now != after:
                problems.append("the file holds %r, want %r" % (now, after))
            if sorted(os.listdir(folder)) != ["runs.csv"]:
                problems.append("files left beside it: %r" % os.listdir(folder))
        print(("ok      " if not problems else "FAILED  ") + "--runs, " + what +
              ("" if not problems else ": " + "; ".join(problems)))
        failures += bool(problems)
    return failures


def options_of(text):
    """The long and short options named in a usage text or a man page's."""
    return set(re.findall(r"(?<![\w-])--?[a-zA-Z][\w-]*", text.replace("\\-", "-")))


def synopsis_lists_every_option(binary):
    """The manual page's SYNOPSIS names every option that --help's usage
    lines name, and no other."""
    code, out, _ = run(binary, ["--help"], dict(os.environ), "pipe")
    usage = out.split("\n\n")[0]
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "man",
                           "slingshot.1.in")) as f:
        page = f.read()
    synopsis = page.split(".SH SYNOPSIS", 1)[1].split(".SH ", 1)[0]
    want, got = options_of(usage), options_of(synopsis)
    ok = code == 0 and want == got and len(want) > 5
    print(("ok      " if ok else "FAILED  ") + "the manual's SYNOPSIS names every option of --help" +
          ("" if ok else ": --help names %s, the SYNOPSIS %s" % (sorted(want), sorted(got))))
    return 0 if ok else 1


def run(binary, args, env, stdout):
    """(exit status, stdout, stderr) of one run; stdout 'pipe', 'closed' or a path."""
    extra = {}
    target = subprocess.PIPE
    if stdout == "closed":
        target = subprocess.DEVNULL
        # Close the program's standard output before it starts.
        extra["preexec_fn"] = lambda: os.close(1)
    elif stdout != "pipe":
        target = open(stdout, "w")
    try:
        r = subprocess.run([binary, *args], env=env, stdin=subprocess.DEVNULL, stdout=target,
                           stderr=subprocess.PIPE, text=True, timeout=20, **extra)
    finally:
        if stdout not in ("pipe", "closed"):
            target.close()
    return r.returncode, r.stdout or "", r.stderr


def main():
    binary = sys.argv[1]
    failures = 0
    for what, args, changes, stdout, status, stream, text in CASES:
        env = dict(os.environ)
        for k, v in changes.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        try:
            code, out, err = run(binary, args, env, stdout)
        except subprocess.TimeoutExpired:
            print("FAILED  %s: still running after 20 s" % what)
            failures += 1
            continue
        first = (out if stream == "stdout" else err).splitlines()[:1]
        problems = []
        if code != status:
            problems.append("exit status %d, want %d" % (code, status))
        if not first or text not in first[0]:
            problems.append("the first line on %s lacks %r: %r" % (stream, text, out if stream == "stdout" else err))
        if status == 1 and len(err.splitlines()) != 1:
            problems.append("want one line on stderr, got %r" % err)
        if status == 0 and err:
            problems.append("nothing on stderr expected, got %r" % err)
        if status != 0 and out:
            problems.append("nothing on stdout expected, got %r" % out)
        print(("ok      " if not problems else "FAILED  ") + what +
              ("" if not problems else ": " + "; ".join(problems)))
        failures += bool(problems)
    failures += start_value_cases(binary)
    failures += runs_file_cases(binary)
    failures += synopsis_lists_every_option(binary)
    total = len(CASES) + len(START_VALUES) + len(RUNS_FILES) + len(EXPLORED_RUNS_FILES) + 1
    print("%d passed, %d failed" % (total - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
