#!/usr/bin/env python3
"""The program's command line and its start without a display.

usage: command_line_test.py SLINGSHOT"""

import os
import subprocess
import sys

NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None}

# (what, arguments, environment changes, exit status, where the one line goes, text in it)
CASES = [
    ("--help", ["--help"], {}, 0, "stdout", "Usage: slingshot"),
    ("--version", ["--version"], {}, 0, "stdout", "slingshot "),
    ("an unknown option", ["--fullscreen"], {}, 2, "stderr", "unknown argument '--fullscreen'"),
    ("a stray argument", ["file.txt"], {}, 2, "stderr", "unknown argument 'file.txt'"),
    ("two arguments", ["--help", "--version"], {}, 2, "stderr", "unknown argument"),
    ("no display at all", [], NO_DISPLAY, 1, "stderr", "cannot open a window"),
    ("an X display that is not there", [], dict(NO_DISPLAY, DISPLAY=":97"), 1, "stderr", "cannot open a window"),
    ("x11 chosen, no server", [], dict(NO_DISPLAY, DISPLAY=":97", SDL_VIDEODRIVER="x11"), 1, "stderr",
     "cannot open a window"),
    ("display variables set to nothing", [], dict(DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER=""), 1, "stderr",
     "cannot open a window"),
]


def main():
    binary = sys.argv[1]
    failures = 0
    for what, args, changes, status, stream, text in CASES:
        env = dict(os.environ)
        for k, v in changes.items():
            if v is None:
                env.pop(k, None)
            else:
                env[k] = v
        try:
            r = subprocess.run([binary, *args], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                               timeout=20)
        except subprocess.TimeoutExpired:
            print("FAILED  %s: still running after 20 s" % what)
            failures += 1
            continue
        out = r.stdout if stream == "stdout" else r.stderr
        problems = []
        if r.returncode != status:
            problems.append("exit status %d, want %d" % (r.returncode, status))
        if text not in out:
            problems.append("%s lacks %r: %r" % (stream, text, out))
        if status == 1 and len(r.stderr.splitlines()) != 1:
            problems.append("want one line on stderr, got %r" % r.stderr)
        if status != 0 and r.stdout:
            problems.append("nothing on stdout expected, got %r" % r.stdout)
        print(("ok      " if not problems else "FAILED  ") + what + ("" if not problems else ": " + "; ".join(problems)))
        failures += bool(problems)
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
