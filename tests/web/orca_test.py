#!/usr/bin/env python3
"""The page with a real screen reader: Orca reading Firefox ESR, Chromium or
WebKitGTK's MiniBrowser on an Xvfb display, with a D-Bus session and an
accessibility bus of their own, its speech going to a speech-dispatcher
whose output module logs each utterance, with the time it began and how
long it took, once it has taken as long as saying it would (an utterance
cut short is logged only as begun). Driven with real key presses (xdotool)
in Orca's default mode, as a new user would:

- the default cycle: y, Enter, Enter, n, Enter, Enter, a key to start, S
  three times (a pause and two steps), a key to resume, the end, a key, ESC
  and Enter, each key pressed once what came before it has been said. The
  log must hold, in order and whole, every question, each answer with its
  meaning, the start, the pause, the steps, the resume, the closest
  approach, the verdict and the report.
- the speed-down path with fast update, keys pressed without waiting for
  the words: S 3 s after the start, S twice, Space; each key's answer must
  begin within 2 s of the key by the speech log; the closest approach, the
  encounter seen from m2, the verdict, what m2 took and the report be said
  whole, in order, the verdict before the next key. Then the Help panel is opened (its name must
  be said) and closed (nothing put before the close may be said after it),
  and ESC ends the program.

In WebKitGTK, whose run is over in a few seconds on Xvfb, the default
cycle goes without its pause: its answers, start, closest approach and
verdict must be heard.

usage: orca_test.py PAGE.html [TRANSCRIPT] [--engine firefox|chromium|webkit]
Writes the transcript, each utterance and key with its time, to TRANSCRIPT
when given. Exits 77 (skipped) when Orca, the browser, speech-dispatcher,
Xvfb or xdotool is missing."""

import fcntl
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "support")]
from logging_speech import LoggingSpeech, Unavailable  # noqa: E402
from xserver import Xvfb  # noqa: E402
sys.path[:0] = [here]
import browser  # noqa: E402

TOOLS = ["orca", "speech-dispatcher", "xdotool", "Xvfb", "dbus-daemon", "openbox"]
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# Orca runs once a user: started with --replace, as here, it kills every
# other Orca of the same user, whatever its display or session (and without
# --replace it will not start beside one). Two of these tests at once (two
# checks side by side) take turns on this lock; one waits for the other's
# cycle, a few minutes at most.
ORCA_LOCK = os.path.join(tempfile.gettempdir(), "slingshot-orca-%d.lock" % os.getuid())
ORCA_LOCK_WAIT = 900


def one_orca_at_a_time():
    """The lock, held until the file returned is closed."""
    f = open(ORCA_LOCK, "a")
    deadline = time.monotonic() + ORCA_LOCK_WAIT
    while True:
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            return f
        except BlockingIOError:
            if time.monotonic() > deadline:
                f.close()
                raise Failure("another Orca test held %s for %d s" % (ORCA_LOCK, ORCA_LOCK_WAIT))
            time.sleep(0.5)


# Firefox's first start asks nothing and shows nothing but the page.
PREFS = {
    "browser.shell.checkDefaultBrowser": False, "browser.aboutwelcome.enabled": False,
    "browser.startup.homepage_override.mstone": "ignore", "startup.homepage_welcome_url": "",
    "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.reportingpolicy.firstRun": False,
    "browser.tabs.warnOnClose": False, "app.update.auto": False, "browser.sessionstore.resume_from_crash": False,
    "accessibility.force_disabled": 0, "browser.translations.automaticallyPopup": False,
    "media.autoplay.default": 0,
}


class Failure(Exception):
    pass


def browser_command(engine, page, profile):
    """The command that opens the page in a window of its own, in a fresh
    profile: Firefox ESR, Chromium with its accessibility on from the start
    (as it turns it on for a screen reader already running), or WebKitGTK's
    MiniBrowser."""
    url = "file://" + page
    if engine == "firefox":
        with open(os.path.join(profile, "user.js"), "w") as f:
            for key, value in PREFS.items():
                f.write("user_pref(%r, %s);\n" % (key, "true" if value is True else "false" if value is False
                                                  else repr(value)))
        return [browser.firefox_path(), "--no-remote", "--profile", profile, "--new-window", url]
    if engine == "chromium":
        return [browser.chromium_path(), "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
                "--force-renderer-accessibility", "--password-store=basic", "--disable-gpu",
                "--autoplay-policy=no-user-gesture-required"] + (["--no-sandbox"] if os.getuid() == 0 else []) + [url]
    return [browser.minibrowser_path(), url]


class Desktop:
    """Xvfb, a window manager, a D-Bus session with its accessibility bus,
    the logging speech server, Orca and Firefox, each in a folder of the
    test's own (HOME and the XDG folders), all ended at the end."""

    def __init__(self, folder):
        self.folder, self.procs, self.logs = folder, [], []
        self.speech = self.x = None

    def up(self, page, engine):
        folder = self.folder
        for name in ("home", "run", "config", "data", "cache", "profile"):
            os.makedirs(os.path.join(folder, name), mode=0o700, exist_ok=True)
        self.speech = LoggingSpeech(os.path.join(folder, "speech"), rate=15)
        self.x = Xvfb("1280x1024x24")
        env = self.x.env(WEBKIT_DISABLE_DMABUF_RENDERER="1", HOME=os.path.join(folder, "home"), XDG_RUNTIME_DIR=os.path.join(folder, "run"),
                         XDG_CONFIG_HOME=os.path.join(folder, "config"), XDG_DATA_HOME=os.path.join(folder, "data"),
                         XDG_CACHE_HOME=os.path.join(folder, "cache"), GNOME_ACCESSIBILITY="1",
                         GTK_MODULES="gail:atk-bridge", NO_AT_BRIDGE="0", LANG="C.UTF-8", **self.speech.env())
        for name in ("DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "SESSION_MANAGER"):
            env.pop(name, None)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                               stdout=subprocess.PIPE, stderr=self.log_file("dbus"), text=True)
        self.procs.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise Failure("the D-Bus session did not start")
        env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.env = env
        self.start("at-spi", [BUS_LAUNCHER, "--launch-immediately"])
        self.wait_for_bus_name("org.a11y.Bus", 20)
        self.start("openbox", ["openbox"])
        time.sleep(1.0)
        self.start("orca", ["orca", "--replace", "--debug-file", os.path.join(folder, "orca-debug.txt")])
        # Orca says its welcome once it is up.
        self.wait_for_speech(lambda said: said, 60, "Orca's first words")
        self.start(engine, browser_command(engine, page, os.path.join(folder, "profile")))

    def log_file(self, name):
        f = open(os.path.join(self.folder, name + ".txt"), "wb")
        self.logs.append(f)
        return f

    def start(self, name, command):
        log = self.log_file(name)
        self.procs.append(subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                           stderr=subprocess.STDOUT, start_new_session=True))

    def wait_for_bus_name(self, name, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                  "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"], env=self.env,
                                 capture_output=True, text=True).stdout
            if '"%s"' % name in out:
                return
            time.sleep(0.2)
        raise Failure("%s did not come up on the session bus within %d s" % (name, timeout))

    def said(self):
        return self.speech.utterances()

    def wait_for_speech(self, condition, timeout, what):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            said = self.said()
            if condition(said):
                return said
            time.sleep(0.2)
        raise Failure("%s: not said within %d s; the log holds %r" % (what, timeout, self.said()[-12:]))

    def wait_for_quiet(self, seconds, timeout):
        """Waits until the log has not grown for `seconds`."""
        deadline = time.monotonic() + timeout
        count, since = len(self.said()), time.monotonic()
        while time.monotonic() < deadline:
            time.sleep(0.2)
            now = len(self.said())
            if now != count:
                count, since = now, time.monotonic()
            elif time.monotonic() - since >= seconds:
                return
        raise Failure("the speech never fell quiet within %d s" % timeout)

    def key(self, *names):
        for name in names:
            subprocess.run(["xdotool", "key", "--clearmodifiers", name], env=self.env, check=True)
            time.sleep(0.15)

    def window(self, title, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=self.env,
                                   capture_output=True, text=True).stdout.split()
            if found:
                subprocess.run(["xdotool", "windowactivate", "--sync", found[-1]], env=self.env)
                subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], env=self.env)
                return found[-1]
            time.sleep(0.5)
        raise Failure("no window named %r within %d s" % (title, timeout))

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                try:
                    os.killpg(proc.pid, 15)
                except (ProcessLookupError, PermissionError):
                    proc.terminate()
        for proc in reversed(self.procs):
            try:
                proc.wait(10)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if self.speech:
            self.speech.stop()
        if self.x:
            self.x.stop()
        for f in self.logs:
            f.close()


class Driver:
    """Keys pressed as a listener would, each noted with its time, and waits
    for what the speech log holds."""

    def __init__(self, d):
        self.d, self.pressed = d, []

    def after(self, text, count=1, timeout=120):
        self.d.wait_for_speech(lambda said: sum(text in s for s in said) >= count, timeout,
                               "%r (%d times)" % (text, count))

    def press(self, *names, answer=None):
        """Presses the keys; `answer`: words of the answer to the last of
        them, to be begun within ANSWER_WITHIN seconds of it."""
        for name in names:
            self.pressed.append((time.time(), name, answer if name == names[-1] else None))
            self.d.key(name)

    def begun_after(self, at, text):
        """When the first utterance begun after `at` that holds text began,
        or None."""
        for t, said in self.d.speech.begun():
            if at <= t and text in said:
                return t
        return None

    def latencies(self):
        """(key, answer, seconds from the key to the start of the first
        utterance that holds its answer) of each key with an answer; None
        where it was never said."""
        keyed = [(at, name, answer) for at, name, answer in self.pressed if answer]
        out = []
        for at, name, answer in keyed:
            t = self.begun_after(at, answer)
            out.append((name, answer, None if t is None else t - at))
        return out


ANSWER_WITHIN = 2.0


# The default cycle's answers and start: what is waited for, how often,
# and the keys then pressed.
DEFAULT_START = [
    ("Sling shot speed up? Y or N.", 1, ["y", "Return"]),
    ("Small scale effect? Y or N.", 1, ["Return"]),
    ("Slow update? Y or N.", 1, ["n", "Return"]),
    ("Mass of m3 = 0? Y or N.", 1, ["Return"]),
    ("select any key to start simulation.", 1, ["space"]),
]


def first_cycle(k):
    """The default cycle, each key pressed as soon as what came before it
    has been said whole, as a listener who knows the program would; then ESC
    and Enter, which starts the program again."""
    steps = DEFAULT_START + [
        ("The run starts:", 1, ["s"]),
        ("Paused at frame", 1, ["s"]),
        ("Step to frame", 1, ["s"]),
        ("Step to frame", 2, ["x"]),
        ("Any key asks the questions again", 1, ["q"]),
        ("Sling shot speed up? Y or N.", 2, ["Escape"]),
        ("The program has ended.", 1, ["Return"]),
    ]
    for text, count, keys in steps:
        k.after(text, count)
        k.press(*keys)
    k.after("Sling shot speed up? Y or N.", 3)


def speed_down_cycle(k):
    """The speed-down path with fast update, keys pressed without waiting
    for the words: S 3 s after the start, S twice, Space; after the report
    the Help panel opened and closed; then ESC. Each key's answer must
    begin within ANSWER_WITHIN seconds of the key, by the speech log."""
    k.press("n", "Return", answer="Answer: n. Taken as the other choice: speed down.")
    k.after("Small scale effect? Y or N.", 2)
    k.press("Return", answer="Answer: Enter alone. Taken as the first choice: small scale.")
    k.after("Slow update? Y or N.", 2)
    k.press("n", "Return", answer="Answer: n. Taken as the other choice: fast update.")
    k.after("Mass of m3 = 0? Y or N.", 2)
    k.press("Return", answer="Answer: Enter alone. Taken as the first choice: m3's mass 0.")
    k.after("select any key to start simulation.", 2)
    k.press("space", answer="The run starts: speed down, small scale, fast update, m3's mass 0.")
    time.sleep(3)
    k.press("s", answer="Paused at frame ")
    time.sleep(2.5)
    k.press("s", answer="Step to frame ")
    time.sleep(2.5)
    k.press("s", answer="Step to frame ")
    time.sleep(2.5)
    k.press("space", answer="Running again from frame ")
    k.after(SPEED_DOWN_VERDICT)
    k.after("Any key asks the questions again", 2)


def help_opened_and_closed(k):
    """At the end wait, Tab three times (Start again, End, Help), Enter opens
    the panel, Escape closes it: opening says the dialog's name; closing
    says nothing put before it. Shift+Tab three times goes back to the keys
    field."""
    for _ in range(3):
        k.press("Tab")
        time.sleep(1.5)
    k.press("Return", answer="Sling shot help dialog")
    time.sleep(3)
    k.press("Escape")
    k.closed_at = time.time()
    time.sleep(6)
    for _ in range(3):
        k.press("shift+Tab")
        time.sleep(1.5)


def webkit_first_question(k):
    """MiniBrowser loads the page as it opens, and the page puts the focus
    in the keys field as it loads: at times before Orca has taken the new
    window for the active one, and Orca then says nothing of the field. A
    listener who hears nothing moves the focus off the field and back, and
    so does the test then; the question must then be said, once."""
    try:
        k.after("Sling shot speed up? Y or N.", 1, timeout=15)
    except Failure:
        print("nothing was said of the keys field as the page loaded: the focus moved off it and back")
        k.d.key("Tab")
        time.sleep(1.5)
        k.d.key("shift+Tab")


def webkit_cycle(k):
    """WebKitGTK: the default cycle's answers, its start, its closest
    approach and verdict (the run, its frames not held to the display's
    refresh on Xvfb, is over in a few seconds), ESC and Enter."""
    steps = DEFAULT_START + [
        ("m2's start angle 99.20 degrees.", 1, []),
        ("Any key asks the questions again", 1, ["q"]),
        ("Sling shot speed up? Y or N.", 2, ["Escape"]),
        ("The program has ended.", 1, ["Return"]),
    ]
    for text, count, keys in steps:
        k.after(text, count)
        if keys:
            k.press(*keys)
    k.after("Sling shot speed up? Y or N.", 3)


VERDICT = "m3 leaves at 44.90, faster than the escape speed there, 38.59: it escapes."
RUN_START = ("The run starts: speed up, small scale, fast update, m3's mass 0. "
             "m3 leaves m1 at exactly the escape speed, 51.64.")

# What the log must hold, in this order, each whole in one utterance.
WANTED = [
    "Select between speed up or speed down. Sling shot speed up? Y or N.",
    "Answer: y. Taken as the first choice: speed up.",
    "Select between small scale or large scale effect. Small scale effect? Y or N.",
    "Answer: Enter alone. Taken as the first choice: small scale.",
    "Select between Slow or Fast update. Slow update? Y or N.",
    "Answer: n. Taken as the other choice: fast update.",
    "Select mass of m3 = 0 or = 20. Mass of m3 = 0? Y or N.",
    "Answer: Enter alone. Taken as the first choice: m3's mass 0.",
    RUN_START,
    "Paused at frame ",
    "Step to frame ",
    "Step to frame ",
    "Running again from frame ",
    VERDICT,
    "Without m2, m3 would end at 39.17, just the escape speed; m2 gave it enough to leave at 44.90.",
    "m3's speed at the start 51.64; at the end 44.90; the escape speed there 38.59; m2's start angle 99.20 degrees.",
    "The program has ended.",
    "Select between speed up or speed down. Sling shot speed up? Y or N.",
]
# WebKitGTK's cycle has no pause.
WANTED_WEBKIT = WANTED[:9] + WANTED[13:]

# When m2 and m3 pass closest, and when the encounter seen from m2 is
# past, depends on when the run is paused: once the run has started, in
# this order, before its verdict.
CLOSEST = "m2 and m3 passed closest in frame 258, 0.35 apart."
SEEN_FROM_M2 = ("Seen from m2, m3 came in at 55.16 and goes out at 55.16, about the same speed; only its direction "
                "turned, by 10 degrees.")
SPEED_DOWN_VERDICT = "m3 leaves at 34.65, slower than the escape speed there, 39.68: it falls back to m1."
# The speed-down run's encounter and what m2 took, which never give way to
# the keys pressed meanwhile: each said whole, in this order.
SPEED_DOWN_WHOLE = [
    "m2 and m3 passed closest in frame 263, 0.45 apart.",
    "Seen from m2, m3 came in at 54.88 and goes out at 54.87, about the same speed; only its direction turned, by 8 "
    "degrees.",
    SPEED_DOWN_VERDICT,
    "Without m2, m3 would end at 39.17, just the escape speed; m2 took so much from it that it leaves at 34.65.",
    "m3's speed at the start 51.64; at the end 34.65; the escape speed there 39.68; m2's start angle 99.80 degrees.",
]


def check(said, wanted=WANTED):
    """Each wanted message whole in one utterance, in order; messages put
    together by the page share an utterance."""
    log = "\n".join(said)
    at, where = 0, {}
    for text in wanted:
        i = log.find(text, at)
        if i < 0:
            raise Failure("Orca never said %r whole after %r; it said %r" % (
                text, log[max(0, at - 80):at], log[at:at + 600]))
        where.setdefault(text, i)
        at = i + len(text)
    closest, seen = log.find(CLOSEST), log.find(SEEN_FROM_M2)
    start, verdict = where[RUN_START], where[VERDICT]
    if not start < closest < seen < verdict:
        raise Failure("Orca said %r at %d and %r at %d, not in that order between the start (%d) and the verdict (%d)"
                      % (CLOSEST, closest, SEEN_FROM_M2, seen, start, verdict))


def check_said_once(k):
    """The first question, before the first key: said once, not again."""
    first = k.pressed[0][0]
    times = [t for t, said in k.d.speech.begun() if t < first and "Sling shot speed up? Y or N." in said]
    if len(times) != 1:
        raise Failure("at load the first question was begun %d times, want once" % len(times))


def check_speed_down(k, since):
    """Each key's answer begun within ANSWER_WITHIN seconds of the key; the
    encounter, the verdict, what m2 took and the report said whole, in
    order, the verdict before the next key; after the Help panel closed,
    nothing put before it."""
    late = [(name, answer, s) for name, answer, s in k.latencies() if s is None or s > ANSWER_WITHIN]
    if late:
        raise Failure("answers not begun within %.0f s of their key: %s" % (ANSWER_WITHIN, "; ".join(
            "%s -> %r %s" % (name, answer, "never" if s is None else "after %.2f s" % s) for name, answer, s in late)))
    whole = "\n".join(text for t, _, text in k.d.speech.timed() if t >= since)
    at = 0
    for text in SPEED_DOWN_WHOLE:
        found = whole.find(text, at)
        if found < 0:
            raise Failure("in the speed-down cycle Orca never said %r whole after %r" % (text, whole[max(0, at - 80):at]))
        at = found + len(text)
    verdict = [t + length for t, length, text in k.d.speech.timed() if t >= since and SPEED_DOWN_VERDICT in text]
    later_keys = [at for at, _, _ in k.pressed if at >= since and verdict and at > verdict[0] - 0.001]
    if not verdict or (later_keys and later_keys[0] < verdict[0]):
        raise Failure("the speed-down verdict was not said whole before the next key")
    opened = [t for t, said in k.d.speech.begun() if t >= since and "Sling shot help dialog" in said]
    if not opened:
        raise Failure("opening the Help panel never said its name: %r" % [s for t, s in k.d.speech.begun() if t >= since])
    old = [said for t, said in k.d.speech.begun() if t > k.closed_at and any(
        part in said for part in ("Frame ", "passed closest", "m3 leaves at", "Running again", "Any key asks"))]
    if old:
        raise Failure("after the Help panel closed Orca said again %r" % old)


def transcript(k, since=None):
    """The speech log with times from the first key, each key on its own
    line; an utterance cut short is marked so."""
    t0 = k.pressed[0][0] if k.pressed else 0.0
    whole = {(round(t, 3), text) for t, _, text in k.d.speech.timed()}
    events = [(at, "key %s" % name) for at, name, _ in k.pressed]
    events += [(t, ("said  " if (round(t, 3), text) in whole else "cut   ") + text) for t, text in k.d.speech.begun()]
    return ["%8.2f  %s" % (t - t0, e) for t, e in sorted(events) if since is None or t >= since]


def main():
    args = sys.argv[1:]
    engine = "firefox"
    if "--engine" in args:
        at = args.index("--engine")
        engine = args[at + 1] if at + 1 < len(args) else ""
        del args[at:at + 2]
    if len(args) not in (1, 2) or engine not in ("firefox", "chromium", "webkit"):
        print(__doc__)
        return 2
    browser_path = {"firefox": browser.firefox_path, "chromium": browser.chromium_path,
                    "webkit": browser.minibrowser_path}[engine]()
    missing = [t for t in TOOLS if not shutil.which(t)] + ([] if os.path.exists(BUS_LAUNCHER) else [BUS_LAUNCHER])
    missing += [] if browser_path else [engine]
    if missing:
        print("skipped: %s missing" % ", ".join(missing))
        return 77
    page = os.path.abspath(args[0])
    folder = tempfile.mkdtemp(prefix="slingshot-orca-")
    d = lock = k = None
    try:
        lock = one_orca_at_a_time()
        d = Desktop(folder)
        d.up(page, engine)
        d.window("Sling shot", 60)
        k = Driver(d)
        if engine == "webkit":
            webkit_first_question(k)
            webkit_cycle(k)
            check(d.said(), WANTED_WEBKIT)
            check_said_once(k)
            print("Orca in its default mode heard WebKitGTK's whole cycle: all %d of its messages in order, none cut "
                  "(%d utterances)" % (len(WANTED_WEBKIT), len(d.said())))
            return 0
        first_cycle(k)
        check(d.said())
        check_said_once(k)
        since = time.time()
        speed_down_cycle(k)
        help_opened_and_closed(k)
        k.press("Escape", answer="The program has ended.")
        k.after("The program has ended.", 2)
        check_speed_down(k, since)
        worst = max(s for _, _, s in k.latencies())
        print("Orca in its default mode heard %s: the default cycle's %d messages in order, none cut; in the "
              "speed-down cycle each of %d keys answered within %.2f s (%s), the verdict before the next key, Help "
              "named on opening and nothing old after its close" % (
                  engine, len(WANTED), len(k.latencies()), worst,
                  ", ".join("%s %.2f" % (name, s) for name, _, s in k.latencies())))
        return 0
    except (Failure, Unavailable) as e:
        print("FAILED: %s" % e)
        if k:
            print("Orca said:\n  " + "\n  ".join(transcript(k)))
        elif d and d.speech:
            print("Orca said:\n  " + "\n  ".join(d.said()))
        print("(the desktop's logs are in %s)" % folder)
        folder = None
        return 1
    finally:
        if k and len(args) == 2:
            os.makedirs(os.path.dirname(os.path.abspath(args[1])), exist_ok=True)
            with open(args[1], "w") as f:
                f.write("\n".join(transcript(k)) + "\n")
        if d:
            d.stop()
        if lock:
            lock.close()
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
