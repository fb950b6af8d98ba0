#!/usr/bin/env python3
"""The tests' X servers: Xvfb on a display of its own, for the window tests,
the page tests and anything else that needs a display.

Without SLINGSHOT_TEST_DISPLAYS a server takes the first free display (Xvfb
-displayfd picks it). With SLINGSHOT_TEST_DISPLAYS=300-319 it takes one of
those displays only, so that two test runs given ranges that do not overlap
never meet on a display. A display of the range that is taken (its lock
file /tmp/.X<n>-lock names a running process, or Xvfb cannot listen there)
is passed over for the next; when every one is taken, the server waits for
one to come free.

As a program it runs a command with DISPLAY set to a server of its own, and
ends with the command's exit status:

    tests/support/xserver.py [--screen WIDTHxHEIGHTxDEPTH] [--] COMMAND [ARG...]
"""

import os
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

RANGE_VARIABLE = "SLINGSHOT_TEST_DISPLAYS"


def display_range(value=None):
    """The displays SLINGSHOT_TEST_DISPLAYS (or value) names, as a range;
    None when it is unset or empty. "300-319" is 300 to 319, "300" is 300
    alone."""
    if value is None:
        value = os.environ.get(RANGE_VARIABLE, "")
    value = value.strip()
    if not value:
        return None
    first, dash, last = value.partition("-")
    try:
        first, last = int(first), int(last if dash else first)
    except ValueError:
        raise ValueError("%s=%s: want a display or a range of them, such as 300-319" % (RANGE_VARIABLE, value))
    if first < 0 or last < first:
        raise ValueError("%s=%s: want a range from a lower display to a higher one" % (RANGE_VARIABLE, value))
    return range(first, last + 1)


def held_by_running_process(number):
    """Whether display number's lock file names a process that is running.
    A lock left by a process that has ended is no hold: Xvfb takes it over."""
    try:
        with open("/tmp/.X%d-lock" % number) as f:
            pid = int(f.read().strip() or 0)
    except (OSError, ValueError):
        return False
    if pid <= 0:
        return False
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


class XServerError(RuntimeError):
    pass


# The displays this process's servers hold, so that its threads do not try
# the same one at once, and where the next search of the range begins.
_held, _next, _lock = set(), [0], threading.Lock()


def _start_xvfb(number, screen, args, timeout):
    """Starts Xvfb on display number (the first free one for None); returns
    (process, number), or (None, why) when it did not start."""
    read_fd, write_fd = os.pipe()
    errors = tempfile.TemporaryFile()
    command = ["Xvfb"] + ([":%d" % number] if number is not None else []) + [
        "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp", *args]
    try:
        proc = subprocess.Popen(command, pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=errors)
    except OSError as e:
        os.close(read_fd)
        os.close(write_fd)
        errors.close()
        raise XServerError("cannot start Xvfb: %s" % e)
    os.close(write_fd)
    # Xvfb writes the display's number once it takes connections; a server
    # that fails closes the pipe with nothing written.
    text = b""
    deadline = time.monotonic() + timeout
    with os.fdopen(read_fd, "rb") as pipe:
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([pipe], [], [], left)[0]:
                break
            chunk = os.read(pipe.fileno(), 64)
            if not chunk:
                break
            text += chunk
    if text.strip().isdigit():
        errors.close()
        return proc, int(text)
    proc.kill()
    proc.wait()
    errors.seek(0)
    lines = [line for line in errors.read().decode(errors="replace").splitlines() if line.strip(" (EE)")]
    errors.close()
    return None, (lines[-1].strip() if lines else "Xvfb ended with status %d" % proc.returncode)


class Xvfb:
    """An Xvfb server with one screen (WIDTHxHEIGHTxDEPTH), listening on its
    local socket only; args are more of Xvfb's options. Waits up to `wait`
    seconds for a display of the range to come free."""

    def __init__(self, screen="640x480x24", args=(), wait=120):
        self.screen = screen
        numbers = display_range()
        if numbers is None:
            proc, number = _start_xvfb(None, screen, args, 30)
            if proc is None:
                raise XServerError("Xvfb did not start: %s" % number)
        else:
            proc, number = self._start_in(numbers, args, wait)
        self.proc, self.number, self.display = proc, number, ":%d" % number

    def _start_in(self, numbers, args, wait):
        deadline = time.monotonic() + wait
        why = {}
        while True:
            with _lock:
                start = _next[0] % len(numbers)
            for i in range(len(numbers)):
                number = numbers[(start + i) % len(numbers)]
                with _lock:
                    if number in _held:
                        continue
                    _held.add(number)
                if held_by_running_process(number):
                    why[number] = "taken"
                    proc = None
                else:
                    proc, why[number] = _start_xvfb(number, self.screen, args, 30)
                if proc is not None:
                    with _lock:
                        _next[0] = numbers.index(number) + 1
                    return proc, number
                with _lock:
                    _held.discard(number)
            if time.monotonic() > deadline:
                raise XServerError("no display of %d-%d (%s) came free within %d s; the last tried: %s" % (
                    numbers[0], numbers[-1], RANGE_VARIABLE, wait,
                    "; ".join(":%d %s" % item for item in sorted(why.items())[-3:])))
            time.sleep(0.25)

    def env(self, **extra):
        """The environment with DISPLAY set to this server's and no Wayland
        display; items of extra set more."""
        env = dict(os.environ, DISPLAY=self.display)
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def stop(self):
        if self.proc.returncode is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        with _lock:
            _held.discard(self.number)

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.stop()


def main(argv):
    screen = "1280x1024x24"
    if argv[:1] == ["--screen"] and len(argv) > 1:
        screen, argv = argv[1], argv[2:]
    if argv[:1] == ["--"]:
        argv = argv[1:]
    if not argv or argv[0].startswith("-"):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    # A run ended from outside ends its server too.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(128 + signal.SIGTERM))
    try:
        server = Xvfb(screen)
    except (XServerError, ValueError) as e:
        print("xserver: %s" % e, file=sys.stderr)
        return 1
    try:
        return subprocess.call(argv, env=server.env())
    except OSError as e:
        print("xserver: cannot run %s: %s" % (argv[0], e), file=sys.stderr)
        return 127
    finally:
        server.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
