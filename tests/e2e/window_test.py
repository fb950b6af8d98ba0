#!/usr/bin/env python3
"""End-to-end tests of the real program in a real X server, driven by real
key events. Every screen captured from the window is compared, pixel for
pixel, with the screen the headless services produce for the same keys.

usage: window_test.py SLINGSHOT SLINGSHOT_RENDER [FAILED_SCREENS_DIR]
       window_test.py SLINGSHOT SLINGSHOT_RENDER --measure
Exits 77 (skipped) when Xvfb, xdotool or ImageMagick is missing. With
--measure it runs no case and prints the startup time, the processor time
taken while waiting and while pacing a slow run, and the peak memory."""

import concurrent.futures
import os
import shutil
import sys
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwindow  # noqa: E402

FAST_DEFAULT = ["Return", "Return", "n", "Return", "Return"]  # speed up, small, fast, m3 mass 0
SLOW_DEFAULT = ["Return", "Return", "Return", "Return"]


class Failure(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Failure(what)


def screen(p, keys, timeout=10.0, what=None):
    ok, why = p.wait_for_screen(keys, timeout)
    expect(ok, "%s: %s" % (what or " ".join(keys), why))


def exits_cleanly(p, what):
    rc = p.wait_exit(10)
    expect(rc == 0, "%s: exit status %s, want 0" % (what, rc))


def finished_default_run(p):
    p.keys(*SLOW_DEFAULT, "space")
    screen(p, SLOW_DEFAULT + ["space"], timeout=90, what="the finished default run and its report")


def all_answers_n(p):
    keys = ["n", "Return"] * 4 + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report of speed down, large scale, fast, m3 mass 20")


def escape_at_start_wait(p):
    p.keys(*FAST_DEFAULT)
    screen(p, FAST_DEFAULT, what="the start wait")
    p.keys("Escape")
    exits_cleanly(p, "ESC at the start wait")


def s_at_start_wait(p):
    p.keys(*FAST_DEFAULT, "S")
    screen(p, FAST_DEFAULT + ["S"], timeout=30, what="an ordinary run after S at the start wait")


def single_step_in_slow_run(p):
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.5)
    p.keys("S")
    time.sleep(0.5)
    first = p.capture()
    ok, frame = p.matches(first, SLOW_DEFAULT + ["space", "@?:S"])
    expect(ok, "the pause after S shows the label over the run at some frame: " + frame)
    n = int(frame)
    paused = SLOW_DEFAULT + ["space", "@%d:S" % n]
    time.sleep(1.0)
    screen(p, paused, timeout=0, what="the counter stays at %d while paused" % n)
    p.keys("S")
    screen(p, paused + ["S"], what="one S advances exactly one frame, to %d" % (n + 1))
    p.keys("x")
    screen(p, paused + ["S", "x"], timeout=90, what="another key resumes; the run finishes with its report")


def close_at_dialog(p):
    screen(p, [], what="the first question")
    p.close()
    exits_cleanly(p, "closing the window at the dialog")


def close_during_run(p):
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.0)
    p.close()
    exits_cleanly(p, "closing the window during a run")


def close_during_pause(p):
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.0)
    p.keys("S")
    time.sleep(0.5)
    ok, frame = p.matches(p.capture(), SLOW_DEFAULT + ["space", "@?:S"])
    expect(ok, "paused: " + frame)
    p.close()
    exits_cleanly(p, "closing the window during a pause")


def key_at_end_wait(p):
    p.keys(*FAST_DEFAULT, "space")
    screen(p, FAST_DEFAULT + ["space"], timeout=30, what="the report")
    p.keys("q")
    screen(p, FAST_DEFAULT + ["space", "q"], what="the questions again")


def window_keys_never_reach_the_program(p):
    screen(p, [], what="the first question")
    # F11 and Alt+Enter toggle full screen; Alt+letter is one key (ignored
    # in an answer), not a key and then its letter.
    p.keys("y", "F11", "F11", "alt+Return", "alt+Return", "alt+a", "alt+Return", "F11")
    screen(p, ["y"], what="the answer holds y and nothing else")


def window_scales_by_whole_numbers(p):
    # On a 1400 x 1100 screen the window opens at twice the size.
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    deadline = time.monotonic() + 30
    for scale, size in ((2, (1280, 960)), (2, (1300, 1000)), (1, (700, 500)), (1, (1279, 1000))):
        if size != (1280, 960):
            p._xdotool("windowsize", str(p.window), str(size[0]), str(size[1]))
        while True:
            try:
                ok, why = p.matches(p.capture(scale, size), keys)
            except RuntimeError as e:
                ok, why = False, str(e)
            if ok:
                break
            if time.monotonic() > deadline:
                raise Failure("window %dx%d at scale %d: %s" % (size[0], size[1], scale, why))
            time.sleep(0.25)


CASES = [
    ("four Enters and a key: the finished default run", finished_default_run),
    ("n to all four: the report of that scenario", all_answers_n),
    ("ESC at the start wait: exit 0, no run", escape_at_start_wait),
    ("S at the start wait: an ordinary run", s_at_start_wait),
    ("S during a slow run: pause, step, resume", single_step_in_slow_run),
    ("window closed at the dialog", close_at_dialog),
    ("window closed during a run", close_during_run),
    ("window closed during a pause", close_during_pause),
    ("a key at the end wait: the questions again", key_at_end_wait),
    ("F11, Alt+Enter and Alt+letter never reach the program as keys", window_keys_never_reach_the_program),
    ("the window opens at the largest whole scale and resizes by whole numbers", window_scales_by_whole_numbers,
     "1400x1100"),
]


def run_case(binary, render, failed_dir, name, body, size="640x480"):
    server = xwindow.XServer(size)
    p = None
    try:
        p = xwindow.Program(binary, render, server)
        body(p)
        return name, None
    except Exception as e:  # noqa: BLE001 - every failure is reported by case
        if failed_dir and p and p.shots:
            os.makedirs(failed_dir, exist_ok=True)
            safe = "".join(c if c.isalnum() else "_" for c in name)[:60]
            shutil.copy(os.path.join(p.dir, "shot%03d.png" % p.shots), os.path.join(failed_dir, safe + ".png"))
        detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
        return name, detail
    finally:
        if p:
            p.stop()
        server.stop()


def measure(binary, render):
    """Startup time, idle cost and peak memory of the real program."""
    server = xwindow.XServer()
    p = None
    try:
        start = time.monotonic()
        p = xwindow.Program(binary, render, server)
        while not p.matches(p.capture(), [])[0]:
            if time.monotonic() - start > 30:
                raise Failure("the first question did not appear within 30 s")
            time.sleep(0.02)
        startup = time.monotonic() - start
        p.keys(*SLOW_DEFAULT)
        screen(p, SLOW_DEFAULT)
        c0, t0 = p.cpu_seconds(), time.monotonic()
        time.sleep(5)
        idle = (p.cpu_seconds() - c0) / (time.monotonic() - t0)
        p.keys("space")
        time.sleep(1)
        c0, t0 = p.cpu_seconds(), time.monotonic()
        time.sleep(5)
        slow = (p.cpu_seconds() - c0) / (time.monotonic() - t0)
        print("measured: first question on screen %.2f s after start (including finding the window); "
              "CPU at the start wait %.2f%% of a core, during a slow run %.2f%%; peak memory %d KiB"
              % (startup, idle * 100, slow * 100, p.peak_memory_kib()))
    finally:
        if p:
            p.stop()
        server.stop()


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    binary, render = sys.argv[1], sys.argv[2]
    failed_dir = sys.argv[3] if len(sys.argv) > 3 else None
    missing = xwindow.missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return 77
    if failed_dir == "--measure":
        measure(binary, render)
        return 0
    failures = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(len(CASES), max(2, os.cpu_count() or 2))) as pool:
        futures = [pool.submit(run_case, binary, render, failed_dir, *case) for case in CASES]
        for f in futures:
            name, detail = f.result()
            print(("ok      " if detail is None else "FAILED  ") + name)
            if detail:
                failures += 1
                print("        " + detail.replace("\n", "\n        "))
    print("%d passed, %d failed" % (len(CASES) - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
