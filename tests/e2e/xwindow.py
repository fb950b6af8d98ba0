"""Drives the real program in an X server of its own: Xvfb for the
display, xdotool for keys, ImageMagick's import to capture the window."""

import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import time

TOOLS = ("Xvfb", "xdotool", "import")


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class XServer:
    """An Xvfb server on a free display, 640 x 480 at depth 24 (at depth 16
    the palette comes back altered). -noreset keeps it from resetting when
    its last client leaves, which would refuse a program starting then."""

    def __init__(self, size="640x480"):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size + "x24", "-noreset", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number

    def env(self, **extra):
        env = dict(os.environ, DISPLAY=self.display, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


def send_close_request(display, window):
    """What a window manager sends when the user closes a window:
    a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RuntimeError("cannot open display " + display)
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class Program:
    """The built program, unmodified, in its own X server."""

    def __init__(self, binary, render, server):
        self.render = render
        self.server = server
        self.started = time.monotonic()
        self.proc = subprocess.Popen([binary], env=server.env(), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.window = self._find_window()
        self.dir = tempfile.mkdtemp(prefix="slingshot-e2e-")
        self.shots = 0

    def _xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.server.env(), capture_output=True, text=True,
                              check=check, timeout=30)

    def _find_window(self, timeout=20):
        # Creating SDL's renderer may recreate the window: take an id only
        # once it has been seen twice in a row.
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("slingshot exited with %s: %s" % (self.proc.returncode,
                                                                      self.proc.stderr.read().decode()))
            ids = self._xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                                check=False).stdout.split()
            now = ids[-1] if ids else None
            if now and now == last:
                return int(now)
            last = now
            time.sleep(0.1)
        raise RuntimeError("no window appeared")

    def keys(self, *names):
        # No window manager: focus works, activation does not.
        self._xdotool("windowfocus", "--sync", str(self.window))
        self._xdotool("key", "--delay", "40", *names)

    def capture(self, scale=1, size=None):
        """The window's picture. With a scale, the screen's part of it (a
        scale x 640 by scale x 480 area centred in a window of the given
        size) is checked to be framed in black and brought back to 640 x 480."""
        self.shots += 1
        path = os.path.join(self.dir, "shot%03d.png" % self.shots)
        subprocess.run(["import", "-window", str(self.window), "png24:" + path], env=self.server.env(),
                       check=True, capture_output=True, timeout=30)
        if scale == 1 and size is None:
            return path
        w, h = size
        x0, y0 = (w - 640 * scale) // 2, (h - 480 * scale) // 2
        geometry = subprocess.run(["identify", "-format", "%wx%h", path], check=True, capture_output=True,
                                  text=True).stdout.strip()
        if geometry != "%dx%d" % (w, h):
            raise RuntimeError("window is %s, want %dx%d" % (geometry, w, h))
        border = subprocess.run(["convert", path, "-fill", "black", "-draw",
                                 "rectangle %d,%d %d,%d" % (x0, y0, x0 + 640 * scale - 1, y0 + 480 * scale - 1),
                                 "-format", "%[fx:maxima]", "info:"], check=True, capture_output=True,
                                text=True).stdout.strip()
        if float(border) != 0:
            raise RuntimeError("the border round the screen is not black")
        inner = path + ".inner.png"
        subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (640 * scale, 480 * scale, x0, y0), "+repage",
                        "-sample", "%dx%d!" % (640, 480), "png24:" + inner], check=True, capture_output=True)
        # Every screen pixel must be a whole scale x scale block.
        blocky = inner + ".back.png"
        subprocess.run(["convert", inner, "-sample", "%dx%d!" % (640 * scale, 480 * scale), "png24:" + blocky],
                       check=True, capture_output=True)
        differ = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (640 * scale, 480 * scale, x0, y0),
                                 "+repage", blocky, "-compose", "difference", "-composite", "-format",
                                 "%[fx:maxima]", "info:"], check=True, capture_output=True, text=True).stdout.strip()
        if float(differ) != 0:
            raise RuntimeError("the screen is not scaled by whole pixel blocks")
        return inner

    def matches(self, path, keys):
        r = subprocess.run([self.render, "--match", path, *keys], capture_output=True, text=True, timeout=120)
        return r.returncode == 0, (r.stdout + r.stderr).strip()

    def wait_for_screen(self, keys, timeout=10.0):
        """Captures until the window shows the screen the keys lead to;
        returns (True, '') or (False, why)."""
        deadline = time.monotonic() + timeout
        why = ""
        while True:
            ok, why = self.matches(self.capture(), keys)
            if ok:
                return True, ""
            if time.monotonic() > deadline or self.proc.poll() is not None:
                return False, why
            time.sleep(0.25)

    def close(self):
        send_close_request(self.server.display, self.window)

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def peak_memory_kib(self):
        with open("/proc/%d/status" % self.proc.pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return 0

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.dir, ignore_errors=True)
