"""The web page in headless Chromium, driven through chromedriver: real key
events on the canvas, its pixels read back with getImageData, and the
screens the headless program draws for the same keys (slingshot-render) to
compare them with.

Selenium and PIL come from Debian's python3-selenium and python3-pil, which
only Debian's own /usr/bin/python3 sees."""

import base64
import io
import os
import shutil
import subprocess
import tempfile
import threading
import time

from harness import scaled_picture_tool

from PIL import Image
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

WIDTH, HEIGHT = 640, 480

SPECIAL = {
    "Return": Keys.ENTER,
    "Escape": Keys.ESCAPE,
    "BackSpace": Keys.BACKSPACE,
    "Tab": Keys.TAB,
    "space": " ",
    **{"F%d" % n: getattr(Keys, "F%d" % n) for n in range(1, 13)},
}

# The canvas's pixels as RGB bytes, base64 (far smaller over the wire than
# getImageData's array of numbers).
READ_CANVAS = """
const c = document.getElementById(arguments[0] || 'screen');
const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
const rgb = new Uint8Array(c.width * c.height * 3);
for (let i = 0, j = 0; i < d.length; i += 4, j += 3) { rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2]; }
let s = '';
for (let i = 0; i < rgb.length; i += 0x8000) s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
return [c.width, c.height, btoa(s)];
"""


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


def missing_tools():
    return [name for name, path in (("chromium", chromium_path()), ("chromedriver", chromedriver_path())) if not path]


class Renders:
    """The screens slingshot-render draws for lists of keys, made once each."""

    def __init__(self, render):
        self.render = render
        self.dir = tempfile.mkdtemp(prefix="slingshot-renders-")
        self.made = {}
        self.lock = threading.Lock()

    def _png(self, keys):
        keys = tuple(keys)
        with self.lock:
            if keys not in self.made:
                out = os.path.join(self.dir, "%d.png" % len(self.made))
                subprocess.run([self.render, "--cursor", out, *keys], check=True, timeout=120)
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


class Page:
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
            # mouse; the page is opened from a blank page, as from a link.
            width, height, ratio = device
            self.driver.get("about:blank")
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": True})
            self.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.opened_at = time.monotonic()
        self.driver.get(url)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def display_rgb(self):
        """The display canvas: (width, height, its RGB bytes)."""
        w, h, data = self.js(READ_CANVAS, "display")
        return w, h, base64.b64decode(data)

    def canvas_rgb(self):
        w, h, data = self.js(READ_CANVAS)
        if (w, h) != (WIDTH, HEIGHT):
            raise AssertionError("the canvas's backing store is %d x %d, not 640 x 480" % (w, h))
        return base64.b64decode(data)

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

    def click(self):
        ActionChains(self.driver).move_to_element(self.driver.find_element("id", "screen")).click().perform()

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

    def accessible(self):
        """From Chromium's accessibility tree: the lines of the log, in order,
        and the picture's role and name."""
        nodes = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        by_id = {n["nodeId"]: n for n in nodes}
        value = lambda n, key: (n.get(key) or {}).get("value")  # noqa: E731
        lines, picture = [], None
        for n in nodes:
            if value(n, "role") == "log":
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

    def browser_log(self):
        return [e["message"] for e in self.driver.get_log("browser")]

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

    def cpu_ticks(self):
        """Processor time each of the browser's processes has used so far,
        in clock ticks, by process id."""
        ticks = {}
        for pid in self.process_ids():
            try:
                with open("/proc/%d/stat" % pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                ticks[pid] = int(fields[11]) + int(fields[12])
            except OSError:
                pass
        return ticks

    def cpu_share(self, seconds):
        """The share of a core the browser's processes use over the next
        seconds. Each process counts for what it used in that time: one
        that ends meanwhile takes its earlier time with it instead of
        making the sum go down, and one that starts counts whole."""
        before, t0 = self.cpu_ticks(), time.monotonic()
        time.sleep(seconds)
        after, elapsed = self.cpu_ticks(), time.monotonic() - t0
        used = sum(t - before.get(pid, 0) for pid, t in after.items())
        return used / os.sysconf("SC_CLK_TCK") / elapsed

    def stop(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)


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
