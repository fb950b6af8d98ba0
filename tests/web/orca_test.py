#!/usr/bin/env python3
"""The page with a real screen reader: Orca reading Firefox ESR on an Xvfb
display, with a D-Bus session and an accessibility bus of their own, its
speech going to a speech-dispatcher whose output module logs each
utterance once it has taken as long as saying it would (an utterance cut
short is not logged). One cycle is driven with real key presses (xdotool)
in Orca's default mode, as a new user would: y, Enter, Enter, n, Enter,
Enter, a key to start, S three times (a pause and two steps), a key to
resume, the end, a key, ESC and Enter. Each key is pressed once what came
before it has been said, as a listener would wait. The log must hold, in
order and whole, every question, each answer with its meaning, the start,
the pause, the steps, the resume, the closest approach, the verdict and the
report.

usage: orca_test.py PAGE.html [TRANSCRIPT]
Writes the log to TRANSCRIPT when given. Exits 77 (skipped) when Orca,
Firefox ESR, speech-dispatcher, Xvfb or xdotool is missing."""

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

TOOLS = ["orca", "firefox-esr", "speech-dispatcher", "xdotool", "Xvfb", "dbus-daemon", "openbox"]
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


class Desktop:
    """Xvfb, a window manager, a D-Bus session with its accessibility bus,
    the logging speech server, Orca and Firefox, each in a folder of the
    test's own (HOME and the XDG folders), all ended at the end."""

    def __init__(self, folder):
        self.folder, self.procs, self.logs = folder, [], []
        self.speech = self.x = None

    def up(self, page):
        folder = self.folder
        for name in ("home", "run", "config", "data", "cache", "profile"):
            os.makedirs(os.path.join(folder, name), mode=0o700, exist_ok=True)
        self.speech = LoggingSpeech(os.path.join(folder, "speech"), rate=15)
        self.x = Xvfb("1280x1024x24")
        env = self.x.env(HOME=os.path.join(folder, "home"), XDG_RUNTIME_DIR=os.path.join(folder, "run"),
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
        with open(os.path.join(folder, "profile", "user.js"), "w") as f:
            for key, value in PREFS.items():
                f.write("user_pref(%r, %s);\n" % (key, "true" if value is True else "false" if value is False
                                                  else repr(value)))
        self.start("firefox", ["firefox-esr", "--no-remote", "--profile", os.path.join(folder, "profile"),
                               "--new-window", "file://" + page])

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


def drive(d):
    """One cycle, each key pressed as soon as what came before it has been
    said whole, as a listener who knows the program would."""
    d.window("Sling shot", 60)

    def after(text, count=1, timeout=60):
        d.wait_for_speech(lambda said: sum(text in s for s in said) >= count, timeout,
                          "%r (%d times)" % (text, count))

    steps = [
        ("Sling shot speed up? Y or N.", 1, ["y", "Return"]),
        ("Small scale effect? Y or N.", 1, ["Return"]),
        ("Slow update? Y or N.", 1, ["n", "Return"]),
        ("Mass of m3 = 0? Y or N.", 1, ["Return"]),
        ("select any key to start simulation.", 1, ["space"]),
        ("The run starts:", 1, ["s"]),
        ("Paused at frame", 1, ["s"]),
        ("Step to frame", 1, ["s"]),
        ("Step to frame", 2, ["x"]),
        ("Any key asks the questions again", 1, ["q"]),
        ("Sling shot speed up? Y or N.", 2, ["Escape"]),
        ("The program has ended.", 1, ["Return"]),
    ]
    for text, count, keys in steps:
        after(text, count, 120)
        d.key(*keys)
    after("Sling shot speed up? Y or N.", 3)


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


# When m2 and m3 pass closest, and when the encounter seen from m2 is
# past, depends on when the run is paused: once the run has started, in
# this order, before its verdict.
CLOSEST = "m2 and m3 passed closest in frame 258, 0.35 apart."
SEEN_FROM_M2 = ("Seen from m2, m3 came in at 55.16 and goes out at 55.16, about the same speed; only its direction "
                "turned, by 10 degrees.")


def check(said):
    """Each wanted message whole in one utterance, in order; messages put
    together by the page share an utterance."""
    log = "\n".join(said)
    at, where = 0, {}
    for text in WANTED:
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


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    missing = [t for t in TOOLS if not shutil.which(t)] + ([] if os.path.exists(BUS_LAUNCHER) else [BUS_LAUNCHER])
    if missing:
        print("skipped: %s missing" % ", ".join(missing))
        return 77
    page = os.path.abspath(sys.argv[1])
    folder = tempfile.mkdtemp(prefix="slingshot-orca-")
    d = lock = None
    try:
        lock = one_orca_at_a_time()
        d = Desktop(folder)
        d.up(page)
        drive(d)
        said = d.said()
        if len(sys.argv) == 3:
            os.makedirs(os.path.dirname(os.path.abspath(sys.argv[2])), exist_ok=True)
            with open(sys.argv[2], "w") as f:
                f.write("\n".join(said) + "\n")
        check(said)
        print("Orca in its default mode said all %d of the cycle's messages in order, none cut (%d utterances)"
              % (len(WANTED), len(said)))
        return 0
    except (Failure, Unavailable) as e:
        print("FAILED: %s" % e)
        if d and d.speech:
            print("Orca said:\n  " + "\n  ".join(d.said()))
        print("(the desktop's logs are in %s)" % folder)
        folder = None
        return 1
    finally:
        if d:
            d.stop()
        if lock:
            lock.close()
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
