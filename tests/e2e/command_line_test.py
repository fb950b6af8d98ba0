#!/usr/bin/env python3
"""The program's command line and its start without a display.

usage: command_line_test.py SLINGSHOT"""

import os
import subprocess
import sys

NO_DISPLAY = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "SDL_VIDEODRIVER": None}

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
    ("-V into a full disk", ["-V"], {}, "/dev/full", 1, "stderr", "write error: No space left on device"),
    ("--help into a full disk", ["--help"], {}, "/dev/full", 1, "stderr", "write error: No space left on device"),
    ("--version with stdout closed", ["--version"], {}, "closed", 1, "stderr", "write error"),
    ("no display at all", [], NO_DISPLAY, "pipe", 1, "stderr", "cannot open a window"),
    ("an X display that is not there", [], dict(NO_DISPLAY, DISPLAY=":97"), "pipe", 1, "stderr",
     "cannot open a window"),
    ("x11 chosen, no server", [], dict(NO_DISPLAY, DISPLAY=":97", SDL_VIDEODRIVER="x11"), "pipe", 1, "stderr",
     "cannot open a window"),
    ("display variables set to nothing", [], dict(DISPLAY="", WAYLAND_DISPLAY="", SDL_VIDEODRIVER=""), "pipe", 1,
     "stderr", "cannot open a window"),
]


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
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
