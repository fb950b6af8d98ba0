"""The web page in headless Chromium, driven through chromedriver: real key
events on the canvas, its pixels read back with getImageData, and the
screens the headless program draws for the same keys (slingshot-render) to
compare them with.

Selenium and PIL come from Debian's python3-selenium and python3-pil, which
only Debian's own /usr/bin/python3 sees."""

import base64
import io
import json
import os
import shutil
import subprocess
import tempfile
import threading
import time

import xserver
from harness import scaled_picture_tool

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.remote.remote_connection import RemoteConnection

# A driver that stops answering fails its case instead of holding up the
# whole run: no command of these tests takes anywhere near this long.
RemoteConnection.set_timeout(180)

WIDTH, HEIGHT = 640, 480

SPECIAL = {
    "Return": Keys.ENTER,
    "Escape": Keys.ESCAPE,
    "BackSpace": Keys.BACKSPACE,
    "Tab": Keys.TAB,
    "space": " ",
    "Home": Keys.HOME,
    "End": Keys.END,
    **{"F%d" % n: getattr(Keys, "F%d" % n) for n in range(1, 13)},
}

# A canvas's pixels, or with no canvas named the 640 x 480 screen as the
# program last showed it (from its memory: the page draws only the
# picture at the display's size), as runs of one colour, each its length
# less one (two bytes, low first) and its red, green and blue, in base64: a
# screen is mostly black, and a whole one read every tenth of a second as
# plain RGB was more than WebKitWebDriver could take.
READ_CANVAS = """
let c = {width: 640, height: 480}, d = slingshotPage.screenImage() || new Uint8Array(640 * 480 * 4);
if (arguments[0]) {
  c = document.getElementById(arguments[0]);
  d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
}
const out = [];
for (let i = 0; i < d.length;) {
  let n = 1;
  while (i + 4 * n < d.length && n < 0x10000 && d[i + 4 * n] === d[i] && d[i + 4 * n + 1] === d[i + 1]
         && d[i + 4 * n + 2] === d[i + 2]) ++n;
  out.push((n - 1) & 255, (n - 1) >> 8, d[i], d[i + 1], d[i + 2]);
  i += 4 * n;
}
let s = '';
for (let i = 0; i < out.length; i += 0x8000) s += String.fromCharCode.apply(null, out.slice(i, i + 0x8000));
return [c.width, c.height, btoa(s)];
"""


def runs_to_rgb(runs):
    rgb = bytearray()
    for i in range(0, len(runs), 5):
        rgb += bytes(runs[i + 2:i + 5]) * (runs[i] + (runs[i + 1] << 8) + 1)
    return bytes(rgb)


def find_tool(names, setting):
    """A browser or driver: the environment variable `setting`, else the
    first of names found on PATH."""
    chosen = os.environ.get(setting)
    if chosen:
        return chosen
    for n in names:
        found = shutil.which(n)
        if found:
            return found
    return None


def chromium_path():
    return find_tool(["chromium", "chromium-browser", "google-chrome"], "SLINGSHOT_CHROMIUM")


def chromedriver_path():
    return find_tool(["chromedriver"], "SLINGSHOT_CHROMEDRIVER")


def firefox_path():
    return find_tool(["firefox-esr", "firefox"], "SLINGSHOT_FIREFOX")


def webkit_driver_path():
    return find_tool(["WebKitWebDriver"], "SLINGSHOT_WEBKIT_DRIVER")


def minibrowser_path():
    """The MiniBrowser that Debian's libwebkit2gtk-4.1-0 installs."""
    chosen = os.environ.get("SLINGSHOT_MINIBROWSER")
    if chosen:
        return chosen
    for folder in ("/usr/lib/x86_64-linux-gnu", "/usr/lib/aarch64-linux-gnu", "/usr/lib"):
        path = os.path.join(folder, "webkit2gtk-4.1", "MiniBrowser")
        if os.access(path, os.X_OK):
            return path
    return None


HERE = os.path.dirname(os.path.abspath(__file__))


def missing_tools(engine="chromium"):
    needs = {
        "chromium": (("chromium", chromium_path()), ("chromedriver", chromedriver_path())),
        "firefox": (("firefox-esr", firefox_path()), ("node", shutil.which("node")),
                    ("puppeteer-core (npm ci in tests/web)",
                     os.path.isdir(os.path.join(HERE, "node_modules", "puppeteer-core")) or None)),
        "webkit": (("WebKitWebDriver", webkit_driver_path()), ("MiniBrowser", minibrowser_path()),
                   ("Xvfb", shutil.which("Xvfb")), ("xdotool", shutil.which("xdotool")),
                   ("import (ImageMagick)", shutil.which("import"))),
    }[engine]
    return [name for name, path in needs if not path]


class Renders:
    """The screens slingshot-render draws for lists of keys, made once each."""

    def __init__(self, render):
        self.render = render
        self.dir = tempfile.mkdtemp(prefix="slingshot-renders-")
        self.made = {}
        self.lock = threading.Lock()

    def _png(self, keys):
        """keys may begin with the render tool's start values (--m2-angle=98.6),
        which go before OUT."""
        keys = tuple(keys)
        with self.lock:
            if keys not in self.made:
                out = os.path.join(self.dir, "%d.png" % len(self.made))
                options = [k for k in keys if k.startswith("--")]
                pressed = [k for k in keys if not k.startswith("--")]
                subprocess.run([self.render, "--cursor", *options, out, *pressed], check=True, timeout=120)
                self.made[keys] = (out, Image.open(out).convert("RGB").tobytes())
            return self.made[keys]

    def rgb(self, keys):
        return self._png(keys)[1]

    def scaled(self, keys, width, height, rule):
        """What the program's scaler shows of the keys' screen in an area of
        width x height: ((x, y, w, h) of the picture in it, its RGB bytes)."""
        screen, _ = self._png(keys)
        fd, out = tempfile.mkstemp(suffix=".png", dir=self.dir)
        os.close(fd)
        place = subprocess.run([scaled_picture_tool(self.render), screen, str(width), str(height), rule, out],
                               check=True, capture_output=True, text=True, timeout=60).stdout.split()
        x, y, w, h = (int(n) for n in place)
        return (x, y, w, h), Image.open(out).convert("RGB").crop((x, y, x + w, y + h)).tobytes()

    def frame_matching(self, rgb, keys):
        """Runs slingshot-render --match on a capture; returns (ok, output)."""
        fd, path = tempfile.mkstemp(suffix=".png", dir=self.dir)
        os.close(fd)
        Image.frombytes("RGB", (WIDTH, HEIGHT), rgb).save(path)
        r = subprocess.run([self.render, "--match", path, *keys], capture_output=True, text=True, timeout=600)
        return r.returncode == 0, (r.stdout + r.stderr).strip()

    def stop(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def differing_pixels(a, b):
    return sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3])


def process_cpu_ns(pids):
    """Processor time each process has used so far, all its threads
    together, those ended among them, in nanoseconds (the process's own CPU
    clock, which reading asks nothing of the process), by process id."""
    used = {}
    for pid in pids:
        try:
            used[pid] = time.clock_gettime_ns(((~pid) << 3) | 2)  # CPUCLOCK_SCHED of the process
        except OSError:
            pass
    return used


def process_kind(pid):
    """What a Chromium process is for: "renderer", "gpu-process",
    "utility", "zygote" or, with no --type, "browser"."""
    try:
        # Chromium writes its processes' command lines over as one string.
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            args = f.read().replace(b"\0", b" ").split()
    except OSError:
        return "gone"
    for a in args:
        if a.startswith(b"--type="):
            return a[len(b"--type="):].decode()
    return "browser"


class CpuTrack:
    """The processor time of some processes, read every `every` seconds
    by a thread of the test's own until stopped: the kernel's clocks are
    read, nothing is asked of the processes. between() gives what each
    kind of process used from one moment to another (time.time()), read
    off the line through the readings either side."""

    def __init__(self, pids, every=0.025):
        self.kinds = {pid: process_kind(pid) for pid in pids}
        self.readings, self.every, self.last = [], every, {}
        # The first reading is taken before anything measured can start: the
        # thread may first be given the processor well after it.
        self._take()
        self.done = threading.Event()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _take(self):
        at = time.time()
        # A process that ends keeps what it had used.
        self.last.update(process_cpu_ns(self.kinds))
        self.readings.append((at, dict(self.last)))

    def _read(self):
        while not self.done.wait(self.every):
            self._take()

    def stop(self):
        """Stops the readings, the last taken once everything measured has
        ended."""
        self.done.set()
        self.thread.join()
        self._take()

    def at(self, t):
        """The processor time each process had used at moment t."""
        r = self.readings
        if not r or t < r[0][0] or t > r[-1][0]:
            raise ValueError("no readings around that moment")
        i = next(i for i in range(1, len(r)) if r[i][0] >= t) if len(r) > 1 else 0
        (t0, a), (t1, b) = r[max(i - 1, 0)], r[i]
        w = (t - t0) / (t1 - t0) if t1 > t0 else 1.0
        return {pid: a.get(pid, 0) + (b.get(pid, 0) - a.get(pid, 0)) * w for pid in b}

    def between(self, t0, t1):
        """Nanoseconds each kind of process used from t0 to t1."""
        a, b = self.at(t0), self.at(t1)
        used = {}
        for pid, ns in b.items():
            kind = self.kinds[pid]
            used[kind] = used.get(kind, 0) + ns - a.get(pid, 0)
        return used


class SeleniumPage:
    """What a page driven through WebDriver does, in any engine."""

    def title(self):
        return self.driver.title

    def browser_log(self):
        return []

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def open(self, url):
        """Opens url in the page's tab afresh, a page of its own (a link
        that differs only in its #... would not load it again)."""
        self.driver.get("about:blank")
        self.driver.get(url)

    def display_rgb(self):
        """The display canvas: (width, height, its RGB bytes)."""
        w, h, data = self.js(READ_CANVAS, "display")
        return w, h, runs_to_rgb(base64.b64decode(data))

    def canvas_rgb(self):
        w, h, data = self.js(READ_CANVAS)
        if (w, h) != (WIDTH, HEIGHT):
            raise AssertionError("the canvas's backing store is %d x %d, not 640 x 480" % (w, h))
        return runs_to_rgb(base64.b64decode(data))

    def keys(self, *names):
        """Presses keys as slingshot-render names them, and alt+KEY."""
        chain = ActionChains(self.driver)
        for name in names:
            if name.startswith("alt+"):
                chain.key_down(Keys.ALT).send_keys(SPECIAL.get(name[4:], name[4:])).key_up(Keys.ALT)
            else:
                chain.send_keys(SPECIAL.get(name, name))
        chain.perform()

    def key_events(self, key, code, count, repeat):
        """Key-downs made by the page's own script: the only way to give a
        key's repeats (a held key), which chromedriver cannot press."""
        self.js("""
            const [key, code, count, repeat] = arguments;
            for (let i = 0; i < count; ++i) {
              document.getElementById('screen').dispatchEvent(
                new KeyboardEvent('keydown', {key, code, repeat: repeat && i > 0, bubbles: true, cancelable: true}));
            }""", key, code, count, repeat)

    def click(self, selector="#screen"):
        ActionChains(self.driver).move_to_element(self.driver.find_element("css selector", selector)).click().perform()

    def touch(self, *points):
        """One finger down at the first point, moved through the others and
        lifted at the last: a tap, or with more points a swipe."""
        send = lambda kind, at: self.driver.execute_cdp_cmd(  # noqa: E731
            "Input.dispatchTouchEvent",
            {"type": kind, "touchPoints": [] if kind == "touchEnd" else [{"x": at[0], "y": at[1]}]})
        send("touchStart", points[0])
        for at in points[1:]:
            time.sleep(0.02)
            send("touchMove", at)
        send("touchEnd", points[-1])

    def centre_of(self, selector):
        return self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                       "return [r.left + r.width / 2, r.top + r.height / 2]", selector)

    def tap(self, selector):
        self.touch(self.centre_of(selector))

    def screenshot(self):
        """What the viewport shows, in device pixels, as an RGB image."""
        return Image.open(io.BytesIO(self.driver.get_screenshot_as_png())).convert("RGB")

    def accessible(self):
        """From Chromium's accessibility tree: the messages of the live
        region, in order, and the picture's role and name."""
        nodes = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        by_id = {n["nodeId"]: n for n in nodes}
        value = lambda n, key: (n.get(key) or {}).get("value")  # noqa: E731
        live = lambda n: any(p.get("name") == "live" and (p.get("value") or {}).get("value") == "polite"  # noqa: E731
                             for p in n.get("properties", []))
        lines, picture = [], None
        for n in nodes:
            if live(n) and not lines and not (n.get("parentId") and live(by_id.get(n["parentId"], {}))):
                for child in n.get("childIds", []):
                    c = by_id.get(child)
                    if c and not c.get("ignored"):
                        lines.append(value(c, "name") or "".join(
                            value(by_id[g], "name") or "" for g in c.get("childIds", []) if g in by_id))
            elif value(n, "role") == "image" and picture is None:
                picture = value(n, "name")
        return lines, picture

    def ended_line(self):
        """The ended line's text while it shows, else None."""
        return self.js("const e = document.getElementById('ended');"
                       "return e.hidden || getComputedStyle(e).display === 'none' ? null :"
                       " document.getElementById('ended-text').textContent;")

    def stats(self):
        return self.js("return Object.assign({}, slingshotPage.stats)")


    def process_ids(self):
        """chromedriver's processes: the browser and all of its helpers."""
        root = self.driver.service.process.pid
        parents = {}
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        parents[int(entry)] = int(f.read().rsplit(")", 1)[1].split()[1])
                except OSError:
                    pass
        tree, grew = {root}, True
        while grew:
            more = {p for p, parent in parents.items() if parent in tree} - tree
            grew = bool(more)
            tree |= more
        return tree - {root}

    def cpu_ns(self):
        """Processor time each of the browser's processes has used so far,
        in nanoseconds, by process id."""
        return process_cpu_ns(self.process_ids())

    def cpu_share(self, seconds):
        """The share of a core the browser's processes use over the next
        seconds. Each process counts for what it used in that time: one
        that ends meanwhile takes its earlier time with it instead of
        making the sum go down, and one that starts counts whole."""
        before, t0 = self.cpu_ns(), time.monotonic()
        time.sleep(seconds)
        after, elapsed = self.cpu_ns(), time.monotonic() - t0
        used = sum(t - before.get(pid, 0) for pid, t in after.items())
        return used / 1e9 / elapsed

    def clock_offset_ms(self):
        """What the page's clock (performance.timeOrigin + now()) reads
        ahead of time.time(), in ms, to the driver's round trip."""
        t0 = time.time()
        page = self.js("return performance.timeOrigin + performance.now()")
        return page - (t0 + time.time()) / 2 * 1000

    def open_tab(self, url):
        """Opens url in a new tab of the same browser, which everything
        after acts on; returns what switch_tab takes to act on it again.
        The tab is a window of its own, so that both stay in view: a
        browser gives a tab out of view no animation frames."""
        self.driver.switch_to.new_window("window")
        self.driver.get(url)
        return self.driver.current_window_handle

    def current_tab(self):
        return self.driver.current_window_handle

    def switch_tab(self, tab):
        self.driver.switch_to.window(tab)

    def reload(self):
        self.driver.refresh()

    def stop(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


class Page(SeleniumPage):
    """One headless Chromium with the page open."""

    def __init__(self, url, window=(1280, 1024), device=None):
        self.profile = tempfile.mkdtemp(prefix="slingshot-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = chromium_path()
        for arg in ("--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update", "--disable-sync",
                    "--user-data-dir=" + self.profile, "--window-size=%d,%d" % window):
            options.add_argument(arg)
        # Chromium will not start as root with its sandbox; the page's users
        # are not root, so only a root test run turns it off.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver_path()), options=options)
        if device:
            # A touch screen of (width, height, device pixel ratio), with no
            # mouse, or with touch False a desktop browser's viewport of that
            # size (zoomed in, with a ratio over 1); the page is opened from a
            # blank page, as from a link.
            width, height, ratio, touch = (tuple(device) + (True,))[:4]
            self.driver.get("about:blank")
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": touch})
            if touch:
                self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.opened_at = time.monotonic()
        self.driver.get(url)

    def browser_log(self):
        return [e["message"] for e in self.driver.get_log("browser")]


_webkit_start_lock = threading.Lock()


class WebKitPage(SeleniumPage):
    """WebKitGTK's MiniBrowser driven by WebKitWebDriver, on an Xvfb the
    test run starts for it: the engine of Safari, on every iPad and iPhone."""

    def __init__(self, url, window=(1280, 1024), device=None):
        self.profile = tempfile.mkdtemp(prefix="slingshot-webkit-")
        from selenium.webdriver.webkitgtk.options import Options
        options = Options()
        options.binary_location = minibrowser_path()
        options.add_argument("--automation")
        # Sessions are started one at a time: two MiniBrowsers started at
        # once can take the same inspector port, and the one that loses
        # never answers its driver. Each has an Xvfb of its own, given to it
        # through DISPLAY (this selenium's WebKitGTK takes no environment of
        # its own): with no window manager, only the last window opened on a
        # display has its focus, and WebKit matches :focus, and draws the
        # focus, only in the focused window.
        with _webkit_start_lock:
            self.xvfb = xserver.Xvfb("1920x1200x24")
            os.environ["DISPLAY"] = self.xvfb.display
            # On Xvfb, with no GPU, WebKitGTK 2.50's DMA-BUF renderer crashes
            # the web process within seconds of a fast run's display updates;
            # its other renderer draws the same pixels.
            os.environ["WEBKIT_DISABLE_DMABUF_RENDERER"] = "1"
            try:
                self.driver = webdriver.WebKitGTK(executable_path=webkit_driver_path(), options=options)
            except Exception:
                self.xvfb.stop()
                raise
        self.driver.set_window_size(*window)
        self.opened_at = time.monotonic()
        if device:
            # Its viewport made (width, height) CSS pixels by the window's
            # size; the device pixel ratio stays the screen's.
            self.driver.get("about:blank")
            for _ in range(3):
                inner = self.driver.execute_script("return [innerWidth, innerHeight]")
                if inner == list(device[:2]):
                    break
                size = self.driver.get_window_size()
                self.driver.set_window_size(max(1, size["width"] + device[0] - inner[0]),
                                            max(1, size["height"] + device[1] - inner[1]))
            else:
                self.stop()
                raise RuntimeError("WebKitGTK's viewport is %r, not %r" % (inner, list(device[:2])))
        # With no window manager the window under the pointer has the focus:
        # the pointer is put in the window's corner, where any size covers it.
        subprocess.run(["xdotool", "mousemove", "10", "10"], env=self.xvfb.env(), check=True, timeout=30)
        self.driver.get(url)
        if device and (tuple(device) + (True,))[3]:
            first_touch(self)

    def tap(self, selector):
        self.driver.execute_script("document.querySelector(arguments[0]).click()", selector)

    def stop(self):
        try:
            SeleniumPage.stop(self)
        finally:
            self.xvfb.stop()

    def screenshot(self):
        """The viewport as the X server shows it: WebKitWebDriver's own
        screenshot never answers once the page has been still some seconds
        and then changes (WebKitGTK 2.50 on Xvfb). The window is at the
        screen's corner, the MiniBrowser's bar above the page."""
        bar, width, height = self.js("return [outerHeight - innerHeight, innerWidth, innerHeight]")
        png = subprocess.run(["import", "-window", "root", "png:-"], env=self.xvfb.env(), check=True,
                             capture_output=True, timeout=60).stdout
        return Image.open(io.BytesIO(png)).convert("RGB").crop((0, bar, width, bar + height))

    def js(self, script, *args):
        # WebKitWebDriver now and then fails to read back a large result
        # (the canvas) while the page is busy; once more then reads it.
        for attempt in range(3):
            try:
                return self.driver.execute_script(script, *args)
            except WebDriverException as e:
                if "Could not parse script result" not in str(e) or attempt == 2:
                    raise
                time.sleep(0.2)


# Keys as slingshot-render names them, as puppeteer names them.
PUPPETEER_KEYS = {"Return": "Enter", "Escape": "Escape", "BackSpace": "Backspace", "Tab": "Tab", "space": " "}


class FirefoxPage:
    """Firefox ESR with the page open, through tests/web/firefox.js."""

    def __init__(self, url, window=(1280, 1024), device=None):
        # A device is a viewport of its size and pixel ratio from the start.
        width, height, ratio = device[:3] if device else (window[0], window[1], 1)
        self.node = subprocess.Popen(
            ["node", os.path.join(HERE, "firefox.js"), firefox_path(), url, str(width), str(height), str(ratio)],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.lock = threading.Lock()
        self.opened_at = time.monotonic()
        ready = self._answer()
        if "error" in ready:
            self.stop()
            raise RuntimeError("Firefox: " + ready["error"])

        if device and (tuple(device) + (True,))[3]:
            first_touch(self)

    def _answer(self):
        line = self.node.stdout.readline()
        if not line:
            raise RuntimeError("Firefox's driver ended")
        return json.loads(line)

    def _ask(self, command):
        with self.lock:
            self.node.stdin.write(json.dumps(command) + "\n")
            answer = self._answer()
        if "error" in answer:
            raise RuntimeError("Firefox: " + answer["error"])
        return answer["value"]

    def js(self, script, *args):
        return self._ask({"js": script, "args": list(args)})

    def title(self):
        return self.js("return document.title")

    def keys(self, *names):
        presses = []
        for name in names:
            if name.startswith("alt+"):
                presses.append([PUPPETEER_KEYS.get(name[4:], name[4:]), "Alt"])
            else:
                presses.append([PUPPETEER_KEYS.get(name, name)])
        self._ask({"keys": presses})

    def click(self, selector="#screen"):
        self._ask({"click": selector})

    def open_tab(self, url):
        self.tab = self._ask({"newTab": url})
        return self.tab

    def current_tab(self):
        return getattr(self, "tab", 0)

    def switch_tab(self, tab):
        self._ask({"tab": tab})
        self.tab = tab

    def reload(self):
        self._ask({"reload": True})

    def open(self, url):
        self._ask({"open": url})

    tap = click

    def screenshot(self):
        return Image.open(io.BytesIO(base64.b64decode(self._ask({"screenshot": True})))).convert("RGB")

    def browser_log(self):
        return []

    def stop(self):
        try:
            with self.lock:
                self.node.stdin.write(json.dumps({"quit": True}) + "\n")
                self.node.stdin.close()
            self.node.wait(timeout=30)
        except Exception:  # noqa: BLE001 - a driver that will not quit is ended
            self.node.kill()
            self.node.wait()


# What every page does the same way whatever drives it.
for _name in ("canvas_rgb", "display_rgb", "key_events", "ended_line", "stats"):
    setattr(FirefoxPage, _name, getattr(SeleniumPage, _name))

def first_touch(page):
    """A page that neither Firefox's nor WebKitGTK's driver can make a touch
    screen of, as it is once a finger has touched it: its keys show."""
    wait_for("the page's script", lambda: page.js("return typeof slingshotPage !== 'undefined'"), 10)
    page.js("document.dispatchEvent(new Event('touchstart'))")


ENGINES = {"chromium": Page, "firefox": FirefoxPage, "webkit": WebKitPage}


def wait_for(what, condition, timeout):
    """Polls condition until it holds; returns the time it took."""
    start = time.monotonic()
    while True:
        if condition():
            return time.monotonic() - start
        if time.monotonic() - start > timeout:
            raise AssertionError("%s: not within %.0f s" % (what, timeout))
        time.sleep(0.05)


def wait_for_value(what, get, timeout):
    """Polls get until it gives something other than None; returns that."""
    found = []
    wait_for(what, lambda: found.append(get()) or found[-1] is not None, timeout)
    return found[-1]


def png_bytes(rgb):
    out = io.BytesIO()
    Image.frombytes("RGB", (WIDTH, HEIGHT), rgb).save(out, "PNG")
    return out.getvalue()
