"""Drives the real program in an X server of its own: Xvfb for the
display, xdotool for keys, ImageMagick's import to capture the window."""

import ctypes
import ctypes.util
import os
import shutil
import subprocess
import tempfile
import time

import xserver
from harness import scaled_picture_tool

TOOLS = ("Xvfb", "xdotool", "import", "compare", "xprop")
# Only for the cases that need a window manager.
WINDOW_MANAGER = "openbox"


def missing_tools():
    return [t for t in TOOLS if shutil.which(t) is None]


class XServer:
    """An Xvfb server (tests/support/xserver.py: a free display, of the
    range SLINGSHOT_TEST_DISPLAYS names if set), 640 x 480 at depth 24
    unless told otherwise, with the Openbox window manager when asked for.
    -noreset keeps it from resetting when its last client leaves, which
    would refuse a program starting then; -br gives a black root window."""

    def __init__(self, size="640x480", depth=24, wm=False, second_screen=None):
        """second_screen (WIDTHxHEIGHTxDEPTH): a second screen, which
        DISPLAY then names (":N.1") and the tests drive."""
        self.size = tuple(int(n) for n in size.split("x"))
        more = ["-screen", "1", second_screen] if second_screen else []
        self.xvfb = xserver.Xvfb("%sx%d" % (size, depth), ["-noreset", "-br", *more])
        self.proc, self.display = self.xvfb.proc, self.xvfb.display
        if second_screen:
            self.display += ".1"
            self.size = tuple(int(n) for n in second_screen.split("x")[:2])
        self.wm = None
        if wm:
            self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env(), stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            self._wait_for_wm()

    def _wait_for_wm(self, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            r = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env(), capture_output=True,
                               text=True)
            if "window id" in r.stdout:
                return
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("the window manager did not start")

    def env(self, **extra):
        return self.xvfb.env(**dict({"SDL_VIDEODRIVER": "x11", "DISPLAY": self.display}, **extra))

    def stop(self):
        if self.wm is not None:
            self.wm.terminate()
            try:
                self.wm.wait(5)
            except subprocess.TimeoutExpired:
                self.wm.kill()
                self.wm.wait()
            self.wm = None
        self.xvfb.stop()


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x11_lib = None


def _x11():
    global _x11_lib
    if _x11_lib is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XGetImage.restype = ctypes.POINTER(_XImage)
        x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                            ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                            ctypes.c_ulong]
        x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _x11_lib = x11
    return _x11_lib


class Display:
    """A connection of the test's own to the X server."""

    def __init__(self, name):
        self.x11 = _x11()
        self.dpy = self.x11.XOpenDisplay(name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + name)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def grab(self, x, y, w, h):
        """What the screen shows in a rectangle of the root window, windows
        included: rows of little-endian 0xXXRRGGBB pixels (blue, green, red,
        padding)."""
        img = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            raise RuntimeError("XGetImage failed")
        try:
            im = img.contents
            if im.bits_per_pixel != 32:
                raise RuntimeError("want 32 bits a pixel, got %d" % im.bits_per_pixel)
            data = ctypes.string_at(im.data, im.bytes_per_line * h)
            return b"".join(data[r * im.bytes_per_line:r * im.bytes_per_line + 4 * w] for r in range(h))
        finally:
            self.x11.XFree(ctypes.cast(img.contents.data, ctypes.c_void_p))
            self.x11.XFree(ctypes.cast(img, ctypes.c_void_p))

    def count_colour(self, x, y, w, h, rgb):
        """How many pixels of the rectangle have the colour rgb."""
        rows = self.grab(x, y, w, h)
        hits = None
        for channel, value in zip((2, 1, 0), rgb):
            table = bytes(1 if v == value else 0 for v in range(256))
            bits = int.from_bytes(rows[channel::4].translate(table), "little")
            hits = bits if hits is None else hits & bits
        return hits.bit_count()

    def shows(self, x, y, w, h, want):
        """Whether the rectangle shows exactly the picture `want` (blue,
        green, red and one byte more a pixel); the padding is not compared."""
        rows = self.grab(x, y, w, h)
        return all(rows[c::4] == want[c::4] for c in (0, 1, 2))

    def cardinals(self, window, name):
        """A window's property of 32-bit numbers (CARDINAL), or None."""
        x11 = self.x11
        x11.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                           ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                           ctypes.POINTER(ctypes.c_void_p)]
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        atom = x11.XInternAtom(self.dpy, name.encode(), 1)
        if not atom:
            return None
        status = x11.XGetWindowProperty(self.dpy, window, atom, 0, 1 << 24, 0, 6,  # XA_CARDINAL
                                        ctypes.byref(actual_type), ctypes.byref(actual_format),
                                        ctypes.byref(count), ctypes.byref(after), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if actual_format.value != 32:
                return None
            # Xlib hands 32-bit items back as C longs.
            return [v & 0xFFFFFFFF for v in (ctypes.c_ulong * count.value).from_address(data.value)]
        finally:
            x11.XFree(data)

    def set_key_repeat(self, delay_ms, interval_ms):
        """How soon a held key starts repeating, and how often it repeats."""
        self.x11.XkbSetAutoRepeatRate.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_uint, ctypes.c_uint]
        if not self.x11.XkbSetAutoRepeatRate(self.dpy, 0x0100, delay_ms, interval_ms):  # XkbUseCoreKbd
            raise RuntimeError("XkbSetAutoRepeatRate failed")
        self.x11.XSync(self.dpy, 0)

    def cover(self, x, y, w, h):
        """Maps a white window of another client over the given area; returns
        a function that takes it away again."""
        win = self.x11.XCreateSimpleWindow(self.dpy, self.root, x, y, w, h, 0, 0, 0xFFFFFF)
        self.x11.XMapRaised(self.dpy, win)
        self.x11.XSync(self.dpy, 0)

        def uncover():
            self.x11.XDestroyWindow(self.dpy, win)
            self.x11.XSync(self.dpy, 0)
        return uncover


def send_close_request(display, window):
    """What a window manager sends when the user closes a window:
    a WM_PROTOCOLS client message carrying WM_DELETE_WINDOW."""
    d = Display(display)
    x11 = d.x11
    try:
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window
        event.xclient.message_type = x11.XInternAtom(d.dpy, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(d.dpy, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(d.dpy, window, 0, 0, ctypes.byref(event))
        x11.XFlush(d.dpy)
    finally:
        d.close()


class Program:
    """The built program, unmodified, in its own X server."""

    def __init__(self, binary, render, server, args=(), env=None, stdout="null"):
        """stdout: "null", "file" (read back with stdout_text), "closed" or
        "broken" (a pipe whose reader has gone)."""
        self.render = render
        self.server = server
        self.env = dict(env or {})  # what was set in the program's environment
        self.dir = tempfile.mkdtemp(prefix="slingshot-e2e-")
        self.shots = 0
        # Files, not pipes: a program that writes much there never blocks.
        self.stderr_path = os.path.join(self.dir, "stderr.txt")
        self.stdout_path = os.path.join(self.dir, "stdout.txt")
        with open(self.stderr_path, "wb") as err, open(self.stdout_path, "wb") as out:
            self.started = time.monotonic()
            reader = writer = None
            if stdout == "broken":
                reader, writer = os.pipe()
            target = {"null": subprocess.DEVNULL, "file": out, "closed": None, "broken": writer}[stdout]
            self.proc = subprocess.Popen([binary, *args], env=server.env(**(env or {})), stdin=subprocess.DEVNULL,
                                         stdout=target, stderr=err,
                                         preexec_fn=(lambda: os.close(1)) if stdout == "closed" else None)
            if stdout == "broken":
                os.close(writer)
                os.close(reader)
        self.keep = False
        self.window = self._find_window()

    def _xdotool(self, *args, check=True):
        return subprocess.run(["xdotool", *args], env=self.server.env(), capture_output=True, text=True,
                              check=check, timeout=30)

    def _find_window(self, timeout=60):
        # Creating SDL's renderer may recreate the window: take an id only
        # once it has been seen twice in a row. On a busy machine a window
        # manager and the program take well over 20 s to show a window.
        last = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("slingshot exited with %s: %s" % (self.proc.returncode, self.stderr_text()))
            ids = self._xdotool("search", "--all", "--onlyvisible", "--pid", str(self.proc.pid),
                                check=False).stdout.split()
            now = ids[-1] if ids else None
            if now and now == last:
                return int(now)
            last = now
            time.sleep(0.1)
        # What there is to see of it, for the failure's message.
        hidden = self._xdotool("search", "--all", "--pid", str(self.proc.pid), check=False).stdout.split()
        raise RuntimeError("no window appeared within %d s; the program still runs, with %s; its standard error: %s"
                           % (timeout, "windows %s, none of them shown" % " ".join(hidden) if hidden else "no window",
                              self.stderr_text().strip() or "(empty)"))

    def keys(self, *names):
        # No window manager: focus works, activation does not.
        self._xdotool("windowfocus", "--sync", str(self.window))
        self._xdotool("key", "--delay", "40", *names)

    def capture(self, scale=None, size=None):
        """The window's picture, brought back to 640 x 480: the screen's part
        of it (a scale x 640 by scale x 480 area centred in the window) is
        checked to be framed in black and made of whole scale x scale blocks.
        Without a scale and size, those the window has now are taken."""
        self.shots += 1
        path = os.path.join(self.dir, "shot%03d.png" % self.shots)
        subprocess.run(["import", "-window", str(self.window), "png24:" + path], env=self.server.env(),
                       check=True, capture_output=True, timeout=30)
        geometry = subprocess.run(["identify", "-format", "%wx%h", path], check=True, capture_output=True,
                                  text=True).stdout.strip()
        got = tuple(int(n) for n in geometry.split("x"))
        if size is None:
            size = got
        if scale is None:
            scale = max(1, min(size[0] // 640, size[1] // 480))
        if got != tuple(size):
            raise RuntimeError("window is %s, want %dx%d" % (geometry, size[0], size[1]))
        if scale == 1 and got == (640, 480):
            return path
        w, h = size
        x0, y0 = (w - 640 * scale) // 2, (h - 480 * scale) // 2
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

    icon_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "icons", "128x128", "slingshot.png")

    def matches_nearly(self, path, keys):
        """Whether the capture shows the keys' screen with every pixel within
        a few levels of its colour (a display of fewer than 24 bits)."""
        want = os.path.join(self.dir, "want.png")
        subprocess.run([self.render, "--cursor", want, *keys], check=True, capture_output=True, timeout=120)
        r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "4%", want, path, "null:"], capture_output=True,
                           text=True, timeout=60)
        differ = r.stderr.strip()
        return differ == "0", "%s pixels differ by more than 4%%" % differ

    def matches_scaled(self, keys, rule="fit"):
        """Whether the window shows exactly what the program's scaler makes
        of the keys' screen at the window's size (by the rule given)."""
        shot = self.capture_as_is()
        size = subprocess.run(["identify", "-format", "%w %h", shot], check=True, capture_output=True,
                              text=True).stdout.split()
        screen_png = os.path.join(self.dir, "want-screen.png")
        want = os.path.join(self.dir, "want-scaled.png")
        subprocess.run([self.render, "--cursor", screen_png, *keys], check=True, capture_output=True, timeout=120)
        subprocess.run([scaled_picture_tool(self.render), screen_png, size[0], size[1], rule, want], check=True,
                       capture_output=True, timeout=60)
        r = subprocess.run(["compare", "-metric", "AE", want, shot, "null:"], capture_output=True, text=True,
                           timeout=60)
        differ = r.stderr.strip()
        return differ == "0", "%s pixels of the %sx%s window differ from the scaler's picture" % (
            differ, size[0], size[1])

    def capture_as_is(self):
        """The window's pixels, as they are."""
        self.shots += 1
        path = os.path.join(self.dir, "shot%03d.png" % self.shots)
        subprocess.run(["import", "-window", str(self.window), "png24:" + path], env=self.server.env(),
                       check=True, capture_output=True, timeout=30)
        return path

    def frame_on_screen(self):
        """Whether the window, with the frame round it, lies inside the
        screen; and a description of where it is."""
        info = subprocess.run(["xwininfo", "-id", str(self.window)], env=self.server.env(), capture_output=True,
                              text=True, check=True, timeout=30).stdout
        fields = dict(line.strip().split(": ", 1) for line in info.splitlines() if ": " in line)
        v = {"X": int(fields["Absolute upper-left X"]), "Y": int(fields["Absolute upper-left Y"]),
             "WIDTH": int(fields["Width"]), "HEIGHT": int(fields["Height"])}
        extents = self.xprop("_NET_FRAME_EXTENTS")
        left, right, top, bottom = ([int(n) for n in extents.split("=")[1].split(",")] if "=" in extents
                                    else [0, 0, 0, 0])
        screen = self.server.size
        inside = (v["X"] - left >= 0 and v["Y"] - top >= 0 and v["X"] + v["WIDTH"] + right <= screen[0]
                  and v["Y"] + v["HEIGHT"] + bottom <= screen[1])
        return inside, "window %dx%d at (%d, %d), frame %d %d %d %d, screen %dx%d" % (
            v["WIDTH"], v["HEIGHT"], v["X"], v["Y"], left, right, top, bottom, screen[0], screen[1])

    def matches(self, path, keys, options=()):
        r = subprocess.run([self.render, "--match", *options, path, *keys], capture_output=True, text=True,
                           timeout=120)
        return r.returncode == 0, (r.stdout + r.stderr).strip()

    def wait_for_screen(self, keys, timeout=10.0, options=()):
        """Captures until the window shows the screen the keys lead to (with
        the render tool's options given, such as start values); returns
        (True, '') or (False, why)."""
        deadline = time.monotonic() + timeout
        why = ""
        while True:
            ok, why = self.matches(self.capture(), keys, options)
            if ok:
                return True, ""
            if time.monotonic() > deadline or self.proc.poll() is not None:
                return False, why
            time.sleep(0.25)

    def close(self):
        send_close_request(self.server.display, self.window)

    def geometry(self):
        """The window's size, (width, height)."""
        out = self._xdotool("getwindowgeometry", "--shell", str(self.window)).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["WIDTH"]), int(values["HEIGHT"])

    def position(self):
        """Where the window is on the screen, (x, y)."""
        out = self._xdotool("getwindowgeometry", "--shell", str(self.window)).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def resize(self, w, h):
        self._xdotool("windowsize", "--sync", str(self.window), str(w), str(h), check=False)

    def xprop(self, name):
        return subprocess.run(["xprop", "-id", str(self.window), name], env=self.server.env(), capture_output=True,
                              text=True, timeout=30).stdout

    def key_down(self, name):
        self._xdotool("windowfocus", "--sync", str(self.window))
        self._xdotool("keydown", name)

    def key_up(self, name):
        self._xdotool("keyup", name)

    def type_text(self, text, delay_ms=1):
        self._xdotool("windowfocus", "--sync", str(self.window))
        self._xdotool("type", "--delay", str(delay_ms), text)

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

    def stderr_text(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def stdout_text(self):
        with open(self.stdout_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def last_capture(self):
        return os.path.join(self.dir, "shot%03d.png" % self.shots) if self.shots else None

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if not self.keep:
            shutil.rmtree(self.dir, ignore_errors=True)
