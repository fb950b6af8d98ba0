#!/usr/bin/env python3
"""End-to-end tests of the real program in a real X server, driven by real
key events. Every screen captured from the window is compared, pixel for
pixel, with the screen the headless services produce for the same keys.

usage: window_test.py SLINGSHOT SLINGSHOT_RENDER [FAILED_SCREENS_DIR] [-k WORDS]
       window_test.py SLINGSHOT SLINGSHOT_RENDER --measure [--against BASELINE_SLINGSHOT]
-k runs only the cases whose names hold WORDS. Exits 77 (skipped) when
Xvfb, xdotool, ImageMagick or xprop is missing; without Openbox the cases
under a window manager are skipped. With
--measure it runs no case and prints the startup time, the processor time
taken while waiting and while pacing a slow run at scales 2 and 3 (the
program's and the X server's), the peak memory, the length of a fast
run and the processor time of a slow run with --sound, beside a baseline
build's when one is given; then, in turns with the least SDL programs
(bench/window_floor.cpp), the first pixels on two screens, the peak memory
at three sizes and a full-screen slow run's processor time."""

import atexit
import os
import random
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "support")]
import logging_speech  # noqa: E402
import sound_track  # noqa: E402
import xwindow  # noqa: E402
from harness import (FAST_DEFAULT, SLOW_DEFAULT, Failure, command_line, expect, failure_detail,  # noqa: E402
                     file_name, run_cases, scaled_picture_tool)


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


def step_and_resume(p, start, n, finish_timeout):
    """A run the keys start, paused by S at frame n: it stays there, one S
    advances exactly one frame, another key resumes it to its report."""
    paused = start + ["@%d:S" % n]
    time.sleep(1.0)
    screen(p, paused, timeout=0, what="the counter stays at %d while paused" % n)
    p.keys("S")
    screen(p, paused + ["S"], what="one S advances exactly one frame, to %d" % (n + 1))
    p.keys("x")
    screen(p, paused + ["S", "x"], timeout=finish_timeout,
           what="another key resumes; the run finishes with its report")


def single_step_in_slow_run(p):
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.5)
    p.keys("S")
    time.sleep(0.5)
    first = p.capture()
    ok, frame = p.matches(first, SLOW_DEFAULT + ["space", "@?:S"])
    expect(ok, "the pause after S shows the label over the run at some frame: " + frame)
    step_and_resume(p, SLOW_DEFAULT + ["space"], int(frame), 90)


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
    for scale, size in ((2, (1280, 960)), (2, (1300, 1000)), (1, (700, 500)), (1, (1279, 1000))):
        if size != (1280, 960):
            p.resize(*size)
        screen_at_scale(p, keys, scale, size)


def screen_at_scale(p, keys, scale, size, timeout=30):
    """Captures until the window, at that size, shows the keys' screen at
    that scale."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            ok, why = p.matches(p.capture(scale, size), keys)
        except RuntimeError as e:
            ok, why = False, str(e)
        if ok:
            return
        if time.monotonic() > deadline:
            raise Failure("window %dx%d at scale %d: %s" % (size[0], size[1], scale, why))
        time.sleep(0.25)


def paused_frame(p, keys_before):
    """The frame a run paused by S shows (its counter and label), found
    among all 625."""
    ok, frame = p.matches(p.capture(), keys_before + ["@?:S"])
    expect(ok, "the window shows a run paused by S at some frame: " + frame)
    return int(frame)


def resize_during_a_run(p):
    # A fast run on a 1400 x 1100 screen, opened at scale 2, shrunk to scale
    # 1 and grown again while it draws: each new size starts from a whole
    # redraw, so what was drawn before a resize is still there at the end.
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    time.sleep(2)
    p.resize(700, 500)
    time.sleep(2)
    p.resize(1300, 1000)
    screen_at_scale(p, keys, 2, (1300, 1000))


def redraw_after_covered_or_unmapped(p):
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report")
    display = xwindow.Display(p.server.display)
    try:
        # Xvfb keeps no backing store: what another window covered is gone
        # until the program draws it again.
        uncover = display.cover(0, 0, 640, 480)
        time.sleep(0.3)
        uncover()
    finally:
        display.close()
    screen(p, keys, what="the report after another window covered it")
    p._xdotool("windowunmap", "--sync", str(p.window))
    time.sleep(0.3)
    p._xdotool("windowmap", "--sync", str(p.window))
    screen(p, keys, what="the report after the window was unmapped and mapped again")


def s_pauses_a_fast_run(p):
    # A fast run shows every frame, one a display refresh: about 10 s for
    # 625 frames, so S two seconds in finds it well under way.
    p.keys(*FAST_DEFAULT, "space")
    time.sleep(2)
    p.keys("S")
    time.sleep(0.3)
    n = paused_frame(p, FAST_DEFAULT + ["space"])
    expect(20 < n < 600, "S two seconds into a fast run paused it at frame %d" % n)
    step_and_resume(p, FAST_DEFAULT + ["space"], n, 30)


def key_storm_then_escape(p):
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.0)
    # A hundred keys as fast as xdotool types them, then ESC behind them.
    p.type_text("qwertyuiopasdfghjklzxcvbnm1234567890" * 3, delay_ms=1)
    t0 = time.monotonic()
    p._xdotool("key", "Escape")
    rc = p.wait_exit(10)
    took = time.monotonic() - t0
    expect(rc == 0, "ESC after a key storm: exit status %s, want 0" % rc)
    expect(took < 1.0, "ESC after a key storm ended the program %.2f s later, want under 1 s" % took)


def held_s_stops_with_the_key(p):
    # Xvfb repeats a held key (after 660 ms, 25 a second): each repeat that
    # finds the buffer empty steps the paused run, and none is left over to
    # step it after the key is let go.
    before = SLOW_DEFAULT + ["space"]
    p.keys(*before)
    time.sleep(1.0)
    p.key_down("s")
    time.sleep(0.4)
    paused_at = paused_frame(p, before)
    time.sleep(2.6)
    p.key_up("s")
    released_at = paused_frame(p, before)
    expect(released_at - paused_at >= 10,
           "holding S for 3 s stepped the run from frame %d only to %d" % (paused_at, released_at))
    time.sleep(1.5)
    later = paused_frame(p, before)
    expect(later - released_at <= 1,
           "after S was let go the run went on stepping from frame %d to %d" % (released_at, later))


def s_held_to_the_report(p):
    # S pressed at the start wait starts the run; held, its repeats (100 a
    # second here) pause it and step it to the report. They go on there, and
    # must not end the wait after it: only a new press does.
    display = xwindow.Display(p.server.display)
    try:
        display.set_key_repeat(300, 10)
    finally:
        display.close()
    p.keys(*FAST_DEFAULT)
    screen(p, FAST_DEFAULT, what="the start wait")
    report = FAST_DEFAULT + ["S", "@625:S", "S"]
    p.key_down("s")
    try:
        screen(p, report, timeout=60, what="S held steps the run to its report")
        time.sleep(1.5)
    finally:
        p.key_up("s")
    time.sleep(0.5)
    screen(p, report, timeout=0, what="the report still shows after 1.5 s more of S held")
    p.keys("s")
    screen(p, report + ["s"], what="a new press of S: the questions again, nothing typed in them")


def window_manager_hints_and_icon(p):
    hints = p.xprop("WM_NORMAL_HINTS")
    expect("program specified minimum size: 640 by 480" in hints, "WM_NORMAL_HINTS lacks the minimum size: " + hints)
    icon = xwindow.Display(p.server.display)
    try:
        got = icon.cardinals(p.window, "_NET_WM_ICON")
    finally:
        icon.close()
    expect(got is not None and got[:2] == [128, 128], "_NET_WM_ICON is not a 128 x 128 icon: %r" % (got or [])[:2])
    want = subprocess.run(["convert", p.icon_path, "-depth", "8", "rgba:-"], check=True, capture_output=True).stdout
    want_argb = [(want[i + 3] << 24) | (want[i] << 16) | (want[i + 1] << 8) | want[i + 2]
                 for i in range(0, len(want), 4)]
    expect(got[2:] == want_argb, "the window's icon is not data/icons/128x128/slingshot.png")
    # The window manager keeps the window from being made smaller than that.
    screen(p, [], what="the first question")
    p.resize(400, 200)
    time.sleep(0.5)
    expect(p.geometry() == (640, 480), "the window manager let the window shrink to %dx%d" % p.geometry())
    screen(p, [], what="the first question in a window at its minimum size")


def fullscreen_and_back(p):
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    size = p.geometry()
    scale = min(size[0] // 640, size[1] // 480)
    screen_at_scale(p, keys, scale, size)
    for toggle in ("F11", "alt+Return"):
        p.keys(toggle)
        screen_at_scale(p, keys, 2, (1400, 1100))
        p.keys(toggle)
        screen_at_scale(p, keys, scale, size)


def quick_toggles_in_order(p):
    # F11 pressed again within 2 ms of its release, which X cannot tell from
    # the keyboard repeating a held key: each press toggles, in order. A key
    # held down toggles once, however long it repeats.
    screen(p, [], what="the first question")
    windowed = p.geometry()
    full = p.server.size
    for n, (toggles, want) in enumerate([(2, windowed), (2, windowed), (3, full), (2, full), (1, windowed),
                                         (4, windowed)]):
        p._xdotool("windowfocus", "--sync", str(p.window))
        p._xdotool("key", "--delay", "0", *["F11"] * toggles)
        time.sleep(1.0)
        got = p.geometry()
        expect(got == want, "try %d, %d quick F11: the window is %dx%d, want %dx%d" % ((n + 1, toggles) + got + want))
    for want in (full, windowed):
        p.key_down("F11")
        time.sleep(1.5)
        p.key_up("F11")
        time.sleep(1.0)
        got = p.geometry()
        expect(got == want, "F11 held for 1.5 s: the window is %dx%d, want %dx%d" % (got + want))
    screen_at_scale(p, [], 1, windowed)


def scaled_picture(p, keys, rule="fit", what="", timeout=30):
    """Captures until the window shows exactly the scaler's picture of the
    keys' screen at the window's size."""
    deadline = time.monotonic() + timeout
    while True:
        ok, why = p.matches_scaled(keys, rule)
        if ok:
            return
        if time.monotonic() > deadline:
            raise Failure("%s: %s" % (what, why))
        time.sleep(0.25)


def on_screen(p, what):
    inside, where = p.frame_on_screen()
    expect(inside, "%s: off the screen: %s" % (what, where))


def opens_centred_at_its_final_size(p):
    # No window manager: the largest picture the screen holds (1280 x 960 on
    # 1280 x 1024), centred, on every way of drawing, GL among them; then a
    # run drawn in all of it.
    w, h = p.server.size
    scale = min(w / 640, h / 480)
    want = (round(640 * scale), round(480 * scale))
    want_at = ((w - want[0]) // 2, (h - want[1]) // 2)
    expect(p.geometry() == want, "the window opened at %dx%d, want %dx%d" % (p.geometry() + want))
    expect(p.position() == want_at, "the window opened at (%d, %d), want (%d, %d)" % (p.position() + want_at))
    on_screen(p, "the window")
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    scaled_picture(p, keys, what="a finished run at %dx%d" % want)


def fills_the_screen(p):
    # No window manager: the window is the whole 1024 x 768 screen, the
    # picture at scale 1.6 in all of it.
    expect(p.geometry() == (1024, 768), "the window opened at %dx%d" % p.geometry())
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    scaled_picture(p, keys, what="a finished run at 1024 x 768")


def full_screen_at_1366x768(p):
    on_screen(p, "the window as it opens")
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    scaled_picture(p, keys, what="the window as it opens")
    p.keys("F11")
    browser_like_wait(lambda: p.geometry() == (1366, 768), "full screen")
    scaled_picture(p, keys, what="full screen at 1366 x 768")


def whole_scale_keeps_the_old_picture(p):
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    if p.server.wm:
        p.keys("F11")
        browser_like_wait(lambda: p.geometry() == (1366, 768), "full screen")
    else:
        # Opened at the largest whole scale, which a larger window keeps.
        expect(p.geometry() == (640, 480), "the window opened at %dx%d" % p.geometry())
        screen_at_scale(p, keys, 1, (640, 480))
        p._xdotool("windowmove", "--sync", str(p.window), "0", "0", check=False)
        p.resize(1000, 700)
        browser_like_wait(lambda: p.geometry() == (1000, 700), "the window resized")
    screen_at_scale(p, keys, 1, p.geometry())


def smaller_than_the_screen(p):
    # A 320 x 240 desktop: the window opens on it, frame and all, with the
    # picture scaled down to fit, in the window, in full screen and back.
    on_screen(p, "the window as it opens")
    hints = p.xprop("WM_NORMAL_HINTS")
    smallest = [int(n) for n in hints.split("minimum size:")[1].split()[0:3:2]] if "minimum size:" in hints else None
    expect(smallest is not None and smallest[0] <= 320 and smallest[1] <= 240,
           "the minimum size is larger than the screen: " + hints)
    scaled_picture(p, [], what="the first question as the window opens")
    p.keys("F11")
    browser_like_wait(lambda: p.geometry() == (320, 240), "full screen")
    scaled_picture(p, [], what="the first question in full screen")
    p.keys("F11")
    browser_like_wait(lambda: p.geometry() != (320, 240), "back from full screen")
    on_screen(p, "the window back from full screen")
    scaled_picture(p, [], what="the first question back from full screen")
    p._xdotool("windowmove", "--sync", str(p.window), "0", "0", check=False)
    on_screen(p, "the window moved to the top left")
    scaled_picture(p, [], what="the first question after the window was moved")


def browser_like_wait(condition, what, timeout=10):
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise Failure("waited %d s for %s" % (timeout, what))
        time.sleep(0.1)


def at_depth_16(p):
    # Where the display has 16 bits a pixel the window draws in 32 and SDL
    # converts; the palette then comes back as near as 16 bits allow.
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    deadline = time.monotonic() + 30
    while True:
        ok, why = p.matches_nearly(p.capture(), keys)
        if ok:
            return
        if time.monotonic() > deadline:
            raise Failure("at depth 16: " + why)
        time.sleep(0.25)


def frame_race(p):
    # Another client unmaps, resizes and maps the window again and again
    # while a fast run draws: the window manager destroys its frame each
    # time, and SDL's requests about the old frame must not end the program.
    p.keys(*FAST_DEFAULT, "space")
    deadline = time.monotonic() + 20
    rounds = 0
    while time.monotonic() < deadline and p.proc.poll() is None:
        w = str(p.window)
        p._xdotool("windowunmap", w, check=False)
        p._xdotool("windowsize", w, str(random.randint(100, 1000)), str(random.randint(100, 800)), check=False)
        p._xdotool("windowmap", w, check=False)
        rounds += 1
    expect(p.proc.poll() is None, "the program ended after %d rounds, status %s" % (rounds, p.proc.returncode))
    p._xdotool("windowmap", "--sync", str(p.window), check=False)


def destroyed_by_another_client(keys, shown=False):
    """The keys typed, then (once their screen is shown, or a second later)
    the window destroyed."""
    def body(p):
        if keys:
            p.keys(*keys)
        if shown:
            screen(p, keys, timeout=30)
        else:
            time.sleep(1.0)
        p._xdotool("windowclose", str(p.window))
        exits_cleanly(p, "the window destroyed by another client")
    return body


def at_depth_30(p):
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report on a 30-bit display")


def ended_by_signal(keys, number, stop_x=False):
    def body(p):
        if keys:
            p.keys(*keys)
        time.sleep(1.0)
        if stop_x:
            os.kill(p.server.proc.pid, signal.SIGSTOP)
        try:
            t0 = time.monotonic()
            p.proc.send_signal(number)
            rc = p.wait_exit(2 if stop_x else 10)
            took = time.monotonic() - t0
        finally:
            if stop_x:
                os.kill(p.server.proc.pid, signal.SIGCONT)
        expect(rc == 128 + number, "exit status %s after %s, want %d" % (rc, signal.Signals(number).name, 128 + number))
        expect(not stop_x or took < 2.0, "the program took %.2f s to end" % took)
    return body


def x_server_killed(p):
    p.keys(*FAST_DEFAULT, "space")
    time.sleep(1.0)
    p.server.proc.kill()
    rc = p.wait_exit(5)
    expect(rc == 1, "exit status %s after the X server was killed, want 1" % rc)
    lines = p.stderr_text().splitlines()
    want = "slingshot: lost the connection to X display %s" % p.server.display
    expect(len(lines) == 1 and lines[0].startswith(want), "standard error %r, want one line starting %r" % (lines, want))
    p.stderr_checked = True


# Where the window draws through GL (a 30-bit display), Xvfb's GL is Mesa's
# llvmpipe, which leaves allocations made by the code it compiles as it runs:
# they belong to no library, so no suppression can name them. The leak check
# is off there; every other case keeps it.
GL_LEAKS_UNNAMED = {"ASAN_OPTIONS": os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"}

# (what, body or None for a display the program must refuse, X server: size,
# depth, window manager, arguments, environment)
def scratch_folder(what):
    """A folder of the case's own, removed when the tests end."""
    folder = tempfile.mkdtemp(prefix="slingshot-%s-" % what)
    atexit.register(shutil.rmtree, folder, True)
    return folder


# A home with its user directories named as the desktop names them: the
# Pictures folder under another name, as in a German desktop.
SAVE_HOME = scratch_folder("home")
os.makedirs(os.path.join(SAVE_HOME, ".config"))
os.makedirs(os.path.join(SAVE_HOME, "Bilder"))
with open(os.path.join(SAVE_HOME, ".config", "user-dirs.dirs"), "w") as f:
    f.write('# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR="$HOME/Desktop"\nXDG_PICTURES_DIR="$HOME/Bilder"\n')
BARE_HOME = scratch_folder("bare-home")


def home_with_user_dirs(what, make):
    """A home whose user directories file is made by make(path)."""
    home = scratch_folder(what)
    os.makedirs(os.path.join(home, ".config"))
    os.makedirs(os.path.join(home, "Bilder"))
    make(os.path.join(home, ".config", "user-dirs.dirs"))
    return home


FIFO_HOME = home_with_user_dirs("fifo-home", os.mkfifo)
ENDLESS_HOME = home_with_user_dirs("endless-home", lambda path: os.symlink("/dev/zero", path))
SAVE_ENV = {"HOME": SAVE_HOME, "XDG_CONFIG_HOME": ""}
BARE_ENV = {"HOME": BARE_HOME, "XDG_CONFIG_HOME": ""}
TOLD_HOME = scratch_folder("told-home")


def rendered(p, out_name, keys):
    """The bytes slingshot-render writes for the keys."""
    out = os.path.join(p.dir, out_name)
    r = subprocess.run([p.render, out, *keys], capture_output=True, text=True, timeout=120)
    expect(r.returncode == 0, "slingshot-render %s: %s" % (" ".join(keys), r.stderr))
    with open(out, "rb") as f:
        return f.read()


def stdout_lines_once(p, last, timeout=40):
    """The program's standard output, as lines, once one of them is last."""
    deadline = time.monotonic() + timeout
    while True:
        lines = p.stdout_text().splitlines()
        if last in lines or time.monotonic() > deadline:
            return lines
        time.sleep(0.2)


END_WAIT_WORDS = "Any key asks the questions again; ESC ends the program."


def describe_one_run(p):
    """--describe: a fast run paused, stepped and resumed, told on standard
    output a sentence a line as it happens, the same lines as the render
    tool's OUT.txt for the same keys."""
    p.keys(*FAST_DEFAULT)
    time.sleep(0.5)
    # Up to the start wait, the lines are there as it waits.
    so_far = p.stdout_text().splitlines()
    expect(so_far[-1:] == ["Select S for Single Step mode; select ESC to terminate simulation; "
                           "select any key to start simulation."], "at the start wait the lines end %r" % so_far[-2:])
    p.keys("space")
    time.sleep(2)
    p.keys("S")
    time.sleep(0.3)
    start = FAST_DEFAULT + ["space"]
    n = paused_frame(p, start)
    p.keys("S")
    time.sleep(0.3)
    p.keys("x")
    lines = stdout_lines_once(p, END_WAIT_WORDS)
    keys = start + ["@%d:S" % n, "S", "x"]
    want = rendered(p, "run.txt", keys).decode().splitlines()
    expect(lines == want, "standard output differs from slingshot-render's run.txt for %s:\n  %s\nwant\n  %s"
           % (" ".join(keys), "\n  ".join(lines), "\n  ".join(want)))
    expect("Paused at frame %d: Single Step Mode. S steps one frame, any other key runs on." % n in lines and
           "Step to frame %d." % (n + 1) in lines and "Running again from frame %d." % (n + 1) in lines,
           "the pause at frame %d, its step and the resume are not told with their frames: %r" % (n, lines))
    expect(any(line.endswith(": it escapes.") for line in lines), "no verdict 'it escapes' in %r" % lines)


def describe_with_stdout(how, said):
    """--describe with no standard output to write to: said once on
    standard error; the run goes on to its report and the program ends
    cleanly."""
    def case(p):
        keys = FAST_DEFAULT + ["space"]
        p.keys(*keys)
        screen(p, keys, timeout=30, what="the report, with standard output %s" % how)
        p.keys("Escape")
        exits_cleanly(p, "ESC after the report")
        err = p.stderr_text().splitlines()
        expect(len(err) == 1 and said in err[0], "standard error %r, want one line with %r" % (err, said))
        p.stderr_checked = True
    return case


def describe_the_windows_own_keys(p):
    """--describe tells the window's own keys too, each as it is pressed:
    F2's sound on and off, Ctrl+S where the files went, ESC the end; none
    of them reaches the program."""
    pictures = TOLD_HOME
    p.keys(*FAST_DEFAULT)
    first = stdout_lines_once(p, "Select S for Single Step mode; select ESC to terminate simulation; "
                              "select any key to start simulation.")
    p.keys("F2")
    p.keys("F2")
    p.keys("ctrl+s")
    names = saved_files(pictures, 1)
    p.keys("Escape")
    exits_cleanly(p, "ESC at the start wait")
    lines = p.stdout_text().splitlines()[len(first):]
    want = ["Sound on.", "Sound off.", "Ctrl+S: saved %s in %s (no run yet, so no table)." % (names[0], pictures),
            "The program ends."]
    expect(lines == want, "after the start wait --describe printed %r, want %r" % (lines, want))


def speak_with_no_speech_dispatcher(p):
    """--speak where no speech-dispatcher answers: said once, and the run
    goes on silent to its report."""
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report, with no speech-dispatcher")
    err = p.stderr_text().splitlines()
    expect(len(err) == 1 and err[0].startswith("slingshot: --speak: no speech-dispatcher could be reached") and
           "reason:" not in err[0],
           "standard error %r, want one line that says no speech-dispatcher could be reached, and why" % err)
    p.stderr_checked = True


def speak_and_describe(p):
    """--speak --describe, with a speech-dispatcher that logs what it is
    given and takes its time over each, and keys typed faster than their
    answers are said: each key cuts what was being said, as a screen reader
    does; what is said whole is what --describe printed, in its order, and
    from the run's start on (no key cuts it) everything but progress that
    gave way to newer news: the start, the closest approach, the verdict,
    the report and the hint. The letter typed is echoed besides."""
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report of a fast run, spoken")
    printed = stdout_lines_once(p, END_WAIT_WORDS)
    deadline = time.monotonic() + 60
    while END_WAIT_WORDS not in p.speech.utterances() and time.monotonic() < deadline:
        time.sleep(0.2)
    # Less the echo of the letter typed.
    said = [text for text in p.speech.utterances() if text != "n"]
    rest = iter(printed)
    expect(all(line in rest for line in said), "speech-dispatcher said:\n  %s\nnot in the order --describe printed:\n  %s"
           % ("\n  ".join(said), "\n  ".join(printed)))
    start = next(i for i, line in enumerate(printed) if line.startswith("The run starts:"))
    wanted = [line for line in printed[start:] if "comes into the magnified view" not in line]
    missing = [line for line in wanted if line not in said]
    expect(not missing, "from the run's start on, speech-dispatcher never said %r whole; it said:\n  %s"
           % (missing, "\n  ".join(said)))


def speak_echoes_the_typed_answer(p):
    """--speak, the window's only voice: a letter typed into an answer is
    said as it is typed, cutting the question short, and the answer after
    it; keys typed outside the questions are not echoed."""
    screen(p, [], what="the first question")
    at = time.time()
    p.keys("n")
    time.sleep(1.5)
    p.keys("Return", *FAST_DEFAULT[1:])
    time.sleep(1)
    started = time.time()
    p.keys("space")
    deadline = time.monotonic() + 30
    while not any(text.startswith("The run starts:") for _, text in p.speech.begun()) and time.monotonic() < deadline:
        time.sleep(0.2)
    begun = p.speech.begun()
    echo = [t for t, text in begun if t >= at and text == "n"]
    expect(echo and echo[0] - at <= 2.0, "the n typed was %s; speech began:\n  %s" % (
        "echoed %.2f s later" % (echo[0] - at) if echo else "never echoed",
        "\n  ".join("%.2f %s" % (t - at, text) for t, text in begun)))
    answer = [t for t, text in begun if text.startswith("Answer: n. Taken as the other choice: speed down.")]
    expect(answer and answer[0] > echo[0], "the answer was not said after the echo: %r" % begun)
    expect(not any(t >= started and text.strip() == "" for t, text in begun), "the key that started was echoed")


def speak_answers_a_key_first(p):
    """--speak: S pressed while the run's start and its progress are still
    being said is answered at once, by speech-dispatcher's log within 2 s of
    the key, before anything queued before it; the steps and the resume
    likewise; the verdict follows."""
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    time.sleep(3)
    pressed = []
    for key, answer in (("S", "Paused at frame "), ("S", "Step to frame "), ("S", "Step to frame "),
                        ("x", "Running again from frame ")):
        pressed.append((time.time(), key, answer))
        p.keys(key)
        time.sleep(2.5)
    deadline = time.monotonic() + 60
    while END_WAIT_WORDS not in p.speech.utterances() and time.monotonic() < deadline:
        time.sleep(0.2)
    timed = p.speech.timed()
    begun = p.speech.begun()
    for (at, key, answer), after in zip(pressed, [t for t, _, _ in pressed[1:]] + [float("inf")]):
        heard = [t for t, text in begun if at <= t < after and text.startswith(answer)]
        expect(heard and heard[0] - at <= 2.0, "%s at %.2f: %r began %s, want within 2 s; speech began:\n  %s"
               % (key, at, answer, "%.2f s later" % (heard[0] - at) if heard else "never",
                  "\n  ".join("%.2f %s" % (t - pressed[0][0], text) for t, text in begun)))
    verdict = [text for _, _, text in timed if text.endswith(": it escapes.")]
    expect(verdict, "the verdict was never said whole: %r" % [text for _, _, text in timed])


def speak_to_a_silent_server(p):
    """--speak to a server that takes the connection and never answers:
    the run goes on to its report all the same, and ESC ends the program
    cleanly."""
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report, with a speech server that never answers")
    expect(p.speech.taken, "the program never connected to the speech server")
    deadline = time.monotonic() + 8
    while not p.stderr_text() and time.monotonic() < deadline:
        time.sleep(0.2)
    err = p.stderr_text().splitlines()
    want = "slingshot: --speak: speech-dispatcher took the connection but does not answer; the run goes on silent"
    expect(err == [want], "standard error %r, want the one line %r" % (err, want))
    p.stderr_checked = True


# Under the sanitizers, a stack unwound through the system libraries, so
# that a leak of theirs is known by their names (tests/e2e/lsan.supp).
SLOW_UNWIND = ({"ASAN_OPTIONS": os.environ["ASAN_OPTIONS"] + ":fast_unwind_on_malloc=0"}
               if os.environ.get("ASAN_OPTIONS") else {})

SPEECH_RATE = 60.0  # characters a second: a fast run gives its words faster


def saved_files(folder, count, timeout=5):
    """The names of the files in folder, once there are count of them."""
    deadline = time.monotonic() + timeout
    while True:
        names = sorted(n for n in os.listdir(folder) if not n.startswith("."))
        if len(names) >= count or time.monotonic() > deadline:
            return names
        time.sleep(0.1)


def saved_name(name, before, after, scenario, extension, again=False):
    """Whether name is the whole name Ctrl+S gives a file saved between the
    clock readings before and after: slingshot-DATE-TIME, the scenario if
    there is one, a number from 2 on if again, then the extension."""
    m = re.fullmatch(r"slingshot-(\d{4}-\d\d-\d\d-\d{6})%s(-[2-9]|-[1-9]\d+)?\.%s"
                     % (re.escape("-" + scenario) if scenario else "", extension), name)
    if not m or (m.group(2) is not None and not again):
        return False
    seconds = range(int(before), int(after) + 1)
    return m.group(1) in {time.strftime("%Y-%m-%d-%H%M%S", time.localtime(t)) for t in seconds}


def same_bytes(path, want, what):
    with open(path, "rb") as f:
        got = f.read()
    expect(got == want, "%s: %s (%d bytes) differs from slingshot-render's (%d bytes)" %
           (what, os.path.basename(path), len(got), len(want)))


def ctrl_s_during_a_pause(p):
    """Ctrl+S in a paused run saves the screen and the frames so far as the
    render tool writes them for the same keys, and the pause stays as it was."""
    pictures = os.path.join(SAVE_HOME, "Bilder")
    start = FAST_DEFAULT + ["space"]
    p.keys(*start)
    time.sleep(2)
    p.keys("S")
    time.sleep(0.3)
    n = paused_frame(p, start)
    paused = start + ["@%d:S" % n]
    before = time.time()
    p.keys("ctrl+s")
    names = saved_files(pictures, 2)
    after = time.time()
    expect(len(names) == 2 and names[0][:-4] == names[1][:-4] and
           saved_name(names[0], before, after, "up-small-fast-m0", "csv") and
           saved_name(names[1], before, after, "up-small-fast-m0", "png"),
           "Ctrl+S saved %r in the Pictures folder, want a .csv and a .png named by the date and time and the "
           "scenario" % names)
    same_bytes(os.path.join(pictures, names[1]), rendered(p, "want.png", paused), "the saved picture")
    same_bytes(os.path.join(pictures, names[0]), rendered(p, "want.csv", paused), "the saved table")
    title = p.xprop("WM_NAME")
    expect("saved" in title and pictures in title, "the title bar says %r, want where the files went" % title)
    time.sleep(1.0)
    screen(p, paused, timeout=0, what="still paused at frame %d after Ctrl+S" % n)
    p.keys("S")
    screen(p, paused + ["S"], what="S after Ctrl+S steps exactly one frame")
    # Saved again, perhaps in the same second: new names, the first files
    # untouched.
    before = time.time()
    p.keys("ctrl+s")
    again = [m for m in saved_files(pictures, 4) if m not in names]
    after = time.time()
    expect(len(again) == 2 and all(saved_name(m, before, after, "up-small-fast-m0", e, again=True)
                                   for m, e in zip(again, ("csv", "png"))),
           "the second Ctrl+S saved %r beside %r, want two new files named by their own time" % (again, names))
    same_bytes(os.path.join(pictures, again[0]), rendered(p, "again.csv", paused + ["S"]), "the second table")
    same_bytes(os.path.join(pictures, names[0]), rendered(p, "want.csv", paused), "the first table, kept")
    time.sleep(5.5)
    title = p.xprop("WM_NAME")
    expect('"Sling shot"' in title, "after a few seconds the title is %r, want the window's own" % title)


def ctrl_s_at_the_first_question(p):
    """With no user directories, Ctrl+S saves the picture into the home
    folder; there is no run yet, so no table; the answer is not touched."""
    screen(p, [], what="the first question")
    # Held down: saved once, however long it repeats. S is let go first: a
    # repeat of it after Ctrl is up would be an s typed.
    before = time.time()
    p.key_down("ctrl")
    p.key_down("s")
    time.sleep(1.5)
    p.key_up("s")
    p.key_up("ctrl")
    names = saved_files(BARE_HOME, 1)
    after = time.time()
    time.sleep(0.5)
    names = saved_files(BARE_HOME, 1)
    expect(len(names) == 1 and saved_name(names[0], before, after, "", "png"),
           "Ctrl+S held for 1.5 s saved %r in the home folder, want one .png named by the date and time" % names)
    same_bytes(os.path.join(BARE_HOME, names[0]), rendered(p, "first.png", []), "the saved picture")
    time.sleep(0.5)
    p.keys("n")
    screen(p, ["n"], what="Ctrl+S typed nothing into the answer")


def ctrl_s_with_user_dirs_not_to_read(home):
    """Ctrl+S where the user directories file is a pipe or leads to an
    endless device: it is never waited on nor read, the picture goes to the
    home folder and the title says why; ESC then ends the window within a
    second."""
    def case(p):
        screen(p, [], what="the first question")
        p.keys("ctrl+s")
        names = saved_files(home, 2)
        expect(len(names) == 2 and names[1].endswith(".png"),
               "Ctrl+S saved %r in the home folder, want a .png beside .config" % names)
        title = p.xprop("WM_NAME")
        want = "the Pictures folder is unknown: %s/.config/user-dirs.dirs: not a plain file" % home
        expect(want in title, "the title bar says %r, want %r in it" % (title, want))
        p.keys("Escape")
        rc = p.wait_exit(1)
        expect(rc == 0, "ESC after Ctrl+S: exit status %s within a second, want 0" % rc)
    return case


RUNS_FILE = os.path.join(scratch_folder("runs"), "runs.csv")
KILLED_RUNS_FILE = os.path.join(scratch_folder("runs-killed"), "runs.csv")
RUNS_HEADER = "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3\n"


def disk_audio(case):
    """What makes SDL play into a file of the case's own. The driver writes
    a buffer every 10 ms, twice as fast as it plays: at its own pace (every
    21 ms) a machine busy with two checks side by side starved its thread
    until a quarter of a second was queued, and the window, as it should,
    dropped what came faster than it played; the files then missed samples."""
    path = os.path.join(tempfile.gettempdir(), "slingshot-window-%s-%d.raw" % (case, os.getpid()))
    return {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": path, "SDL_DISKAUDIODELAY": "10"}


def disk_sound(p):
    """What SDL's disk audio driver wrote: the samples played, with the
    silence it plays where nothing is queued."""
    path = p.env["SDL_DISKAUDIOFILE"]
    with open(path, "rb") as f:
        data = f.read()
    os.unlink(path)
    return list(struct.unpack("<%dh" % (len(data) // 2), data))


def same_sound_as_the_wav(p, keys, played):
    """The samples played are those of the render tool's WAV for the same
    keys, bit for bit, whatever silence the player put between them."""
    wav = os.path.join(p.dir, "want.wav")
    subprocess.run([p.render, wav, *keys], check=True, capture_output=True)
    want, _ = sound_track.read_wav(wav)
    got, want = sound_track.without_silence(played), sound_track.without_silence(want)
    first = next((i for i, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
    expect(got == want, "the window played %d samples that are not silence, the WAV has %d; the first %d agree"
           % (len(got), len(want), first))


def sound_of_a_fast_run(p):
    # SDL's disk driver says on standard error that it is in use.
    p.stderr_checked = True
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    screen(p, keys, timeout=30, what="the report")
    time.sleep(1)  # the end notes, 0.5 s
    p.keys("Escape")
    exits_cleanly(p, "ESC after the report, the sound on")
    same_sound_as_the_wav(p, keys, disk_sound(p))


def f2_switches_the_sound(p):
    """F2 is the window's: typed into an answer it is not there, at the end
    wait it starts no new cycle; pressed at the start wait it turns the
    sound on, and the whole run is heard."""
    p.stderr_checked = True
    p.keys("y", "F2", "F2")
    screen(p, ["y"], what="the answer holds y and nothing else")
    answers = ["y", "Return", "Return", "n", "Return", "Return"]
    p.keys(*answers[1:])
    screen(p, answers, what="the start wait")
    p.keys("F2", "space")
    screen(p, answers + ["space"], timeout=30, what="the report")
    time.sleep(1)
    p.keys("F2")
    time.sleep(0.5)
    screen(p, answers + ["space"], timeout=0, what="the report still there after F2")
    p.keys("Escape")
    exits_cleanly(p, "ESC after the report")
    same_sound_as_the_wav(p, answers + ["space"], disk_sound(p))


def f2_held_during_a_run(p):
    """F2 held down during a run with the sound on turns it off once, however
    long it repeats: what is heard is the run's beginning, sample for
    sample, and nothing after."""
    p.stderr_checked = True
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    time.sleep(3)
    # Held for one repeat of the keyboard's, 200 ms after the press, the
    # next due a second later: were it taken as a press, the sound would be
    # on again.
    display = xwindow.Display(p.server.display)
    try:
        display.set_key_repeat(200, 1000)
    finally:
        display.close()
    p.key_down("F2")
    time.sleep(0.7)
    p.key_up("F2")
    screen(p, keys, timeout=30, what="the report")
    time.sleep(1)
    p.keys("Escape")
    exits_cleanly(p, "ESC after the report")
    played = sound_track.without_silence(disk_sound(p))
    wav = os.path.join(p.dir, "want.wav")
    subprocess.run([p.render, wav, *keys], check=True, capture_output=True)
    want = sound_track.without_silence(sound_track.read_wav(wav)[0])
    expect(0 < len(played) < len(want) and played == want[:len(played)],
           "with F2 held the window played %d samples that are not silence, want the first part of the WAV's %d "
           "and nothing after" % (len(played), len(want)))


def without_a_sound_device(p):
    """--sound where SDL has no audio device: the run as without it, and one
    line on standard error, however often F2 is pressed."""
    keys = FAST_DEFAULT + ["space"]
    p.keys("F2", "F2", *keys)
    screen(p, keys, timeout=30, what="the report, silently")
    p.keys("Escape")
    exits_cleanly(p, "ESC after the silent run")
    lines = p.stderr_text().splitlines()
    expect(len(lines) == 1 and lines[0].startswith("slingshot: no sound (") and
           lines[0].endswith("); the window runs silent"), "standard error %r, want one line that says so" % lines)
    p.stderr_checked = True


def one_cycle(p, answers, before):
    """Answers, a key to start, the report, and a key for the next cycle."""
    keys = answers + ["space"]
    p.keys(*keys)
    screen(p, before + keys, timeout=40, what="the report after " + " ".join(answers))
    p.keys("x")
    return before + keys + ["x"]


def runs_after_three_cycles(p):
    """--runs: one row a finished run, in order, with its scenario, figures
    and verdict."""
    keys = one_cycle(p, FAST_DEFAULT, [])
    keys = one_cycle(p, ["n", "Return", "n", "Return", "n", "Return", "n", "Return"], keys)
    one_cycle(p, ["Return", "Return", "n", "Return", "n", "Return"], keys)
    with open(RUNS_FILE) as f:
        lines = f.read().split("\n")
    want = [RUNS_HEADER.strip(),
            "up,small,fast,0,51.64,44.90,38.59,", "down,large,fast,20,51.64,27.92,40.69,",
            "up,small,fast,20,51.64,44.76,38.61,", ""]
    verdicts = [None, "escapes", "falls back", "escapes", None]
    expect(len(lines) == len(want), "the table holds %r, want a header and three rows" % lines)
    for line, start, verdict in zip(lines, want, verdicts):
        expect(line.startswith(start) and (verdict is None or line.endswith("," + verdict)),
               "row %r, want %r...%s" % (line, start, verdict))


def runs_killed_mid_run(p):
    """A program killed during a run leaves the rows of the finished runs,
    whole, and nothing of the unfinished one."""
    one_cycle(p, FAST_DEFAULT, [])
    p.keys(*FAST_DEFAULT, "space")
    time.sleep(2)
    p.proc.kill()
    p.proc.wait()
    with open(KILLED_RUNS_FILE) as f:
        text = f.read()
    lines = text.split("\n")
    expect(len(lines) == 3 and lines[0] + "\n" == RUNS_HEADER and lines[1].endswith(",escapes") and lines[2] == "",
           "after a kill mid-run the table holds %r, want the header and one whole row" % text)


EXPLORED = ["--m2-angle", "98.6", "--launch-speed=1.02", "--m3-mass", "5"]
EXPLORED_RUNS_FILE = os.path.join(scratch_folder("runs-explored"), "runs.csv")


def explored_run(p):
    """Start values on the command line: the window shows the run they start
    as the render tool draws it with the same values, and the table of runs
    keeps them."""
    keys = FAST_DEFAULT + ["space"]
    p.keys(*keys)
    ok, why = p.wait_for_screen(keys, 30, EXPLORED)
    expect(ok, "the report of the explored run: %s" % why)
    with open(EXPLORED_RUNS_FILE) as f:
        lines = f.read().split("\n")
    want = [RUNS_HEADER.strip() + ",mass m2,launch speed,explored",
            "up,small,fast,5,52.67,", ",100,1.02,m2-angle launch-speed m3-mass", ""]
    expect(len(lines) == 3 and lines[0] == want[0] and lines[1].startswith(want[1]) and lines[1].endswith(want[2])
           and lines[2] == "", "the table holds %r, want its longer header and the explored run's row" % lines)


CASES = [
    ("--m2-angle 98.6 --launch-speed=1.02 --m3-mass 5 --runs: the run those values start, and its row",
     explored_run, {"args": EXPLORED + ["--runs", EXPLORED_RUNS_FILE]}),
    ("Ctrl+S during a pause: the render tool's PNG and CSV in the Pictures folder; the pause kept",
     ctrl_s_during_a_pause, {"env": SAVE_ENV}),
    ("Ctrl+S at the first question, no user directories: the PNG in the home folder", ctrl_s_at_the_first_question,
     {"env": BARE_ENV}),
    ("Ctrl+S, the user directories file a pipe: saved in the home folder, said; ESC ends it within a second",
     ctrl_s_with_user_dirs_not_to_read(FIFO_HOME), {"env": {"HOME": FIFO_HOME, "XDG_CONFIG_HOME": ""}}),
    ("Ctrl+S, the user directories file a link to /dev/zero: saved in the home folder, said; ESC ends it",
     ctrl_s_with_user_dirs_not_to_read(ENDLESS_HOME), {"env": {"HOME": ENDLESS_HOME, "XDG_CONFIG_HOME": ""}}),
    ("--runs after three cycles: three rows", runs_after_three_cycles, {"args": ["--runs", RUNS_FILE]}),
    ("--runs, killed during the second run: one whole row", runs_killed_mid_run,
     {"args": ["--runs", KILLED_RUNS_FILE]}),
    ("--describe: a paused run told line by line, as the render tool's OUT.txt", describe_one_run,
     {"args": ["--describe"], "stdout": "file"}),
    ("--describe: F2, Ctrl+S and ESC told as they are pressed", describe_the_windows_own_keys,
     {"args": ["--describe"], "stdout": "file",
      "env": {"HOME": TOLD_HOME, "XDG_CONFIG_HOME": "", "SDL_AUDIODRIVER": "dummy"}}),
    ("--describe with standard output closed: one line on standard error, the run goes on",
     describe_with_stdout("closed", "--describe: standard output is not open"),
     {"args": ["--describe"], "stdout": "closed"}),
    ("--describe into a pipe with no reader: one line on standard error, the run goes on",
     describe_with_stdout("a broken pipe", "--describe: cannot write to standard output (Broken pipe)"),
     {"args": ["--describe"], "stdout": "broken"}),
    ("--speak with no speech-dispatcher: one line on standard error, the run goes on silent",
     speak_with_no_speech_dispatcher,
     {"args": ["--speak"], "env": dict(SLOW_UNWIND, SPEECHD_ADDRESS="unix_socket:/nonexistent/slingshot-speech")}),
    ("--speak --describe: what is said whole is in the order printed, and from the start on all but old progress",
     speak_and_describe, {"args": ["--speak", "--describe"], "stdout": "file", "speech": SPEECH_RATE}),
    ("--speak: a letter typed into an answer is echoed as it is typed, the answer after it",
     speak_echoes_the_typed_answer, {"args": ["--speak"], "speech": 15.0}),
    ("--speak: S, S, S and a key in a fast run each answered within 2 s, before what waited",
     speak_answers_a_key_first, {"args": ["--speak"], "speech": 15.0}),
    ("--speak to a server that never answers: said once, the run goes on to its report, ESC ends it",
     speak_to_a_silent_server, {"args": ["--speak"], "speech": "silent"}),
    ("four Enters and a key: the finished default run", finished_default_run, {}),
    ("n to all four: the report of that scenario", all_answers_n, {}),
    ("ESC at the start wait: exit 0, no run", escape_at_start_wait, {}),
    ("S at the start wait: an ordinary run", s_at_start_wait, {}),
    ("S during a slow run: pause, step, resume", single_step_in_slow_run, {}),
    ("S during a fast run: every frame shown, so S pauses it", s_pauses_a_fast_run, {}),
    ("window closed at the dialog", close_at_dialog, {}),
    ("window closed during a run", close_during_run, {}),
    ("window closed during a pause", close_during_pause, {}),
    ("a key at the end wait: the questions again", key_at_end_wait, {}),
    ("a storm of keys, then ESC: the program ends within a second", key_storm_then_escape, {}),
    ("S held for 3 s steps the run and stops when let go", held_s_stops_with_the_key, {}),
    ("S held from the start wait steps the run to its report, which stays until a new press",
     s_held_to_the_report, {}),
    ("F11, Alt+Enter and Alt+letter never reach the program as keys", window_keys_never_reach_the_program, {}),
    ("--sound, a fast run through SDL's disk audio driver: the render tool's WAV, sample for sample",
     sound_of_a_fast_run, {"args": ["--sound"], "env": disk_audio("sound")}),
    ("F2 never reaches the program; at the start wait it turns the sound on for the whole run",
     f2_switches_the_sound, {"env": disk_audio("f2")}),
    ("--sound, F2 held during a run: the sound turned off once, the run's beginning heard and nothing after",
     f2_held_during_a_run, {"args": ["--sound"], "env": disk_audio("f2-held")}),
    ("--sound with no sound device: the run goes on silently, said once", without_a_sound_device,
     {"args": ["--sound"], "env": {"SDL_AUDIODRIVER": "no-such-driver"}}),
    ("--whole-scale: the window opens at the largest whole scale and resizes by whole numbers",
     window_scales_by_whole_numbers, {"size": "1400x1100", "args": ["--whole-scale"]}),
    ("--whole-scale, resized twice during a run: the finished run is all there", resize_during_a_run,
     {"size": "1400x1100", "args": ["--whole-scale"]}),
    ("covered by another window, unmapped and mapped: drawn again", redraw_after_covered_or_unmapped, {}),
    ("under a window manager: minimum size 640 x 480, the program's icon", window_manager_hints_and_icon,
     {"size": "1024x768", "wm": True, "args": ["--whole-scale"]}),
    ("under a window manager, --whole-scale: full screen and back, by F11 and Alt+Enter", fullscreen_and_back,
     {"size": "1400x1100", "wm": True, "args": ["--whole-scale"]}),
    ("under a window manager, quick F11 presses: applied in order, the last one wins", quick_toggles_in_order,
     {"size": "1024x768", "wm": True, "args": ["--whole-scale"]}),
    ("a 1280 x 1024 screen: the window opens centred at 1280 x 960", opens_centred_at_its_final_size,
     {"size": "1280x1024"}),
    ("a 1280 x 1024 screen drawn through GL (SDL_FRAMEBUFFER_ACCELERATION=1): the window opens centred",
     opens_centred_at_its_final_size,
     {"size": "1280x1024", "env": dict(GL_LEAKS_UNNAMED, SDL_FRAMEBUFFER_ACCELERATION="1")}),
    ("DISPLAY names the second screen (:N.1), the first of 8 bits: the window opens there, centred",
     opens_centred_at_its_final_size, {"depth": 8, "second_screen": "1280x1024x24"}),
    ("a 1280 x 1024 screen of 30 bits a pixel: the window opens centred at 1280 x 960",
     opens_centred_at_its_final_size, {"size": "1280x1024", "depth": 30, "env": GL_LEAKS_UNNAMED}),
    ("a 1024 x 768 screen: the window fills it, the picture is the scaler's", fills_the_screen,
     {"size": "1024x768"}),
    ("under a window manager at 1366 x 768: on the screen, and full screen at scale 1.6", full_screen_at_1366x768,
     {"size": "1366x768", "wm": True}),
    ("--whole-scale on a 1024 x 768 screen: the 640 x 480 picture", whole_scale_keeps_the_old_picture,
     {"size": "1024x768", "args": ["--whole-scale"]}),
    ("--whole-scale in full screen at 1366 x 768: the 640 x 480 picture", whole_scale_keeps_the_old_picture,
     {"size": "1366x768", "wm": True, "args": ["--whole-scale"]}),
    ("a 320 x 240 screen: the window on it, the picture fitted, full screen and back", smaller_than_the_screen,
     {"size": "320x240", "wm": True}),
    ("a display of 16 bits a pixel", at_depth_16, {"depth": 16}),
    ("a display of 8 bits a pixel: refused in a line that names its depth", None, {"depth": 8}),
    ("a display of 30 bits a pixel: the report, pixel for pixel", at_depth_30,
     {"depth": 30, "env": GL_LEAKS_UNNAMED}),
    ("under a window manager, 20 s of unmap, resize and map during a run: still running, then ESC", frame_race,
     {"size": "1280x1024", "wm": True}),
    ("the window destroyed by another client at the dialog: a clean end",
     destroyed_by_another_client([], shown=True), {}),
    ("under a window manager, the window destroyed by another client during a run: a clean end",
     destroyed_by_another_client(FAST_DEFAULT + ["space"]), {"wm": True}),
    ("the window destroyed by another client at the report: a clean end",
     destroyed_by_another_client(FAST_DEFAULT + ["space"], shown=True), {}),
    ("SIGINT at the dialog: exit status 130", ended_by_signal([], signal.SIGINT), {}),
    ("SIGTERM during a run: exit status 143", ended_by_signal(SLOW_DEFAULT + ["space"], signal.SIGTERM), {}),
    ("SIGTERM with the X server stopped: exit status 143 within 2 s",
     ended_by_signal(SLOW_DEFAULT + ["space"], signal.SIGTERM, stop_x=True), {}),
    ("the X server killed during a run: one line that says so, exit status 1", x_server_killed, {}),
]


def refused_display(binary, server):
    """A display the window cannot draw on: one line that names its depth,
    exit status 1, and no window left waiting for keys."""
    r = subprocess.run([binary], env=server.env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                       timeout=20)
    lines = r.stderr.splitlines()
    want = "slingshot: cannot draw in the window: the X display %s has a depth of 8 bits" % server.display
    expect(r.returncode == 1, "exit status %d, want 1" % r.returncode)
    expect(len(lines) == 1 and lines[0].startswith(want), "standard error %r, want one line starting %r"
           % (lines, want))


def run_case(binary, render, failed_dir, name, body, server_options):
    server_options = dict(server_options)
    args = server_options.pop("args", ())
    env = server_options.pop("env", None)
    stdout = server_options.pop("stdout", "null")
    speech_rate = server_options.pop("speech", None)
    server = xwindow.XServer(**server_options)
    p = speech = None
    try:
        if body is None:
            refused_display(binary, server)
            return None
        if speech_rate:
            try:
                speech = (logging_speech.SilentServer(scratch_folder("speech")) if speech_rate == "silent" else
                          logging_speech.LoggingSpeech(scratch_folder("speech"), speech_rate))
            except logging_speech.Unavailable as e:
                print("skipped %s: %s" % (name, e))
                return None
            env = dict(env or {}, **speech.env())
        p = xwindow.Program(binary, render, server, args, env, stdout)
        p.speech = speech
        body(p)
        # Every case ends the program as a user would, and it must end
        # cleanly: status 0, nothing on standard error (where the sanitizers
        # and Xlib report).
        if p.proc.poll() is None:
            p.keys("Escape")
            exits_cleanly(p, "ESC at the end of the case")
        err = p.stderr_text().strip()
        expect(getattr(p, "stderr_checked", False) or not err, "the program wrote to standard error")
        return None
    except Exception as e:  # noqa: BLE001 - every failure is reported by case
        detail = failure_detail(e)
        if p:
            err = p.stderr_text().strip()
            detail += "\nthe program's standard error: " + (err.replace("\n", "\n    ") if err else "(empty)")
            shot = p.last_capture()
            if shot and failed_dir:
                os.makedirs(failed_dir, exist_ok=True)
                kept = os.path.join(failed_dir, file_name(name) + ".png")
                shutil.copy(shot, kept)
                detail += "\nthe last capture: " + kept
            elif shot:
                p.keep = True
                detail += "\nthe last capture: " + shot
        return detail
    finally:
        if p:
            p.stop()
        if speech:
            speech.stop()
        server.stop()


# The goals the measurement holds the program to.
GOALS = {"startup_ms": 80, "slow_2": 1.0, "slow_3": 1.5, "slow_sound": 1.0}


def _expected_grey_pixels(render, keys, rows):
    """Light grey pixels in the first `rows` pixel rows of the screen the
    keys lead to, the cursor drawn in (the dialog's text colour)."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        png = os.path.join(d, "want.png")
        subprocess.run([render, "--cursor", png, *keys], check=True)
        rgb = subprocess.run(["convert", png, "-crop", "640x%d+0+0" % rows, "rgb:-"], check=True,
                             capture_output=True).stdout
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i:i + 3] == b"\xaa\xaa\xaa")


def _window_place(server_size, scale):
    """Where the window opens on a display without a window manager:
    centred, scale x 640 by scale x 480."""
    w, h = server_size
    return (w - 640 * scale) // 2, (h - 480 * scale) // 2


def _session_bus():
    """A D-Bus session bus of the measurement's own, as a desktop has one.
    Without it libdbus starts one for the X display (dbus-launch) the first
    time a program asks, and each try on a fresh X server would count that."""
    if shutil.which("dbus-daemon") is None:
        return None, {}
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"], stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    address = bus.stdout.readline().decode().strip()
    return bus, {"DBUS_SESSION_BUS_ADDRESS": address}


def measure_startup(binary, render, tries=5):
    """Milliseconds from exec to the first question on the screen, the
    median of some tries: the first question's row is read straight from
    the X server every few milliseconds."""
    size, scale = (1280, 1024), 2
    want = _expected_grey_pixels(render, [], 16) * scale * scale
    x, y = _window_place(size, scale)
    times = []
    bus, bus_env = _session_bus()
    try:
        for _ in range(tries):
            server = xwindow.XServer("%dx%d" % size)
            display = xwindow.Display(server.display)
            proc = None
            try:
                t0 = time.monotonic()
                proc = subprocess.Popen([binary], env=server.env(**bus_env), stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                while display.count_colour(x, y, 640 * scale, 16 * scale, (0xAA, 0xAA, 0xAA)) != want:
                    if time.monotonic() - t0 > 30 or proc.poll() is not None:
                        raise Failure("the first question did not appear")
                    time.sleep(0.002)
                times.append((time.monotonic() - t0) * 1000)
            finally:
                if proc:
                    proc.kill()
                    proc.wait()
                display.close()
                server.stop()
    finally:
        if bus:
            bus.kill()
            bus.wait()
    times.sort()
    return times[len(times) // 2]


def floor_program(binary):
    """The least SDL programs' binary, built beside the program's (bench/)."""
    path = os.path.join(os.path.dirname(os.path.abspath(binary)), "bench", "slingshot_window_floor")
    return path if os.access(path, os.X_OK) else None


def _window_on(binary, size, env):
    """Where the program opens its window on a screen of that size, with
    no window manager: (x, y, width, height)."""
    server = xwindow.XServer("%dx%d" % size)
    p = None
    try:
        p = xwindow.Program(binary, None, server, env=env)
        return p.position() + p.geometry()
    finally:
        if p:
            p.stop()
        server.stop()


def _first_pixels_ms(command, env, size, x, y, w, rows):
    """Milliseconds from exec until the window's first rows show a pixel
    that is not black, read straight from the X server."""
    server = xwindow.XServer("%dx%d" % size)
    display = xwindow.Display(server.display)
    proc = None
    try:
        t0 = time.monotonic()
        proc = subprocess.Popen(command, env=server.env(**env), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        while display.count_colour(x, y, w, rows, (0, 0, 0)) == w * rows:
            if time.monotonic() - t0 > 30 or proc.poll() is not None:
                raise Failure("%s showed nothing" % os.path.basename(command[0]))
            time.sleep(0.001)
        return (time.monotonic() - t0) * 1000
    finally:
        if proc:
            proc.kill()
            proc.wait()
        display.close()
        server.stop()


def _peak_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def _program_peak_kib(binary, render, size, env):
    """The program's peak memory (KiB) on a screen of that size, once its
    first question shows and again once a fast run has shown its report."""
    server = xwindow.XServer("%dx%d" % size)
    p = None
    try:
        p = xwindow.Program(binary, render, server, env=env)
        scaled_picture(p, [], what="the first question")
        first = _peak_kib(p.proc.pid)
        p.keys(*FAST_DEFAULT, "space")
        scaled_picture(p, FAST_DEFAULT + ["space"], what="the fast run's report", timeout=90)
        return first, _peak_kib(p.proc.pid)
    finally:
        if p:
            p.stop()
        server.stop()


def _floor_peak_kib(floor, picture, size, place, env):
    """The least program's peak memory (KiB) showing the picture."""
    server = xwindow.XServer("%dx%d" % size)
    display = xwindow.Display(server.display)
    proc = None
    try:
        x, y, w, h = place
        proc = subprocess.Popen([floor, "show", picture, str(w), str(h)], env=server.env(**env),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while display.count_colour(x, y, w, h, (0, 0, 0)) == w * h:
            if time.monotonic() > deadline or proc.poll() is not None:
                raise Failure("the least program showed nothing")
            time.sleep(0.01)
        time.sleep(0.3)
        return _peak_kib(proc.pid)
    finally:
        if proc:
            proc.kill()
            proc.wait()
        display.close()
        server.stop()


def _slow_run_share(command, env, size, keys_first, seconds):
    """A core's share the program takes over some seconds of a slow run in
    full screen (F11, then the keys), or of the floor presenting the same
    areas; with the X server's. Under a window manager, which makes a
    window full screen."""
    server = xwindow.XServer("%dx%d" % size, wm=True)
    proc = None
    try:
        if keys_first:
            p = xwindow.Program(command[0], None, server, command[1:], env)
            proc = p.proc
            p.keys("F11")
            time.sleep(1.0)
            expect(p.geometry() == size, "F11 left the window at %dx%d" % p.geometry())
            p.keys(*SLOW_DEFAULT)
            time.sleep(0.5)
            p.keys("space")
        else:
            proc = subprocess.Popen(command, env=server.env(**env), stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.5)
        expect(proc.poll() is None, "%s ended early" % os.path.basename(command[0]))
        return _share([proc.pid, server.proc.pid], seconds)
    finally:
        if proc:
            proc.kill()
            proc.wait()
        server.stop()


def _in_turns(runs, measures):
    """Each of measures (a dict of name to a function) run `runs` times,
    in turns, the order turned round each time: name to the figures."""
    figures = {name: [] for name in measures}
    for n in range(runs):
        for name in (list(measures) if n % 2 == 0 else list(reversed(list(measures)))):
            figures[name].append(measures[name]())
    return figures


def measure_against_floors(binary, render, floor, runs=7, slow_runs=5, seconds=6):
    """The window against the least SDL programs, in interleaved runs: its
    first pixels after exec, beside a program that opens a window of the
    same size and fills it, on two screens; its peak memory beside a
    program showing the same picture, at three sizes; and a full-screen
    slow run, beside a program presenting the same areas each clock tick.
    All inside a session bus of their own."""
    import tempfile
    bus, bus_env = _session_bus()

    def line(what, unit, figures, goal=1.1, index=None, fmt="%7.2f"):
        got = {k: sorted(v if index is None else [f[index] for f in v]) for k, v in figures.items()}
        low = {k: v[0] for k, v in got.items()}
        mid = {k: v[len(v) // 2] for k, v in got.items()}
        print(("%-58s program min " + fmt + " median " + fmt + " %s; floor min " + fmt + " median " + fmt +
               "; ratio of medians %.2f (goal <= %.1f)")
              % (what, low["program"], mid["program"], unit, low["floor"], mid["floor"],
                 mid["program"] / mid["floor"] if mid["floor"] else float("inf"), goal))

    try:
        for size in ((1280, 1024), (1400, 1100)):
            x, y, w, h = _window_on(binary, size, bus_env)
            rows = -(-16 * h // 480)  # the first text row's
            first = _in_turns(runs, {
                "program": lambda: _first_pixels_ms([binary], bus_env, size, x, y, w, rows),
                "floor": lambda: _first_pixels_ms([floor, "fill", str(w), str(h)], bus_env, size, x, y, w, rows)})
            line("first pixels after exec, %dx%d window on %dx%d" % (w, h, *size), "ms", first)
        with tempfile.TemporaryDirectory() as d:
            screen = os.path.join(d, "first.png")
            subprocess.run([render, "--cursor", screen], check=True)
            for size in ((640, 480), (1920, 1080), (3840, 2160)):
                place = _window_on(binary, size, bus_env)
                shown, picture = os.path.join(d, "shown.png"), os.path.join(d, "shown.bgra")
                subprocess.run([scaled_picture_tool(render), screen, str(place[2]), str(place[3]), "fit", shown],
                               check=True, capture_output=True)
                subprocess.run(["convert", shown, "-depth", "8", "bgra:" + picture], check=True)
                peaks = _in_turns(2, {"program": lambda: _program_peak_kib(binary, render, size, bus_env),
                                      "floor": lambda: _floor_peak_kib(floor, picture, size, place, bus_env)})
                line("peak memory at the first question, %dx%d window" % place[2:], "KiB",
                     {"program": [p[0] for p in peaks["program"]], "floor": peaks["floor"]}, fmt="%7.0f")
                line("peak memory over a fast run, %dx%d window" % place[2:], "KiB",
                     {"program": [p[1] for p in peaks["program"]], "floor": peaks["floor"]}, fmt="%7.0f")
        size = (1280, 1024)
        slow = _in_turns(slow_runs, {"program": lambda: _slow_run_share([binary], bus_env, size, True, seconds),
                                     "floor": lambda: _slow_run_share([floor, "ticks"], bus_env, size, False, seconds)})
        line("full-screen slow run, its process", "%", slow, index=0)
        line("full-screen slow run, the X server", "%", slow, index=1)
    finally:
        if bus:
            bus.kill()
            bus.wait()


def _cpu_ns(pid):
    """Processor time of all of a process's threads so far, in nanoseconds."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except FileNotFoundError:
            pass
    return total


def _share(pids, seconds):
    """Each process's share of a core over the next few seconds, in %."""
    c0, t0 = [_cpu_ns(p) for p in pids], time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - t0
    return [(_cpu_ns(p) - c) / 1e9 / elapsed * 100 for p, c in zip(pids, c0)]


def _time_to_screen(p, render, scale, server_size, key, keys, timeout=60):
    """Seconds from pressing the key until the window shows, pixel for
    pixel, the screen the keys lead to: the window is read straight from
    the X server every few milliseconds."""
    import tempfile
    with tempfile.TemporaryDirectory() as d:
        png = os.path.join(d, "want.png")
        subprocess.run([render, png, *keys], check=True)
        want = subprocess.run(["convert", png, "-sample", "%d%%" % (100 * scale), "-depth", "8", "bgra:-"],
                              check=True, capture_output=True).stdout
    x, y = _window_place(server_size, scale)
    display = xwindow.Display(p.server.display)
    try:
        p.keys(key)
        t0 = time.monotonic()
        while not display.shows(x, y, 640 * scale, 480 * scale, want):
            expect(time.monotonic() - t0 < timeout, "the screen of %s did not appear" % " ".join(keys))
            time.sleep(0.005)
        return time.monotonic() - t0
    finally:
        display.close()


def measure_sound(binary, render, seconds=10):
    """The processor's time taken during a slow run at scale 2 with the sound
    on, SDL's audio thread among the program's: played through SDL's disk
    driver into /dev/null, as fast as a sound card takes it."""
    server = xwindow.XServer("1280x1024")
    p = None
    try:
        p = xwindow.Program(binary, render, server, ["--sound"],
                            {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": "/dev/null"})
        p.keys(*SLOW_DEFAULT)
        screen(p, SLOW_DEFAULT)
        p.keys("space")
        time.sleep(1)
        slow, _ = _share([p.proc.pid, server.proc.pid], seconds)
        p.keys("Escape")
        p.wait_exit(10)
        return slow
    finally:
        if p:
            p.stop()
        server.stop()


def measure_running(binary, render, scale, seconds=10):
    """The processor's time taken at the start wait and during a slow run
    (the program's and the X server's), the peak memory, and how long a fast
    run takes from the start key to its report."""
    size = {2: (1280, 1024), 3: (1920, 1536)}[scale]
    server = xwindow.XServer("%dx%d" % size)
    p = None
    try:
        p = xwindow.Program(binary, render, server)
        p.keys(*SLOW_DEFAULT)
        screen(p, SLOW_DEFAULT)
        idle, _ = _share([p.proc.pid, server.proc.pid], 3)
        p.keys("space")
        time.sleep(1)
        slow, slow_x = _share([p.proc.pid, server.proc.pid], seconds)
        peak = p.peak_memory_kib()
        p.keys("Escape")
        p.wait_exit(10)
        p.stop()
        p = xwindow.Program(binary, render, server)
        p.keys(*FAST_DEFAULT)
        screen(p, FAST_DEFAULT)
        fast = _time_to_screen(p, render, scale, size, "space", FAST_DEFAULT + ["space"])
        return {"idle": idle, "slow": slow, "slow_x": slow_x, "peak_kib": peak, "fast_s": fast}
    finally:
        if p:
            p.stop()
        server.stop()


def measure_one(binary, render):
    m2 = measure_running(binary, render, 2)
    m3 = measure_running(binary, render, 3)
    return {"startup_ms": measure_startup(binary, render), "peak_kib": max(m2["peak_kib"], m3["peak_kib"]),
            "idle": m2["idle"], "slow_2": m2["slow"], "slow_2_x": m2["slow_x"], "slow_3": m3["slow"],
            "slow_3_x": m3["slow_x"], "fast_s": m2["fast_s"], "slow_sound": measure_sound(binary, render)}


ROWS = [
    ("first question on screen after exec (median of 5)", "startup_ms", "%.0f ms", "<= %d ms"),
    ("peak memory (VmHWM)", "peak_kib", "%.0f KiB", None),
    ("start wait, program", "idle", "%.2f %%", None),
    ("slow run at scale 2, program", "slow_2", "%.2f %%", "<= %.1f %%"),
    ("slow run at scale 2, X server", "slow_2_x", "%.2f %%", None),
    ("slow run at scale 3, program", "slow_3", "%.2f %%", "<= %.1f %%"),
    ("slow run at scale 3, X server", "slow_3_x", "%.2f %%", None),
    ("fast run, start key to report on screen", "fast_s", "%.2f s", None),
    ("slow run at scale 2 with --sound, program", "slow_sound", "%.2f %%", "<= %.1f %%"),
]


def measure(binary, render, baseline=None):
    """Startup time, processor time and peak memory of the real program,
    and of a baseline build beside it when one is given."""
    columns = [("this build", measure_one(binary, render))]
    if baseline:
        columns.insert(0, ("baseline", measure_one(baseline, render)))
    print("%-52s" % "" + "".join("%16s" % name for name, _ in columns) + "%16s" % "goal")
    for what, key, fmt, goal in ROWS:
        cells = "".join("%16s" % (fmt % figures[key]) for _, figures in columns)
        mark = ""
        if goal:
            mark = "%16s" % (goal % GOALS[key])
            if columns[-1][1][key] > GOALS[key]:
                mark += "  (over the goal)"
        print("%-52s%s%s" % (what, cells, mark))
    floor = floor_program(binary)
    if floor:
        measure_against_floors(binary, render, floor)
    else:
        print("the least SDL programs are not built (bench/slingshot_window_floor): not measured against them")
    f = columns[-1][1]
    print("measured: first question on screen %.0f ms after exec; peak memory %d KiB; slow run %.2f %% of a core "
          "at scale 2 (X server %.2f %%), %.2f %% at scale 3 (X server %.2f %%); fast run %.2f s; slow run with "
          "--sound %.2f %% of a core"
          % (f["startup_ms"], f["peak_kib"], f["slow_2"], f["slow_2_x"], f["slow_3"], f["slow_3_x"], f["fast_s"],
             f["slow_sound"]))


def main():
    # The program keeps a signal it was started with ignored, and a suite
    # started in the background by a script has SIGINT ignored: caught here,
    # it is the default again in every program this starts.
    signal.signal(signal.SIGINT, signal.default_int_handler)
    args, only = command_line(__doc__, xwindow.missing_tools)
    binary, render = args[0], args[1]
    failed_dir = args[2] if len(args) > 2 else None
    if failed_dir == "--measure":
        baseline = args[4] if len(args) > 4 and args[3] == "--against" else None
        measure(binary, render, baseline)
        return 0
    cases = [c for c in CASES if only is None or only in c[0]]
    skipped = []
    if shutil.which(xwindow.WINDOW_MANAGER) is None:
        skipped = [c for c in cases if c[2].get("wm")]
        cases = [c for c in cases if not c[2].get("wm")]
        for name, _, _ in skipped:
            print("skipped %s (no %s)" % (name, xwindow.WINDOW_MANAGER))
    return run_cases(cases, lambda *case: run_case(binary, render, failed_dir, *case), os.cpu_count() or 2, skipped)


if __name__ == "__main__":
    sys.exit(main())
