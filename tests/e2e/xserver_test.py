#!/usr/bin/env python3
"""The tests' X-server launcher (tests/support/xserver.py): it keeps to the
range SLINGSHOT_TEST_DISPLAYS names, passes over a display another server
holds, takes over a lock its owner left behind, gives threads of one run
displays of their own, says so when the whole range stays taken, and as a
program runs a command on a server of its own.

The test uses three free displays of its own: given a range, the top three
free of it (the window tests, running meanwhile, take theirs from the
bottom), so that every display it takes is one the run was given; without
one, three free displays from 400 up, chosen under a lock of the user's own
so that two of the user's runs do not choose the same three. Exits 77
(skipped) when Xvfb is missing or the range given has fewer than four
displays."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import threading

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "support")]
import xserver  # noqa: E402
from harness import SKIPPED, expect, run_cases  # noqa: E402

LAUNCHER = os.path.join(here, "..", "support", "xserver.py")


def in_use(first):
    return any(os.path.exists("/tmp/.X%d-lock" % n) or os.path.exists("/tmp/.X11-unix/X%d" % n)
               for n in range(first, first + 3))


def three_displays():
    """The first and last of three free displays next to each other, or
    None when the range given has too few."""
    given = xserver.display_range()
    if given is None:
        first = 400
        while in_use(first):
            first += 3
        return first, first + 2
    if len(given) < 4:
        return None
    first = given.stop - 3
    while first > given.start and in_use(first):
        first -= 3
    return max(first, given.start), max(first, given.start) + 2


# Held until the test ends: the user's own, so that another user's lock
# never stands in the way.
_hold = open(os.path.join(tempfile.gettempdir(), "slingshot-xserver-test-%d.lock" % os.getuid()), "a")
fcntl.flock(_hold, fcntl.LOCK_EX)
DISPLAYS = three_displays()
FIRST, LAST = DISPLAYS or (0, 0)
RANGE = "%d-%d" % (FIRST, LAST)


def with_range(value, action):
    """Runs action with SLINGSHOT_TEST_DISPLAYS set to value (cases run one
    at a time: the variable is the process's)."""
    before = os.environ.get(xserver.RANGE_VARIABLE)
    os.environ[xserver.RANGE_VARIABLE] = value
    try:
        return action()
    finally:
        if before is None:
            del os.environ[xserver.RANGE_VARIABLE]
        else:
            os.environ[xserver.RANGE_VARIABLE] = before


def foreign_server(number):
    """An Xvfb of another run, on display number."""
    proc, got = xserver._start_xvfb(number, "320x240x24", (), 30)
    expect(proc is not None, "could not start a server on :%d: %s" % (number, got))
    return proc


def reads_the_range():
    cases = [("300-319", range(300, 320)), ("300", range(300, 301)), (" 5-7 ", range(5, 8)), ("", None)]
    for value, want in cases:
        got = xserver.display_range(value)
        expect(got == want, "%r read as %r, want %r" % (value, got, want))
    for bad in ("300-", "x-3", "319-300", "-4"):
        try:
            xserver.display_range(bad)
        except ValueError as e:
            expect(xserver.RANGE_VARIABLE in str(e), "the error does not name the variable: %s" % e)
        else:
            raise AssertionError("%r was taken as a range" % bad)


def passes_over_a_held_display():
    other = foreign_server(FIRST)
    xserver._next[0] = 0  # the search begins at the held display
    try:
        with with_range(RANGE, xserver.Xvfb) as server:
            expect(server.number in (FIRST + 1, LAST), "took :%d of %s with :%d held" % (server.number, RANGE, FIRST))
            r = subprocess.run(["xdpyinfo"], env=server.env(), capture_output=True, text=True) \
                if shutil.which("xdpyinfo") else None
            expect(r is None or r.returncode == 0, "the server does not answer: %s" % (r and r.stderr))
    finally:
        other.kill()
        other.wait()


def takes_over_a_left_lock():
    # A lock file whose process has ended, as a server killed outright
    # leaves it; the display is free.
    dead = subprocess.Popen(["true"])
    dead.wait()
    lock = "/tmp/.X%d-lock" % FIRST
    with open(lock, "w") as f:
        f.write("%10d\n" % dead.pid)
    try:
        with with_range("%d" % FIRST, xserver.Xvfb) as server:
            expect(server.number == FIRST, "took :%d, want :%d" % (server.number, FIRST))
    finally:
        if os.path.exists(lock) and not xserver.held_by_running_process(FIRST):
            os.unlink(lock)


def threads_get_displays_of_their_own():
    servers, errors = [], []

    def start():
        try:
            servers.append(xserver.Xvfb())
        except Exception as e:  # noqa: BLE001 - reported below
            errors.append(str(e))

    def all_three():
        threads = [threading.Thread(target=start) for _ in range(3)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    with_range(RANGE, all_three)
    try:
        expect(not errors, "a server did not start: %s" % errors)
        expect(sorted(s.number for s in servers) == list(range(FIRST, LAST + 1)),
               "three threads took %s of %s" % (sorted(s.number for s in servers), RANGE))
    finally:
        for s in servers:
            s.stop()


def says_so_when_the_range_stays_taken():
    other = foreign_server(FIRST)
    try:
        try:
            with_range("%d" % FIRST, lambda: xserver.Xvfb(wait=1)).stop()
        except xserver.XServerError as e:
            expect("%d-%d" % (FIRST, FIRST) in str(e) and xserver.RANGE_VARIABLE in str(e),
                   "the error does not name the range: %s" % e)
        else:
            raise AssertionError("a server started on :%d, which another holds" % FIRST)
    finally:
        other.kill()
        other.wait()


def runs_a_command_on_its_own_server():
    env = dict(os.environ, SLINGSHOT_TEST_DISPLAYS=RANGE)
    r = subprocess.run([sys.executable, LAUNCHER, "--screen", "320x240x24", "--", "sh", "-c", 'echo "$DISPLAY"; exit 3'],
                       env=env, capture_output=True, text=True, timeout=60)
    expect(r.returncode == 3, "exit status %d, want the command's 3: %s" % (r.returncode, r.stderr))
    shown = r.stdout.strip()
    expect(shown.startswith(":") and FIRST <= int(shown[1:]) <= LAST, "DISPLAY was %r, want one of %s" % (shown, RANGE))
    expect(not xserver.held_by_running_process(int(shown[1:])), "the server still runs after the command ended")


CASES = [(f.__name__.replace("_", " "), f) for f in (
    reads_the_range, passes_over_a_held_display, takes_over_a_left_lock, threads_get_displays_of_their_own,
    says_so_when_the_range_stays_taken, runs_a_command_on_its_own_server)]


def main():
    if shutil.which("Xvfb") is None:
        print("skipped: missing Xvfb")
        return SKIPPED
    if DISPLAYS is None:
        print("skipped: %s=%s has fewer than the four displays the test needs beside the window tests'"
              % (xserver.RANGE_VARIABLE, os.environ.get(xserver.RANGE_VARIABLE)))
        return SKIPPED
    print("displays %s" % RANGE)
    return run_cases(CASES, lambda name, f: f(), 1)


if __name__ == "__main__":
    sys.exit(main())
