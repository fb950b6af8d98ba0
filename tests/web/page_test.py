#!/usr/bin/env python3
"""End-to-end tests of the web page in headless Chromium, Firefox ESR or
WebKitGTK, driven by real key events on its canvas. Every screen read from
the canvas is compared, pixel for pixel, with the screen the headless
program draws for the same keys.

usage: page_test.py PAGE.html SLINGSHOT_RENDER [FAILED_SCREENS_DIR] [-k WORDS] [--engine E]
       page_test.py PAGE.html SLINGSHOT_RENDER --measure
-k runs only the cases whose names hold WORDS. --engine firefox or webkit
runs the cases every engine can run (no Chromium DevTools) in that engine;
Firefox needs `npm ci` in tests/web.
Run it with /usr/bin/python3 (Debian's selenium and PIL). Exits 77 (skipped)
when Chromium or chromedriver is missing. With --measure it runs no case and
prints what the page is judged by, each beside its floor, in turns: its size;
its first question against a blank page's first paint; the whole browser's
processor time over a fast run (every process, read while no driver call is
made) against a bare page putting the same rectangles; and the browser's
processor use while the page waits and during a slow run."""

import base64
import csv
import functools
import io
import json
import http.server
import os
import shutil
import struct
import subprocess
import tempfile
import sys
import tempfile
import threading
import time
import urllib.parse

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [here, os.path.join(here, "..", "support")]
import browser  # noqa: E402
import sound_track  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from harness import (FAST_DEFAULT, SLOW_DEFAULT, Failure, command_line, expect, failure_detail,  # noqa: E402
                     file_name, run_cases, say)


class Case:
    """One page in its own browser, and the screens to compare it with."""

    def __init__(self, page, renders, failed_dir, name):
        self.page, self.renders, self.failed_dir, self.name = page, renders, failed_dir, name

    def keep(self, rgb, suffix=""):
        if self.failed_dir:
            os.makedirs(self.failed_dir, exist_ok=True)
            with open(os.path.join(self.failed_dir, file_name(self.name) + suffix + ".png"), "wb") as f:
                f.write(browser.png_bytes(rgb))

    def screen(self, keys, timeout=10.0, what=None):
        """Waits until the canvas shows the screen the keys lead to."""
        want = self.renders.rgb(keys)
        deadline = time.monotonic() + timeout
        while True:
            got = self.page.canvas_rgb()
            if got == want:
                self.settled()
                return
            if time.monotonic() > deadline:
                self.keep(got)
                raise Failure("%s: the canvas differs from the screen in %d pixels"
                              % (what or " ".join(keys), browser.differing_pixels(got, want)))
            time.sleep(0.1)

    def settled(self):
        """Waits until the program has taken in the screen the test saw: it
        waits for a key or a new start, or has woken since. The screen is read from the
        program's memory as soon as it is drawn, before the page has painted
        it; the report's wait passes over keys pressed before it was painted,
        as no one could have seen it then, and a key the test pressed in that
        moment would go the same way."""
        wakes = self.page.js("return slingshotPage.stats.wakes")
        browser.wait_for("the program to go on from the screen it showed", lambda: self.page.js(
            "return slingshotPage.waitingForInput() || slingshotPage.stats.wakes > arguments[0]", wakes), 10)

    def frame_of(self, keys, what):
        """The frame N at which the canvas shows what keys with @?: give."""
        got = self.page.canvas_rgb()
        ok, out = self.renders.frame_matching(got, keys)
        if not ok:
            self.keep(got)
        expect(ok, "%s: %s" % (what, out))
        return int(out)

    def ended(self, timeout=5.0, what="the ended line"):
        took = browser.wait_for(what, lambda: self.page.ended_line() is not None, timeout)
        line = self.page.ended_line()
        touch = self.page.js("return document.documentElement.classList.contains('touch')")
        words = ("Tap", "Start again") if touch else ("Enter", "click")
        expect("ended" in line and all(w in line for w in words), "the ended line says: " + line)
        return took

    def not_ended(self):
        expect(self.page.ended_line() is None, "the ended line still shows")


def the_page(t):
    p = t.page
    expect(p.title() == "Sling shot", "the title is %r" % p.title())
    t.screen([], what="the first question")
    size = p.js("const c = document.getElementById('screen'); return [c.id, c.width, c.height]")
    expect(size == ["screen", 640, 480], "the canvas is %r" % size)
    expect(p.js("return document.activeElement.id") == "typed", "the keys field does not have the keyboard focus")
    fetched = p.js("return performance.getEntriesByType('resource').map(e => e.name)")
    expect(fetched == [], "the page fetched %r" % fetched)
    style = p.js("const s = getComputedStyle(document.getElementById('screen'));"
                 "return [s.imageRendering, getComputedStyle(document.body).backgroundColor]")
    expect(style == ["pixelated", "rgb(0, 0, 0)"], "the canvas's rendering and the page's colour: %r" % (style,))
    t.not_ended()
    keys = p.js("return getComputedStyle(document.getElementById('keys')).display")
    expect(keys == "none", "with a mouse and no touch the touch keys show (%s)" % keys)
    help_line = p.js("return document.getElementById('help').innerText")
    expect(all(k in help_line for k in ("Y or N", "Enter", "S ", "Esc", "Alt+Enter")), "the help line: " + help_line)
    # Below the fold: scrolled to, as a reader scrolls to it.
    p.js("document.getElementById('hide-help').scrollIntoView()")
    p.click("#hide-help")
    shown = p.js("return [document.getElementById('help').offsetHeight, document.activeElement.id]")
    expect(shown == [0, "typed"], "after Hide the help line's height and the focus: %r" % shown)


def finished_default_run(t):
    t.page.keys(*SLOW_DEFAULT, "space")
    t.screen(SLOW_DEFAULT + ["space"], timeout=90, what="the finished default run and its report")


def all_answers_n(t):
    p = t.page
    # Counts the page's paints: a task queued in an animation frame's
    # callback runs once that frame has been painted. Each wait for the
    # display notes the count as it begins, just after a frame's picture.
    p.js("""
        window.paints = 0;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => ++paints;
        (function count() { channel.port2.postMessage(0); requestAnimationFrame(count); })();
        window.refreshWaits = [];
        const wait = slingshotPage.waitForRefresh;
        slingshotPage.waitForRefresh = function (wake) { refreshWaits.push(paints); wait(wake); };""")
    keys = ["n", "Return"] * 4 + ["space"]
    p.keys(*keys)
    t.screen(keys, timeout=60, what="the report of speed down, large scale, fast, m3 mass 20")
    # A fast run is shown frame by frame: between two frames' pictures the
    # page has been painted at least once.
    # One more wait shows the report before the keys typed during the run
    # are dropped.
    frames = p.js("return refreshWaits")
    expect(len(frames) == 626, "%d waits for the display, not one a frame and one for the report" % len(frames))
    unseen = [i + 1 for i in range(len(frames) - 1) if frames[i + 1] <= frames[i]]
    # WebKitGTK on Xvfb without its DMA-BUF renderer runs an animation
    # frame now and then with no paint after it (2 to 5 frames a run here):
    # the count is kept to Chromium and Firefox.
    if not isinstance(p, browser.WebKitPage):
        expect(not unseen, "frames %s were never painted (the next came first)" % unseen[:10])


def pause_a_run(t, answers, after_seconds):
    """Starts the run the answers choose and pauses it with S a while
    later; returns the keys that lead to the paused screen and its frame."""
    p = t.page
    start = answers + ["space"]
    p.keys(*start)
    time.sleep(after_seconds)
    p.keys("S")
    time.sleep(0.5)
    n = t.frame_of(start + ["@?:S"], "the pause after S shows the label over the run at some frame")
    return start + ["@%d:S" % n], n


def pause_a_slow_run(t, after_seconds):
    return pause_a_run(t, SLOW_DEFAULT, after_seconds)


def single_step_in_slow_run(t):
    p = t.page
    paused, n = pause_a_slow_run(t, 1.5)
    time.sleep(1.0)
    t.screen(paused, timeout=0, what="the counter stays at %d while paused" % n)
    p.keys("S")
    t.screen(paused + ["S"], what="one S advances exactly one frame, to %d" % (n + 1))
    p.keys("x")
    t.screen(paused + ["S", "x"], timeout=90, what="another key resumes; the run finishes with its report")


def held_s_steps_one_frame(t):
    p = t.page
    paused, n = pause_a_slow_run(t, 1.0)
    # A held S: one press and 40 repeats, all at once. The repeats find a
    # key waiting and are not kept, so the run steps one frame and stops.
    p.key_events("s", "KeyS", 41, repeat=True)
    time.sleep(1.0)
    t.screen(paused + ["S"], timeout=0, what="a held S steps one frame, to %d, and stops" % (n + 1))
    # Three separate presses typed ahead: one frame each.
    p.key_events("s", "KeyS", 3, repeat=False)
    t.screen(paused + ["S"] * 4, what="three more presses, three more frames, to %d" % (n + 4))


def s_held_to_the_report(t):
    p = t.page
    # S pressed at the start wait starts the run; held, its repeats (one
    # each 10 ms) pause it and step it to the report. They go on there, and
    # must not end the wait after it: only a new press does.
    p.keys(*FAST_DEFAULT)
    t.screen(FAST_DEFAULT, what="the start wait")
    report = FAST_DEFAULT + ["S", "@625:S", "S"]
    p.key_events("s", "KeyS", 1, repeat=False)
    p.js("""window.heldS = setInterval(() => document.getElementById('screen').dispatchEvent(
              new KeyboardEvent('keydown', {key: 's', code: 'KeyS', repeat: true, bubbles: true, cancelable: true})),
            10);""")
    try:
        t.screen(report, timeout=60, what="S held steps the run to its report")
        time.sleep(1.5)
    finally:
        p.js("clearInterval(window.heldS)")
    time.sleep(0.3)
    t.screen(report, timeout=0, what="the report still shows after 1.5 s more of S held")
    p.key_events("s", "KeyS", 1, repeat=False)
    t.screen(report + ["s"], what="a new press of S: the questions again, nothing typed in them")


def hidden_tab_slows_a_slow_run(t):
    p = t.page
    # Each wait for the clock's tick: when it began and the time it waits
    # for; a slow run waits once a frame.
    p.js("""
        window.tickWaits = [];
        const wait = slingshotPage.sleepUntil;
        slingshotPage.sleepUntil = function (due, wake) { tickWaits.push([performance.now(), due]); wait(due, wake); };""")
    start = SLOW_DEFAULT + ["space"]
    p.keys(*start)
    time.sleep(1.0)
    # The tab goes to the background, and its timers wait at least a second,
    # as a browser throttles a hidden tab's (headless Chromium does not).
    shown = p.driver.current_window_handle
    throttled_from = p.js("""
        window.throttled = true;
        const setTimeoutAsUsual = window.setTimeout;
        window.setTimeout = (f, ms) => setTimeoutAsUsual(f, throttled ? Math.max(ms, 1000) : ms);
        return performance.now();""")
    p.driver.switch_to.new_window("tab")
    time.sleep(4.0)
    p.driver.switch_to.window(shown)
    throttled_to = p.js("throttled = false; return performance.now()")
    expect(p.js("return document.visibilityState") == "visible", "the tab is not visible again")
    time.sleep(2.0)
    waits = p.js("return tickWaits")
    during = [w for w, _ in waits if throttled_from + 1000 < w < throttled_to]
    expect(len(during) <= 5, "%d frames in the %.1f s the timers were throttled"
           % (len(during), (throttled_to - throttled_from) / 1000))
    # Afterwards the run goes on at the clock's pace, no catching up: each
    # frame waits for a tick of its own that is still to come (a frame late
    # for its tick, on a loaded machine, is followed by one on time, so a
    # count of frames a second may pass the clock's 18.2 without any
    # catching up). A tick is 54.9 ms; the tick the program asks for may
    # have begun by the time the page is handed it, if the machine stalled
    # the program in between, but never a tick before that (catching up
    # would ask for ticks seconds gone).
    after = [(w, due) for w, due in waits if w > throttled_to]
    expect(len(after) >= 10, "only %d frames in the 2 s after the throttling" % len(after))
    for (w0, due0), (w1, due1) in zip(after, after[1:]):
        expect(due1 - due0 > 50 and due1 > w1 - 55,
               "after the throttling the frame at %.0f ms waits for %.0f ms, the one before for %.0f ms"
               % (w1, due1, due0))
    t.screen(start, timeout=90, what="the run finishes as ever, with its report")


def escape_at_start_wait(t):
    p = t.page
    p.keys(*FAST_DEFAULT)
    t.screen(FAST_DEFAULT, what="the start wait")
    p.keys("Escape")
    t.ended()
    t.screen(FAST_DEFAULT + ["Escape"], timeout=0, what="the last screen stays under the ended line")
    p.keys("Return")
    t.screen([], what="Enter starts the program again at the first question")
    t.not_ended()
    p.keys(*FAST_DEFAULT)
    t.screen(FAST_DEFAULT, what="the start wait after the new start")
    p.keys("space")
    t.screen(FAST_DEFAULT + ["space"], timeout=60, what="and it runs as before")


def escape_during_run(t):
    p = t.page
    start = SLOW_DEFAULT + ["space"]
    p.keys(*start)
    time.sleep(1.0)
    p.keys("Escape")
    t.ended(timeout=1.0, what="the ended line within a second of ESC")
    n = t.frame_of(start + ["@?:Escape"], "the last frame drawn stays under the ended line")
    time.sleep(0.5)
    t.screen(start + ["@%d:Escape" % n], timeout=0, what="nothing moves once the program has ended")
    p.click()
    t.screen([], what="a click starts the program again at the first question")
    t.not_ended()


def key_storm_then_escape(t):
    p = t.page
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.0)
    p.keys(*(["x", "y", "z", "space"] * 25), "Escape")
    took = t.ended(timeout=1.0, what="ESC after 100 keys ends the run within a second")
    expect(took < 1.0, "ended %.2f s after the keys" % took)


def key_flood_then_escape(t):
    p = t.page
    p.keys(*SLOW_DEFAULT, "space")
    time.sleep(1.0)
    # In one task of the page's, so that the program takes none of them
    # before ESC comes: more keys wait than the page keeps.
    p.js("""const s = document.getElementById('screen');
            const down = (key, code) => s.dispatchEvent(
              new KeyboardEvent('keydown', {key, code, bubbles: true, cancelable: true}));
            for (let i = 0; i < 100; ++i) down('x', 'KeyX');
            down('Escape', 'Escape');""")
    took = t.ended(timeout=1.0, what="ESC after 100 keys at once ends the run within a second")
    expect(took < 1.0, "ended %.2f s after the keys" % took)


def key_at_end_wait(t):
    p = t.page
    p.keys(*FAST_DEFAULT, "space")
    t.screen(FAST_DEFAULT + ["space"], timeout=60, what="the report")
    p.keys("q")
    t.screen(FAST_DEFAULT + ["space", "q"], what="the questions again")


def letters_beyond_latin(t):
    p = t.page
    t.screen([], what="the first question")
    # The font is unpacked by the page; every glyph must have come through.
    typed = ["\u03bb", "\u0416", "\u20ac", "\u00e9", "\u05d0", "\u2592"]
    p.keys(*typed)
    t.screen(typed, what="Greek, Cyrillic, the euro, Hebrew and a shade typed into an answer")


# Text put into the keys field as an on-screen keyboard, a paste or an input
# method puts it: the field's value changes and an input event says how,
# with no key event at all.
PUT_TEXT = """
const [text, how, composing] = arguments;
const field = document.getElementById('typed');
field.focus();
field.value = field.value + text;
if (how === 'compositionend') {
  // As the engines send it: the composition's end, then at once, before
  // anything else runs, the input event that puts its text in.
  field.dispatchEvent(new CompositionEvent('compositionend', {data: text, bubbles: true}));
  field.dispatchEvent(new InputEvent('input', {inputType: 'insertText', data: text, bubbles: true}));
} else {
  field.dispatchEvent(new InputEvent('input', {inputType: how, data: text, isComposing: composing, bubbles: true}));
}
"""


def text_without_key_presses(t):
    p = t.page
    t.screen([], what="the first question")
    p.js(PUT_TEXT, "n", "insertText", False)
    t.screen(["n"], what="n from an on-screen keyboard")
    p.js(PUT_TEXT, "\u03bb\u00e9", "insertFromPaste", False)
    t.screen(["n", "\u03bb", "\u00e9"], what="a paste of two letters beyond ASCII")
    # An input method's text counts once it is composed, not while it is.
    p.js("document.getElementById('typed').dispatchEvent(new CompositionEvent('compositionstart', {bubbles: true}))")
    p.js(PUT_TEXT, "\u20ac", "insertCompositionText", True)
    time.sleep(0.5)
    t.screen(["n", "\u03bb", "\u00e9"], what="nothing typed while the text is composed")
    p.js("document.getElementById('typed').value = arguments[0]", "n\u03bb\u00e9")
    p.js(PUT_TEXT, "\u20ac", "compositionend", False)
    t.screen(["n", "\u03bb", "\u00e9", "\u20ac"], what="the composed euro sign, once")
    expect(p.js("return document.getElementById('typed').value") == "n\u03bb\u00e9\u20ac",
           "the field shows %r, want what the program took" % p.js("return document.getElementById('typed').value"))
    p.keys("Return")
    t.screen(["n", "\u03bb", "\u00e9", "\u20ac", "Return"], what="the answer ended by Enter, the next question")


def page_keys_never_reach_the_program(t):
    p = t.page
    t.screen([], what="the first question")
    full = lambda: p.js("return document.fullscreenElement && document.fullscreenElement.id")  # noqa: E731
    p.keys("y", "alt+Return")
    browser.wait_for("Alt+Enter puts the canvas's stage in full screen", lambda: full() == "stage", 5)
    p.keys("alt+Return")
    browser.wait_for("another Alt+Enter leaves full screen", lambda: full() is None, 5)
    # Alt+letter is one key (ignored in an answer), not a key and its letter.
    p.keys("alt+a")
    t.screen(["y"], what="the answer holds y and nothing else")


# Key-downs as the browser reports them: name, key, code, modifiers.
BROWSERS_KEYS = [
    ("F5", "F5", "F5", {}), ("F11", "F11", "F11", {}), ("F12", "F12", "F12", {}),
    ("Ctrl+R", "r", "KeyR", {"ctrlKey": True}), ("Ctrl+L", "l", "KeyL", {"ctrlKey": True}),
    ("Ctrl+W", "w", "KeyW", {"ctrlKey": True}), ("Ctrl+Shift+I", "I", "KeyI", {"ctrlKey": True, "shiftKey": True}),
    ("Meta+R", "r", "KeyR", {"metaKey": True}), ("Meta+Q", "q", "KeyQ", {"metaKey": True}),
    ("Meta+Enter", "Enter", "Enter", {"metaKey": True}), ("Alt+arrow left", "ArrowLeft", "ArrowLeft", {"altKey": True}),
    ("Tab", "Tab", "Tab", {}), ("Shift+Tab", "Tab", "Tab", {"shiftKey": True}), ("F6", "F6", "F6", {}),
]
PROGRAMS_KEYS = [
    ("y", "y", "KeyY", {}), ("Backspace", "Backspace", "Backspace", {}),
    ("F1", "F1", "F1", {}), ("arrow up", "ArrowUp", "ArrowUp", {}), ("Alt+Q", "q", "KeyQ", {"altKey": True}),
]
PREVENTED = """
    const out = {};
    for (const [name, key, code, mods] of arguments[0]) {
      const e = new KeyboardEvent('keydown', Object.assign({key, code, bubbles: true, cancelable: true}, mods));
      document.getElementById('screen').dispatchEvent(e);
      out[name] = e.defaultPrevented;
    }
    return out;"""


def keys_the_browser_keeps(t):
    p = t.page
    t.screen([], what="the first question")

    def check(keys, want, when):
        got = p.js(PREVENTED, [list(k) for k in keys])
        wrong = sorted(name for name, prevented in got.items() if prevented != want)
        expect(not wrong, "%s: %s %s" % (when, ", ".join(wrong), "reached the browser" if want else
                                         "were taken from the browser"))

    check(BROWSERS_KEYS, False, "at a question")
    check(PROGRAMS_KEYS, True, "at a question")
    check([("Escape", "Escape", "Escape", {})], True, "at a question")
    t.ended()
    # Once the program has ended only Enter is the page's.
    check(BROWSERS_KEYS + [k for k in PROGRAMS_KEYS if k[0] != "Alt+Q"], False, "after the end")
    check([("Enter", "Enter", "Enter", {})], True, "after the end")
    t.screen([], what="Enter starts the program again")


PHONE = (390, 844, 3)
TABLET = (1024, 768, 2)


def touch_keys_beside_the_picture(t):
    p = t.page
    t.screen([], what="the first question")
    layout = p.js("""
        const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
        return {picture: box(document.getElementById('screen')), area: box(document.getElementById('picture')),
                view: [innerWidth, innerHeight],
                keys: [...document.querySelectorAll('#keys button[data-key]')].map(b => [b.textContent, b.getAttribute('aria-label') || b.textContent, box(b)])}""")
    left, top, right, bottom = layout["picture"]
    w, h = layout["view"]
    expect(left >= 0 and top >= 0 and right <= w and bottom <= h, "the picture %r is not all in the view %r"
           % (layout["picture"], layout["view"]))
    # Centred in its area, to a device pixel.
    al, at, ar, ab = layout["area"]
    expect(abs((left - al) - (ar - right)) <= 1 and abs((top - at) - (ab - bottom)) <= 1,
           "the picture %r is not centred in its area %r" % (layout["picture"], layout["area"]))
    names = [k[0] for k in layout["keys"]]
    expect(names == ["Y", "N", "Enter", "S", "Esc", "Go"], "the touch keys are %r" % names)
    for name, label, (kl, kt, kr, kb) in layout["keys"]:
        expect(kr - kl >= 44 and kb - kt >= 44, "the key %s is %.0f x %.0f" % (name, kr - kl, kb - kt))
        expect(kl >= 0 and kt >= 0 and kr <= w and kb <= h, "the key %s is not all in the view" % name)
        expect(kr <= left or kl >= right or kb <= top or kt >= bottom, "the key %s is over the picture" % name)
        expect(label, "the key %s has no name" % name)
    portrait = h > w
    placed = all((kt >= bottom) if portrait else (kl >= right) for _, _, (kl, kt, kr, kb) in layout["keys"])
    expect(placed, "the keys are not %s the picture" % ("below" if portrait else "beside"))


def a_cycle_by_touch_alone(t):
    p = t.page
    t.screen([], what="the first question")
    key = lambda k: p.tap('#keys button[data-key="%s"]' % k)  # noqa: E731
    for k in ("Enter", "Enter", "n", "Enter", "Enter"):
        key(k)
    t.screen(FAST_DEFAULT, what="four answers tapped: the start wait")
    p.tap("#screen")
    time.sleep(1.5)
    key("s")
    time.sleep(0.5)
    start = FAST_DEFAULT + ["space"]
    n = t.frame_of(start + ["@?:S"], "the S key pauses a fast run at some frame")
    paused = start + ["@%d:S" % n]
    key("s")
    t.screen(paused + ["S"], what="S again steps one frame, to %d" % (n + 1))
    key("go")
    t.screen(paused + ["S", "x"], timeout=60, what="Go resumes; the run finishes with its report")
    p.tap("#screen")
    t.screen(paused + ["S", "x", "q"], what="a tap on the picture at the report: the questions again")
    key("y")
    key("Escape")
    t.ended()
    p.tap("#again")
    t.screen([], what="Start again: the first question")
    t.not_ended()


def no_gesture_loses_the_page(t):
    p = t.page
    t.screen([], what="the first question")
    url = p.driver.current_url
    left, top, right, bottom = p.js("const r = document.getElementById('screen').getBoundingClientRect();"
                                    "return [r.left, r.top, r.right, r.bottom]")
    y = (top + bottom) / 2
    for points in ([(left + 5 + i * (right - left - 10) / 10, y) for i in range(11)],
                   [(right - 5 - i * (right - left - 10) / 10, y) for i in range(11)],
                   [((left + right) / 2, top + 5 + i * 20) for i in range(10)]):
        p.touch(*points)
    time.sleep(0.5)
    expect(p.driver.current_url == url, "the swipes took the tab to " + p.driver.current_url)
    p.tap("#screen")
    p.tap("#screen")
    time.sleep(1.0)
    state = p.js("return [location.href, visualViewport.scale, scrollX, scrollY,"
                 " document.getElementById('picture').scrollLeft, document.getElementById('picture').scrollTop]")
    expect(state[0] == url, "the swipes took the tab to " + state[0])
    expect(state[1:] == [1, 0, 0, 0, 0], "the page was zoomed or scrolled: %r" % state[1:])
    t.screen([], timeout=0, what="the taps (the Go key) typed nothing into the answer")


# The picture's name, which holds the report once it is on the screen; the
# live region says it only once what came before has had time to be read.
REPORT_SHOWN = "return document.getElementById('screen').getAttribute('aria-label')"

AXE = os.path.join(here, "node_modules", "axe-core", "axe.min.js")


def axe_finds_nothing_in_any_state(t):
    p = t.page
    with open(AXE) as f:
        p.js(f.read())

    def audit(state):
        found = p.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            axe.run(document).then(r => done(r.violations.map(v => v.id + ' (' + v.nodes.length + '): ' + v.help)),
                                   e => done(['axe failed: ' + e]));""")
        expect(not found, "axe-core at %s: %s" % (state, "; ".join(found)))

    t.screen([], what="the first question")
    audit("a question")
    p.js("document.getElementById('show-help').click()")
    audit("the help open, %s" % ("beside the picture" if p.js("return !document.getElementById('help-panel').matches(':modal')")
                                 else "over it"))
    # Closed, the help leaves the focus on its button: keys go to the
    # program from the picture.
    p.js("document.getElementById('close-help').click()")
    browser.wait_for("the focus back on Help", lambda: p.js(FOCUSED) == "show-help", 5)
    p.js("document.getElementById('screen').focus()")
    p.keys(*FAST_DEFAULT)
    t.screen(FAST_DEFAULT, what="the start wait")
    audit("the start wait")
    p.keys("space")
    time.sleep(0.5)
    audit("a run")
    p.keys("S")
    time.sleep(0.3)
    audit("a pause")
    p.keys("x")
    browser.wait_for("the report", lambda: "start angle" in p.js(REPORT_SHOWN),
                     60)
    audit("the report")
    p.js("const r = document.getElementById('replay-frame'); r.value = 100;"
         "r.dispatchEvent(new Event('input', {bubbles: true}))")
    audit("the run taken back to frame 100")
    p.js("document.getElementById('typed').focus()")
    p.keys("q", "Escape")
    t.ended()
    audit("the ended line")


# Records each message the live region gets, with the time it was put,
# and speeds up the region's pace so that a case takes seconds.
HEARD = """
    window.heard = [...document.getElementById('spoken').children].map(n => [-1e9, n.textContent]);
    new MutationObserver(records => records.forEach(r => r.addedNodes.forEach(n =>
      heard.push([performance.now(), n.textContent])))).observe(document.getElementById('spoken'), {childList: true});
    slingshotPage.speech.msPerCharacter = arguments[0];
    slingshotPage.speech.msBetween = arguments[1];"""


def in_order(text, parts):
    """The first of parts not found in text after the ones before it."""
    at = 0
    for part in parts:
        found = text.find(part, at)
        if found < 0:
            return part
        at = found + len(part)
    return None


def a_screen_reader_hears_the_program(t):
    """A speed-down fast run with a key pressed while the run's start is
    still being read, then S and another key: the first question is the
    keys field's name as it takes the focus, and is not put again; the start,
    cut by the key, is said again after the pause's answer; the verdict and
    the report go as one message, and stay the caption under the picture
    after the hint that follows; the log of words holds every message."""
    p = t.page
    t.screen([], what="the first question")
    p.js(HEARD, 70, 600)
    label = p.js("return document.getElementById('typed').labels[0].textContent")
    expect(label == "Select between speed up or speed down. Sling shot speed up? Y or N.",
           "at the first question the keys field is labelled %r" % label)
    focused = p.js("return document.activeElement.id")
    expect(focused == "typed", "at the first question the focus is on %r, not the keys field" % focused)
    p.keys("n")
    browser.wait_for("the field shows the n typed", lambda: p.js("return document.getElementById('typed').value") == "n",
                     5)
    p.keys("Return", "Return", "n", "Return", "Return")
    t.screen(FAST_DEFAULT[:0] + ["n", "Return", "Return", "n", "Return", "Return"], what="the start wait")
    p.keys("space")
    spoken = lambda: p.js("return document.getElementById('spoken').textContent")  # noqa: E731
    browser.wait_for("the start", lambda: "The run starts:" in spoken(), 5)
    time.sleep(0.5)
    # A key the run does not take cuts the start, still being read.
    p.keys("x")
    time.sleep(0.3)
    p.keys("S")
    browser.wait_for("the pause", lambda: "Paused at frame" in spoken(), 10)
    p.keys("x")
    browser.wait_for("the report", lambda: "start angle 99.80 degrees" in spoken(), 60)
    start = ("The run starts: speed down, small scale, fast update, m3's mass 0. "
             "m3 leaves m1 at exactly the escape speed, 51.64.")
    verdict = "m3 leaves at 34.65, slower than the escape speed there, 39.68: it falls back to m1."
    gave = "Without m2, m3 would end at 39.17, just the escape speed; m2 took so much from it that it leaves at 34.65."
    report = ("m3's speed at the start 51.64; at the end 34.65; the escape speed there 39.68; m2's start angle 99.80 "
              "degrees.")
    closest = "m2 and m3 passed closest in frame 263, 0.45 apart."
    seen = ("Seen from m2, m3 came in at 54.88 and goes out at 54.87, about the same speed; only its direction turned, "
            "by 8 degrees.")
    heard = [text for _, text in p.js("return heard")]
    words = " ".join(heard)
    missing = in_order(words, [
        "Answer: n. Taken as the other choice: speed down.",
        "Select between small scale or large scale effect. Small scale effect? Y or N.",
        "Answer: Enter alone. Taken as the first choice: small scale.",
        "Select between Slow or Fast update. Slow update? Y or N.",
        "Answer: n. Taken as the other choice: fast update.",
        "Select mass of m3 = 0 or = 20. Mass of m3 = 0? Y or N.",
        "Answer: Enter alone. Taken as the first choice: m3's mass 0.",
        "select any key to start simulation.", start,
        "Paused at frame ", start, "Running again from frame ",
        closest, seen, " ".join((verdict, gave, report))])
    expect(missing is None, "the live region never said %r in its place; it said %r" % (missing, heard))
    expect(not any("Sling shot speed up?" in text for text in heard), "the first question was put in the live region "
           "too, and would be heard twice: %r" % heard)
    pause = next(text for text in heard if text.startswith("Paused at frame "))
    expect(pause.endswith(start) or start + " " in pause,
           "the pause's answer %r does not say again the start that the key cut" % pause)
    # Each message the log of words keeps, in order, the first question and
    # what gave way too.
    logged = p.js("return [...document.getElementById('said').children].map(e => e.textContent)")
    missing = in_order(" ".join(logged), [
        "Select between speed up or speed down. Sling shot speed up? Y or N.", start, "Paused at frame ",
        "Running again from frame ", "Frame 112: m2 comes into the magnified view.",
        "Frame 163: m3 comes into the magnified view.", closest, seen, verdict,
        "Any key asks the questions again; ESC ends the program."])
    expect(missing is None, "the log of words never held %r in its place; it holds %r" % (missing, logged))
    # Chromium's accessibility tree gives the same messages in the same order.
    lines, name = p.accessible()
    kept = heard[-len(lines):]
    expect(lines == kept, "the accessibility tree holds %r, the region got %r" % (lines, kept))
    expect(name == "Sling shot: the report: v3 str 51.64; v3 end 34.65; v3 escape 39.68; start angle m2 99.80",
           "at the report the picture is named %r" % name)
    browser.wait_for("the hint", lambda: "Any key asks the questions again" in spoken(), 30)
    caption = p.js("return document.getElementById('caption').textContent")
    expect(caption == " ".join((verdict, gave, report)), "after the hint the caption is %r, not the verdict and report"
           % caption)
    p.keys("q")
    browser.wait_for("the caption gives the first question again", lambda: p.js(
        "return document.getElementById('caption').textContent").startswith("Select between speed up"), 10)


def the_live_region_merges_and_keeps(t):
    p = t.page
    t.screen([], what="the first question")
    p.js(HEARD, 20, 0)
    log = lambda: p.js("return [...document.getElementById('said').children].map(e => e.textContent)")  # noqa: E731
    caption = lambda: p.js("return document.getElementById('caption').textContent")  # noqa: E731
    heard = lambda: [text for _, text in p.js("return heard")]  # noqa: E731
    # Progress that comes while the region is busy: once it is free the
    # newest is put, with the encounter before it, which never gives way.
    p.js("""heard.length = 0; slingshotPage.speech.freeAt = performance.now() + 400;
            ['p one', 'p two'].forEach(m => slingshotPage.say(m, 'progress'));
            slingshotPage.say('closest', 'encounter'); slingshotPage.say('p three', 'progress');""")
    browser.wait_for("the newest progress", lambda: len(heard()) >= 1, 5)
    expect(heard() == ["closest p three"], "progress and the encounter were put as %r" % heard())
    # An answer does not wait for the region: it is put at once, with the
    # progress waiting after it, the encounter and the newest of the rest.
    p.js("""heard.length = 0; slingshotPage.speech.freeAt = performance.now() + 5000;
            slingshotPage.say('p four', 'progress'); slingshotPage.say('seen', 'encounter');
            slingshotPage.say('p five', 'progress');
            slingshotPage.say('an answer', 'answer'); slingshotPage.say('and its question', 'question');""")
    browser.wait_for("the answer", lambda: len(heard()) >= 1, 5)
    expect(heard() == ["an answer and its question seen p five"], "progress, then an answer, were put as %r" % heard())
    expect(log()[-9:] == ["p one", "p two", "closest", "p three", "p four", "seen", "p five", "an answer",
                          "and its question"], "the log of words holds %r" % log()[-9:])
    # Progress older than staleMs when the region is free gives way, the
    # encounter does not; the report is put at once and stays the caption
    # through the hint after it.
    p.js("""heard.length = 0; slingshotPage.speech.staleMs = 100;
            slingshotPage.speech.freeAt = performance.now() + 400;
            slingshotPage.say('old news', 'progress'); slingshotPage.say('old closest', 'encounter');""")
    time.sleep(0.8)
    p.js("slingshotPage.say('the verdict', 'report');")
    browser.wait_for("the report", lambda: len(heard()) >= 2, 5)
    p.js("slingshotPage.say('a hint', 'hint');")
    browser.wait_for("the hint", lambda: len(heard()) >= 3, 5)
    expect(heard() == ["old closest", "the verdict", "a hint"], "old progress, a report and a hint were put as %r"
           % heard())
    expect(caption() == "the verdict", "after the hint the caption is %r, not the report" % caption())
    p.js("slingshotPage.say('a question', 'question');")
    expect(caption() == "a question", "after the next question the caption is %r" % caption())
    # A key cuts the encounter being read: it is said again, once, after
    # the key's answer; what else was cut is not.
    p.js("""heard.length = 0; slingshotPage.speech.msPerCharacter = 70; slingshotPage.speech.freeAt = 0;
            slingshotPage.say('passed closest', 'encounter');""")
    browser.wait_for("the encounter", lambda: len(heard()) >= 1, 5)
    p.keys("x")
    p.js("slingshotPage.say('paused', 'answer');")
    browser.wait_for("the answer", lambda: len(heard()) >= 2, 5)
    p.keys("x")
    p.js("slingshotPage.say('a step', 'answer');")
    browser.wait_for("the next answer", lambda: len(heard()) >= 3, 5)
    expect(heard() == ["passed closest", "paused passed closest", "a step"], "an encounter a key cut, then two "
           "answers, were put as %r" % heard())
    # The window's title says each message put too (WebKitGTK's Orca reads
    # that, and no live region).
    title = p.js("return document.title")
    expect(title == "a step", "after the messages the window's title is %r" % title)
    # And the encounter put with an answer, not yet said: cut by the next
    # key, it is said again with that key's answer.
    p.js("heard.length = 0; slingshotPage.speech.freeAt = performance.now() + 60000;"
         "slingshotPage.say('seen from m2', 'encounter');")
    p.keys("x")
    p.js("slingshotPage.say('paused again', 'answer');")
    browser.wait_for("the answer with the encounter", lambda: len(heard()) >= 1, 5)
    p.keys("x")
    p.js("slingshotPage.say('one step', 'answer');")
    browser.wait_for("the answer after it", lambda: len(heard()) >= 2, 5)
    expect(heard() == ["paused again seen from m2", "one step seen from m2"], "an encounter put with an answer, then "
           "cut by a key, was put as %r" % heard())
    p.js("slingshotPage.speech.msPerCharacter = 20;")
    # With no pace at all each moment's message is put alone; the region
    # keeps the latest 20, the log the latest 40.
    p.js("""slingshotPage.speech.msPerCharacter = 0;
            const region = document.getElementById('spoken');
            let i = 0;
            (function next() {
              if (++i > 50) return;
              slingshotPage.say('message ' + i, 'answer');
              (function put() { setTimeout(region.lastChild.textContent === 'message ' + i ? next : put, 1); })();
            })();""")
    browser.wait_for("the last message", lambda: p.js(
        "return document.getElementById('spoken').lastChild.textContent") == "message 50", 5)
    kept = p.js("return [...document.getElementById('spoken').children].map(e => e.textContent)")
    want = ["message %d" % i for i in range(31, 51)]
    expect(kept == want, "after 50 messages the region keeps %r" % kept)
    expect(log() == ["message %d" % i for i in range(11, 51)], "after 50 messages the log keeps %r" % log())


# Reads the screen as the page's tests and tools do, at any moment: from
# before the page's own script has run, then in every turn of the page's
# loop through the start, a run and its report. Until the program has shown
# a screen the image is null; from then on it is a whole 640 x 480 one, and
# reading it never fails.
SCREEN_READER = """<script>
window.screenReads = {early: 0, nulls: 0, images: 0, wrong: [], errors: []};
(function read() {
  try {
    const image = window.slingshotPage ? slingshotPage.screenImage() : undefined;
    if (image === undefined) ++screenReads.early;
    else if (image === null && screenReads.images) screenReads.wrong.push('null after an image');
    else if (image === null) ++screenReads.nulls;
    else if (image.length === 640 * 480 * 4) ++screenReads.images;
    else screenReads.wrong.push(image.length);
  } catch (e) {
    if (screenReads.errors.length < 5) screenReads.errors.push(String(e));
  }
  setTimeout(read, 0);
})();
</script>"""


def the_screen_reads_at_any_moment(t):
    p = t.page
    path = urllib.parse.unquote(urllib.parse.urlparse(p.js("return location.href")).path)
    with open(path, "rb") as f:
        html = f.read()
    folder = tempfile.mkdtemp(prefix="slingshot-reader-")
    try:
        copy = os.path.join(folder, "slingshot.html")
        with open(copy, "wb") as f:
            f.write(html.replace(b"<head>", b"<head>" + SCREEN_READER.encode("ascii"), 1))
        p.js("setTimeout(() => { location.href = arguments[0]; }, 0)", "file://" + copy)

        def reader_runs():
            try:
                return p.js("return !!window.screenReads && typeof slingshotPage !== 'undefined'")
            except Exception:  # noqa: BLE001 - the page is being replaced
                return False
        browser.wait_for("the page with the reader", reader_runs, 20)
        reads = lambda: p.js("return screenReads")  # noqa: E731

        def clean(moment):
            r = reads()
            expect(not r["errors"] and not r["wrong"], "reading the screen %s: %r" % (moment, r))
            return r
        t.screen([], what="the first question")
        first = clean("through the start")
        expect(first["early"] > 0, "the reader only began once the page's script had run: %r" % first)
        p.keys(*FAST_DEFAULT, "space")
        t.screen(FAST_DEFAULT + ["space"], timeout=60, what="a fast run's report, read all the while")
        run = clean("through a fast run")
        expect(run["images"] > first["images"], "the screen was not read during the run: %r" % run)
        # The program's memory grown as an allocation larger than it grows
        # it (emscripten's runtime): the image is then read from the grown
        # memory.
        grown = p.js("const before = HEAPU8.length; wasmMemory.grow(1024); updateGlobalBufferAndViews(wasmMemory.buffer);"
                     " return [before, HEAPU8.length]")
        expect(grown[1] > grown[0], "the program's memory did not grow: %r" % grown)
        t.screen(FAST_DEFAULT + ["space"], what="the report, read once the memory had grown")
        clean("once the memory had grown")
        # The picture is put from the grown memory too: an image over the
        # memory before would be detached, and putting it would throw.
        p.keys("q")
        display_shows_the_scaler(t, FAST_DEFAULT + ["space", "q"], "fit", "the questions again, put once the memory had grown")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


# The page's controls the keyboard can reach, in the page's order: every
# element that takes the focus and is shown.
REACHABLE = """
    return [...document.querySelectorAll('button, input, [tabindex]')]
      .filter(e => !e.disabled && e.tabIndex >= 0 && e.getClientRects().length > 0 && !e.closest('[hidden]'))
      .map(e => e.id);"""
FOCUSED = "const e = document.activeElement; return e && e !== document.body ? e.id : null"


def tab_goes_through_every_control(t):
    p = t.page
    t.screen([], what="the first question")
    # Each state from the one before: the keys pressed, and all the keys
    # that lead to its screen.
    for state, keys, shown in (("a question", [], []), ("the start wait", FAST_DEFAULT, FAST_DEFAULT),
                               ("the report", ["space"], FAST_DEFAULT + ["space"])):
        p.js("document.getElementById('typed').focus()")
        p.keys(*keys)
        t.screen(shown, timeout=60, what=state)
        reachable = p.js(REACHABLE)
        if state == "the report":
            expect({"replay-frame", "to-closest"} <= set(reachable), "at the report Tab reaches only %r" % reachable)
        for key, order in (("Tab", reachable), ("shift+Tab", reachable[::-1])):
            p.js("document.getElementById('typed').focus()")
            at = order.index("typed")
            want = order[at + 1:]
            got = []
            for _ in range(len(want) + 1):
                if key == "Tab":
                    p.keys("Tab")
                else:
                    ActionChains(p.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
                got.append(p.js(FOCUSED))
            # Past the last control the focus leaves the page, or, with no
            # browser bars to go to, comes round to the other end.
            expect(got[:-1] == want and got[-1] in (None, order[0]),
                   "at %s, %s from the keys field goes through %r, not %r and off" % (state, key, got, want))
        t.screen(shown, timeout=0, what="Tab and Shift+Tab typed nothing at " + state)


def press_on(p, button, key):
    p.js("document.getElementById(arguments[0]).focus()", button)
    p.keys("Return" if key == "Enter" else "space")


def buttons_do_what_they_say(t):
    p = t.page
    t.screen([], what="the first question")
    p.keys(*FAST_DEFAULT)
    t.screen(FAST_DEFAULT, what="the start wait")
    shown = lambda: p.js("return [...document.querySelectorAll('#controls button')]"  # noqa: E731
                         ".filter(b => !b.hidden).map(b => b.textContent)")
    expect(shown() == ["Start", "End"], "at the start wait the buttons are %r" % shown())
    press_on(p, "start", "Enter")
    browser.wait_for("Start starts the run", lambda: shown() == ["Pause", "End"], 5)
    expect(p.js(FOCUSED) == "pause", "once Start is gone the focus is on %r, not Pause" % p.js(FOCUSED))
    time.sleep(1.0)
    press_on(p, "pause", "Space")
    browser.wait_for("Pause pauses", lambda: shown() == ["Step", "Resume", "End"], 5)
    time.sleep(0.3)
    start = FAST_DEFAULT + ["space"]
    n = t.frame_of(start + ["@?:S"], "Space on Pause pauses the run at some frame")
    paused = start + ["@%d:S" % n]
    expect(p.js(FOCUSED) == "step", "paused, the focus is on %r, not Step" % p.js(FOCUSED))
    press_on(p, "step", "Enter")
    t.screen(paused + ["S"], what="Enter on Step steps one frame, to %d" % (n + 1))
    press_on(p, "step", "Space")
    t.screen(paused + ["S", "S"], what="Space on Step steps one more, to %d" % (n + 2))
    press_on(p, "resume", "Enter")
    t.screen(paused + ["S", "S", "x"], timeout=60, what="Enter on Resume: the run goes on to its report")
    browser.wait_for("the report's buttons", lambda: shown() == ["Start again", "End"], 5)
    press_on(p, "next", "Space")
    t.screen(paused + ["S", "S", "x", "q"], what="Space on Start again: the questions again")
    press_on(p, "end", "Enter")
    t.ended()
    expect(p.js(FOCUSED) == "again", "after End the focus is on %r, not Start again" % p.js(FOCUSED))
    press_on(p, "again", "Space")
    t.screen([], what="Space on the ended line's Start again: the first question")
    t.not_ended()
    expect(p.js(FOCUSED) == "typed", "after Start again the focus is on %r, not the keys field" % p.js(FOCUSED))


def touch_keys_take_enter_and_space(t):
    p = t.page
    t.screen([], what="the first question")
    for key, button in (("Space", "n"), ("Enter", "Enter"), ("Enter", "y")):
        press_on(p, p.js("return document.querySelector('#keys [data-key=\"%s\"]').id ||"
                         " (document.querySelector('#keys [data-key=\"%s\"]').id = 'key-%s')" % (button, button,
                                                                                                   button)), key)
    t.screen(["n", "Return", "y"], what="Space on N, Enter on Enter and Enter on Y type n, Enter and y")


def focus_can_be_seen(t):
    p = t.page
    t.screen([], what="the first question")
    box = lambda i: p.js("const r = document.getElementById(arguments[0]).getBoundingClientRect();"  # noqa: E731
                         "return [r.left, r.top, r.right, r.bottom].map(v => Math.round(v * devicePixelRatio))", i)

    def ring(image, area, grow):
        x0, y0, x1, y1 = area
        part = image.crop((max(0, x0 - grow), max(0, y0 - grow), x1 + grow, y1 + grow))
        return sum(1 for px in part.getdata() if px == YELLOW)

    shots = {}
    for element in ("typed", "end"):
        p.js("document.getElementById(arguments[0]).focus()", element)
        shots[element] = p.screenshot()
    for element, other in (("typed", "end"), ("end", "typed")):
        area = box(element)
        seen, before = ring(shots[element], area, 6), ring(shots[other], area, 6)
        expect(seen > before + (area[2] - area[0]), "the focus on #%s shows %d focus-ring pixels (%d without it)"
               % (element, seen, before))
    ring_around_the_picture(t, "the picture focused")
    t.screen([], timeout=0, what="the focus ring is around the picture, never in the program's canvas")


def seen_as_drawn(t, place, want, what):
    """The browser shows the display canvas one pixel for one: a screenshot
    holds its picture exactly, within a device pixel of its place."""
    shot = browser.Image.open(io.BytesIO(t.page.driver.get_screenshot_as_png())).convert("RGB")
    x, y, w, h = place
    origin = t.page.js("const q = document.getElementById('picture').getBoundingClientRect();"
                       "return [q.left * devicePixelRatio, q.top * devicePixelRatio]")
    x0, y0 = round(origin[0]) + x, round(origin[1]) + y
    for dx, dy in ((0, 0), (0, 1), (1, 0), (1, 1), (0, -1), (-1, 0), (-1, -1), (1, -1), (-1, 1)):
        if shot.crop((x0 + dx, y0 + dy, x0 + dx + w, y0 + dy + h)).tobytes() == want:
            return
    raise Failure("%s: the screenshot does not show the display canvas one pixel for one at (%d, %d)"
                  % (what, x0, y0))


def display_shows_the_scaler(t, keys, rule, what, timeout=10, on_screen=False):
    """Waits until the display canvas fills the largest picture the area
    allows (in device pixels, by the rule) and shows exactly what the
    program's scaler makes of the keys' screen there."""
    p = t.page

    def shown():
        area, ratio, size, rect = p.js(
            "const a = document.getElementById('picture'), d = document.getElementById('display');"
            "const r = d.getBoundingClientRect(), q = a.getBoundingClientRect();"
            "return [[q.width, q.height], devicePixelRatio, [d.width, d.height],"
            " [r.left - q.left, r.top - q.top, r.width, r.height]]")
        # The area's whole device pixels (its box may be a fraction wider).
        device = [int(area[0] * ratio + 0.01), int(area[1] * ratio + 0.01)]
        place, want = t.renders.scaled(keys, device[0], device[1], rule)
        shown.place, shown.want = place, want
        shown.last = "area %r at ratio %r: the display canvas is %r shown at %r, want %r" % (
            device, ratio, size, [round(v * ratio, 1) for v in rect], list(place))
        if size != list(place[2:]) or any(abs(rect[i] * ratio - place[i]) > 1 for i in range(4)):
            return False
        w, h, got = p.display_rgb()
        shown.rgb = (w, h, got)
        if got != want:
            shown.last += "; %d pixels differ from the scaler's picture" % browser.differing_pixels(got, want)
            return False
        return True

    try:
        browser.wait_for(what, shown, timeout)
        if on_screen:
            seen_as_drawn(t, shown.place, shown.want, what)
    except AssertionError:
        if getattr(shown, "rgb", None) and t.failed_dir:
            w, h, got = shown.rgb
            os.makedirs(t.failed_dir, exist_ok=True)
            browser.Image.frombytes("RGB", (w, h), got).save(
                os.path.join(t.failed_dir, file_name(t.name) + "-display.png"))
        raise Failure("%s: %s" % (what, shown.last))


def set_viewport(page, width, height):
    """The page's viewport as in a browser window of that inner size."""
    page.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})


def page_fills_its_area_sharply(t):
    p = t.page
    t.screen([], what="the first question")
    # The last window is smaller than the screen: the picture is scaled down.
    for window in ((1400, 1100), (700, 560), (500, 300)):
        p.driver.set_window_size(*window)
        display_shows_the_scaler(t, [], "fit", "window %r" % (window,))
    # A 1920 x 1080 screen's browser window, less the browser's bars.
    set_viewport(p, 1920, 937)
    display_shows_the_scaler(t, [], "fit", "a 1920 x 937 viewport", on_screen=True)
    p.keys(*FAST_DEFAULT, "space")
    display_shows_the_scaler(t, FAST_DEFAULT + ["space"], "fit", "a fast run, after the resizes", timeout=60)
    t.screen(FAST_DEFAULT + ["space"], timeout=0, what="canvas#screen, 640 x 480, after the resizes")


def page_scales_by_whole_numbers_when_asked(t):
    p = t.page
    p.driver.get(p.driver.current_url + "?scale=whole")
    t.screen([], what="the first question")
    p.driver.set_window_size(1400, 1100)
    display_shows_the_scaler(t, [], "whole", "?scale=whole, window (1400, 1100)")
    set_viewport(p, 1920, 1200)
    display_shows_the_scaler(t, [], "whole", "?scale=whole, a 1920 x 1200 viewport")


def phone_fills_its_width(t):
    t.screen([], what="the first question")
    display_shows_the_scaler(t, [], "fit", "a phone in portrait")
    # A finished run: lines all down the picture, where a stretched row shows.
    keys = FAST_DEFAULT + ["space"]
    t.page.keys(*keys)
    t.screen(keys, timeout=60, what="a fast run's report")
    display_shows_the_scaler(t, keys, "fit", "a phone in portrait, the report", on_screen=True)


def internal_fault_says_so(t):
    t.screen([], what="the first question")
    # As if the WebAssembly had trapped: emscripten's abort, outside any call.
    t.page.js("setTimeout(() => abort('a fault made by the test'), 0)")
    line = browser.wait_for_value("a line about the fault", t.page.ended_line, 5)
    expect("error" in line and "Reload" in line, "the line says: " + line)
    t.page.keys("Return")
    time.sleep(0.3)
    expect(t.page.ended_line() == line, "Enter after the fault changed the line to %r" % t.page.ended_line())


def in_a_browser_without(feature):
    """The page in a browser that lacks a feature it needs: removed before
    the page's scripts run, as an older browser never had it."""
    def case(t):
        p = t.page
        p.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": "delete window.%s" % feature})
        p.driver.get(p.driver.current_url)
        want = "Sling shot cannot run in this browser: it lacks %s." % feature
        line = browser.wait_for_value("a line saying what the browser lacks", p.ended_line, 5)
        expect(line == want, "the line says %r" % line)
        shown = p.js("const e = document.getElementById('ended'), r = e.getBoundingClientRect();"
                     "return [r.height > 0 && r.bottom <= innerHeight, document.getElementById('again').hidden,"
                     " document.getElementById('spoken').textContent]")
        expect(shown[0], "the line is not in view")
        expect(shown[1], "the line offers to start again")
        expect(want in shown[2], "the log for screen readers says %r" % shown[2])
        p.keys("Return")
        p.click()
        time.sleep(0.3)
        expect(p.ended_line() == want, "Enter and a click changed the line to %r" % p.ended_line())
    case.__name__ = "in_a_browser_without_" + feature
    return case


class Server:
    """The page's folder on a local web server of its own; under
    SAID_UTF_8, the same files said to be UTF-8."""

    SAID_UTF_8 = "said-utf-8/"

    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def url(self, name):
        return "http://127.0.0.1:%d/%s" % (self.httpd.server_address[1], name)

    def stop(self):
        self.httpd.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def said_utf_8(self):
        return self.path.startswith("/" + Server.SAID_UTF_8)

    def translate_path(self, path):
        return super().translate_path(path.replace(Server.SAID_UTF_8, "", 1) if self.said_utf_8() else path)

    def send_header(self, keyword, value):
        if keyword.lower() == "content-type" and self.said_utf_8():
            value = "text/html; charset=utf-8"
        super().send_header(keyword, value)


# Keeps what the page hands Web Audio, as the audio thread's worklet gets
# it (or, without one, as buffers of its own): each part's samples.
CAPTURE_SOUND = """
    window.played = [];
    window.playedBy = new Set();
    const post = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (data) {
        if (data instanceof Float32Array) { played.push({rate: 24000, samples: Array.from(data)}); playedBy.add('worklet'); }
        return post.apply(this, arguments);
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (when) {
        played.push({rate: this.buffer.sampleRate, samples: Array.from(this.buffer.getChannelData(0))});
        playedBy.add('buffers');
        return start.apply(this, arguments);
    };"""


# What was kept, back to back, played through an OfflineAudioContext at its
# own rate, as 16-bit samples in base64.
RENDER_SOUND = """
    const total = played.reduce((n, p) => n + p.samples.length, 0), rate = played[0].rate;
    const offline = new OfflineAudioContext(1, total, rate);
    const buffer = offline.createBuffer(1, total, rate), channel = buffer.getChannelData(0);
    let at = 0;
    for (const p of played) {
        channel.set(p.samples, at);
        at += p.samples.length;
    }
    const source = offline.createBufferSource();
    source.buffer = buffer;
    source.connect(offline.destination);
    source.start(0);
    window.rendered = null;
    offline.startRendering().then(b => {
        const f = b.getChannelData(0), bytes = new Uint8Array(f.length * 2), view = new DataView(bytes.buffer);
        for (let i = 0; i < f.length; ++i) view.setInt16(2 * i, Math.round(f[i] * 32768), true);
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x1000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x1000));
        window.rendered = btoa(text);
    });"""


def sound_of_a_fast_run(t):
    """The Sound switch: off at first; on, Web Audio plays what the render
    tool's WAV holds for the same keys, sample for sample, and its pitch
    follows m3's speed frame by frame; kept on over a reload."""
    p = t.page
    t.screen([], what="the first question")
    p.js(CAPTURE_SOUND)
    state = p.js("return [document.getElementById('sound').getAttribute('aria-pressed'), "
                 "sessionStorage.getItem('slingshot-sound')]")
    expect(state == ["false", "off"], "the Sound button at first (pressed, kept): %r" % state)
    keys = FAST_DEFAULT + ["space"]
    p.click("#sound")
    p.click("#screen")  # the keys are the program's again
    browser.wait_for("the sound on", lambda: p.js(
        "return slingshotSound.isOn() && document.getElementById('sound').getAttribute('aria-pressed') === 'true'"), 5)
    p.keys(*keys)
    t.screen(keys, timeout=60, what="the fast run's report, the sound on")
    time.sleep(1)
    count = p.js("return played.length")
    # Three frames of 1/60 s a part, the last with the end notes.
    expect(count == 209, "the page handed on %d parts, want one for each three frames" % count)
    by = p.js("return Array.from(playedBy)")
    expect(by == ["worklet"], "the sound went %r, not to the audio thread's worklet" % by)
    p.js(RENDER_SOUND)
    data = browser.wait_for_value("the offline rendering", lambda: p.js("return window.rendered"), 30)
    raw = base64.b64decode(data)
    heard = list(struct.unpack("<%dh" % (len(raw) // 2), raw))

    with tempfile.TemporaryDirectory(prefix="slingshot-sound-") as folder:
        wav, csv_path = os.path.join(folder, "fast.wav"), os.path.join(folder, "fast.csv")
        for out in (wav, csv_path):
            subprocess.run([t.renders.render, out, *keys], check=True, capture_output=True)
        want, _ = sound_track.read_wav(wav)
        with open(csv_path, newline="") as f:
            speed3 = [float(row["speed3"]) for row in csv.DictReader(f)]
    got, want_heard = sound_track.without_silence(heard), sound_track.without_silence(want)
    expect(got == want_heard, "the page played %d samples that are not silence, the WAV has %d" %
           (len(got), len(want_heard)))
    # The pitch track of the frames, 1/60 s each, the first buffer played
    # being frame 1's: the WAV's, and following m3's speed (a frame's six
    # or seven periods give its pitch to about 1 %).
    track = sound_track.pitch_track(heard, 625, slow=False)
    wav_track = sound_track.pitch_track(want, 625, slow=False)
    far = max(abs(a - b) for a, b in zip(track, wav_track))
    expect(far < 0.01, "the page's pitch track differs from the WAV's by up to %.2f Hz" % far)
    r = sound_track.correlation(speed3, track)
    worst = max(range(625), key=lambda i: abs(track[i] - 8 * speed3[i]))
    expect(r > 0.999 and abs(track[worst] - 8 * speed3[worst]) < 4,
           "pitch against speed3: correlation %.5f, frame %d at %.1f Hz for speed %.2f" %
           (r, worst + 1, track[worst], speed3[worst]))
    say("        page's pitch track (frame, speed3, Hz): " + ", ".join(
        "%d %.2f %.1f" % (f, speed3[f - 1], track[f - 1]) for f in (1, 100, 258, 400, 625)))

    p.js("location.reload()")
    t.screen([], timeout=30, what="the first question after a reload")
    expect(p.js("return document.getElementById('sound').getAttribute('aria-pressed')") == "true",
           "the Sound button is not pressed after a reload")


def from_a_web_server(t):
    t.screen([], what="the first question, served over HTTP")
    fetched = t.page.js("return performance.getEntriesByType('resource').map(e => e.name)")
    expect(fetched == [], "the page fetched %r" % fetched)
    t.page.keys(*FAST_DEFAULT, "space")
    t.screen(FAST_DEFAULT + ["space"], timeout=60, what="a fast run, served over HTTP")


def from_a_server_that_says_utf_8(t):
    """A server that says every page is UTF-8 (as many do) overrides the
    encoding the page declares: the page reads its own bytes again."""
    p = t.page
    t.screen([], what="the first question, served as UTF-8")
    read_as = p.js("return document.characterSet")
    expect(read_as == "UTF-8", "the browser read the page as %s, not as the server said" % read_as)
    fetched = p.js("return performance.getEntriesByType('resource').map(e => e.name)")
    expect(fetched == [p.js("return location.href")], "the page fetched %r, not itself once" % fetched)
    p.keys(*FAST_DEFAULT, "space")
    t.screen(FAST_DEFAULT + ["space"], timeout=60, what="a fast run, served as UTF-8")


# ---- keeping runs: saving, the table of runs, the help ----------------------

def downloads_to(page):
    """A folder of its own where the browser puts what the page downloads."""
    folder = tempfile.mkdtemp(prefix="slingshot-downloads-")
    page.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": folder})
    return folder


def downloaded(folder, ending, timeout=10):
    """The bytes of the one file in folder whose name ends so, once it is whole."""
    sizes = {}

    def whole():
        # A browser may make the file under its name before its bytes are
        # in: it is whole once it has bytes, no part file is beside it, and
        # its size has stayed the same from one look to the next.
        names = [n for n in os.listdir(folder) if n.endswith(ending)]
        if len(names) != 1 or any(n.endswith((".crdownload", ".part")) for n in os.listdir(folder)):
            return None
        size = os.path.getsize(os.path.join(folder, names[0]))
        steady = size > 0 and sizes.get(names[0]) == size
        sizes[names[0]] = size
        return names if steady else None
    names = browser.wait_for_value("a download ending in " + ending, whole, timeout)
    with open(os.path.join(folder, names[0]), "rb") as f:
        return names[0], f.read()


def render_bytes(t, out_name, keys):
    out = os.path.join(t.renders.dir, out_name)
    subprocess.run([t.renders.render, out, *keys], check=True, timeout=120)
    with open(out, "rb") as f:
        return f.read()


def click_button(p, button_id):
    p.js("document.getElementById(arguments[0]).scrollIntoView(); document.getElementById(arguments[0]).click()",
         button_id)


def saves_the_render_tools_files(t):
    """Save picture and Save table during a pause: the render tool's screen,
    pixel for pixel, and its CSV, byte for byte; the pause stays as it was."""
    p = t.page
    folder = downloads_to(p)
    try:
        t.screen([], what="the first question")
        expect(p.js("return document.getElementById('save-table').disabled"), "Save table works before any run")
        paused, n = pause_a_run(t, FAST_DEFAULT, 2)
        # Pressed as a keyboard presses them: each keeps the focus.
        for button in ("save-picture", "save-table"):
            press_on(p, button, "Enter")
            time.sleep(0.3)
            expect(p.js(FOCUSED) == button, "after %s the focus is on %r" % (button, p.js(FOCUSED)))
        name, png = downloaded(folder, ".png")
        expect(name.startswith("slingshot-") and name.endswith("-up-small-fast-m0.png"), "the picture is named " + name)
        got = browser.Image.open(io.BytesIO(png))
        expect(got.size == (640, 480), "the saved picture is %r, want 640 x 480" % (got.size,))
        want = browser.Image.open(io.BytesIO(render_bytes(t, "paused.png", paused))).convert("RGB").tobytes()
        expect(got.convert("RGB").tobytes() == want, "the saved picture differs from the render tool's in %d pixels"
               % browser.differing_pixels(got.convert("RGB").tobytes(), want))
        name, csv = downloaded(folder, ".csv")
        expect(csv == render_bytes(t, "paused.csv", paused), "the saved table (%d bytes) differs from the render "
               "tool's CSV" % len(csv))
        p.js("document.getElementById('screen').focus()")
        p.keys("S")
        t.screen(paused + ["S"], what="S after saving steps one frame: the pause was kept")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def save_table_after_each_of_the_eight_runs(t):
    """Save table at the end of each of the eight runs of the three answers
    that change the physics: the render tool's CSV for the same keys, byte
    for byte, every figure to its last digit."""
    p = t.page
    folder = downloads_to(p)
    try:
        t.screen([], what="the first question")
        keys = []
        for n in range(8):
            # speed, scale, a fast update, the mass of m3
            answer = lambda n_taken: ["n", "Return"] if n_taken else ["Return"]  # noqa: E731
            answers = answer(n & 4) + answer(n & 2) + answer(True) + answer(n & 1)
            keys = finish_a_run(t, answers, keys)
            click_button(p, "save-table")
            name, csv = downloaded(folder, ".csv")
            os.unlink(os.path.join(folder, name))
            want = render_bytes(t, "run%d.csv" % n, answers + ["space"])
            differing = [i for i, (a, b) in enumerate(zip(csv.split(b"\n"), want.split(b"\n"))) if a != b]
            expect(csv == want, "%s: the saved table differs from the render tool's CSV in %d rows, the first %r" %
                   (" ".join(answers), len(differing), differing[:3]))
            p.keys("x")
            keys.append("x")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def table_rows(p):
    return p.js("""return [...document.querySelectorAll('#runs-table tbody tr')].map(
        tr => [...tr.children].map(c => c.textContent))""")


def finish_a_run(t, answers, before):
    p = t.page
    p.keys(*answers, "space")
    keys = before + answers + ["space"]
    t.screen(keys, timeout=60, what="the report after " + " ".join(answers))
    return keys


def runs_table_after_two_runs_and_a_reload(t):
    p = t.page
    folder = downloads_to(p)
    try:
        t.screen([], what="the first question")
        expect(table_rows(p) == [], "the table of a new visit holds %r" % table_rows(p))
        keys = finish_a_run(t, FAST_DEFAULT, [])
        p.keys("x")
        finish_a_run(t, ["n", "Return"] * 4, keys + ["x"])
        want = [["up", "small", "fast", "0", "51.64", "44.90", "38.59", "99.20", "escapes"],
                ["down", "large", "fast", "20", "51.64", "27.92", "40.69", "99.60", "falls back"]]
        expect(table_rows(p) == want, "after two runs the table holds %r, want %r" % (table_rows(p), want))
        # Read as a table: column headers, each row named by its first cell.
        heads = p.js("return [...document.querySelectorAll('#runs-table thead th')].filter(th => !th.hidden)"
                     ".map(th => th.scope + ':' + th.textContent)")
        expect(heads[:2] == ["col:speed", "col:scale"] and len(heads) == 9, "the table's column headers: %r" % heads)
        p.driver.refresh()
        t.screen([], what="the first question after a reload")
        expect(table_rows(p) == want, "after a reload the table holds %r" % table_rows(p))
        click_button(p, "save-runs")
        _, csv = downloaded(folder, "runs.csv")
        expect(csv.decode() == "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3\n" +
               "".join(",".join(r) + "\n" for r in want), "the saved runs: %r" % csv)
        click_button(p, "clear-runs")
        expect(table_rows(p) == [], "Clear left %r" % table_rows(p))
        p.driver.refresh()
        t.screen([], what="the first question after Clear and a reload")
        expect(table_rows(p) == [], "after Clear and a reload the table holds %r" % table_rows(p))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


DEFAULT_ROW = ["up", "small", "fast", "0", "51.64", "44.90", "38.59", "99.20", "escapes"]
ALL_N_ROW = ["down", "large", "fast", "20", "51.64", "27.92", "40.69", "99.60", "falls back"]


def rows_become(p, want, what):
    """Waits a few seconds for the table to hold want."""
    try:
        browser.wait_for(what, lambda: table_rows(p) == want, 5)
    except AssertionError:
        raise AssertionError("%s: the table holds %r, want %r" % (what, table_rows(p), want)) from None


def page_in_new_tab(t, url):
    p = t.page
    tab = p.open_tab(url)
    browser.wait_for("the page's script in the new tab", lambda: p.js(
        "return typeof slingshotPage !== 'undefined' || !document.getElementById('ended').hidden"), 10)
    t.screen([], what="the first question in the new tab")
    return tab


def runs_table_in_two_tabs(t):
    """Two tabs of the page keep one table: a run that ends in either is in
    both, at once and after a reload; Clear in one clears both, and a run
    after it brings no cleared row back."""
    p = t.page
    t.screen([], what="the first question")
    first = p.current_tab()
    finish_a_run(t, FAST_DEFAULT, [])
    second = page_in_new_tab(t, p.js("return location.href"))
    rows_become(p, [DEFAULT_ROW], "the second tab, opened, shows the first tab's run")
    keys = finish_a_run(t, ["n", "Return"] * 4, [])
    rows_become(p, [DEFAULT_ROW, ALL_N_ROW], "the second tab after its own run")
    p.switch_tab(first)
    rows_become(p, [DEFAULT_ROW, ALL_N_ROW], "the first tab, told of the second tab's run")
    click_button(p, "clear-runs")
    rows_become(p, [], "Clear in the first tab")
    p.switch_tab(second)
    rows_become(p, [], "the second tab, told of the Clear")
    p.keys("x")
    finish_a_run(t, FAST_DEFAULT, keys + ["x"])
    rows_become(p, [DEFAULT_ROW], "a run in the second tab after the Clear")
    p.switch_tab(first)
    rows_become(p, [DEFAULT_ROW], "the first tab, told of the run after the Clear")
    p.reload()
    t.screen([], what="the first question after a reload")
    rows_become(p, [DEFAULT_ROW], "the first tab after a reload")


# Fills the page's storage to its last bytes with other keys.
FILL_STORAGE = """
    let n = 0;
    for (let size = 1 << 20; size >= 1;) {
      try { localStorage.setItem('filler-' + n, 'x'.repeat(size)); ++n; } catch (e) { size >>= 1; }
    }
    return n;"""

RUNS_NOTE = """const note = document.getElementById('runs-kept');
    return note.hidden ? null : note.textContent;"""


def runs_table_with_a_full_storage(t):
    """Where the page's storage is full (a file:// page shares it with every
    other local page), a run's row is shown, and the page says once that
    the table lasts only for the visit; once there is room again, the next
    run stores the whole table, the rows that could not be kept with it."""
    p = t.page
    t.screen([], what="the first question")
    expect(p.js(FILL_STORAGE) > 0, "the storage could not be filled")
    keys = finish_a_run(t, FAST_DEFAULT, [])
    rows_become(p, [DEFAULT_ROW], "a run with the storage full")
    said = p.js(RUNS_NOTE)
    expect(said is not None and said.startswith("This table lasts only for this visit"),
           "with the storage full the page says %r" % said)
    expect(p.js("return document.getElementById('runs-kept').getAttribute('role')") == "status",
           "the note is not said as a status")
    p.keys("x")
    keys = finish_a_run(t, FAST_DEFAULT, keys + ["x"])
    rows_become(p, [DEFAULT_ROW, DEFAULT_ROW], "a second run with the storage full")
    expect(p.js(RUNS_NOTE) == said, "the second run changed the note to %r" % p.js(RUNS_NOTE))
    p.js("Object.keys(localStorage).filter(k => k.startsWith('filler-')).forEach(k => localStorage.removeItem(k))")
    p.keys("x")
    finish_a_run(t, ["n", "Return"] * 4, keys + ["x"])
    want = [DEFAULT_ROW, DEFAULT_ROW, ALL_N_ROW]
    rows_become(p, want, "a run once there is room again")
    expect(p.js(RUNS_NOTE) is None, "with room again the page still says %r" % p.js(RUNS_NOTE))
    p.reload()
    t.screen([], what="the first question after a reload")
    rows_become(p, want, "after a reload, every row")


def stored_rows_are_checked(t):
    """What is stored is checked before it is shown: a row stored without
    its newline is taken whole, and saved on a line of its own; a row of
    another shape is left out."""
    p = t.page
    folder = downloads_to(p)
    try:
        t.screen([], what="the first question")
        header = "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3"
        stored = {"header": header, "cleared": 0, "rows": [
            {"id": "a", "at": 1, "row": ",".join(DEFAULT_ROW)},
            {"id": "b", "at": 2, "row": "up,small,fast,0,51.64\n"},
            {"id": "c", "at": 3, "row": "<img src=x>,small,fast,0,51.64,44.90,38.59,99.20,escapes\n"},
            {"id": "d", "at": 4, "row": ",".join(ALL_N_ROW) + "\n"}]}
        p.js("localStorage.setItem('slingshot-runs', arguments[0])", json.dumps(stored))
        p.reload()
        t.screen([], what="the first question after a reload")
        rows_become(p, [DEFAULT_ROW, ALL_N_ROW], "the stored rows, checked")
        click_button(p, "save-runs")
        _, csv = downloaded(folder, "runs.csv")
        want = header + "\n" + ",".join(DEFAULT_ROW) + "\n" + ",".join(ALL_N_ROW) + "\n"
        expect(csv.decode() == want, "the saved runs: %r, want %r" % (csv, want))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def an_earlier_table_takes_explored_runs(t):
    """A table of runs stored by an earlier version of the page (rows as
    plain strings, or with their identities) is read as it stands, and an
    explored run is added to it: every row is then shown and saved with the
    explored values' columns, the earlier ones with m2's mass 100 and a
    launch at exactly the escape speed; each stays stored as it was made."""
    p = t.page
    folder = downloads_to(p)
    try:
        t.screen([], what="the first question")
        header = "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3"
        stored = {"header": header, "rows": [",".join(DEFAULT_ROW) + "\n",
                                             {"id": "b", "at": 2, "row": ",".join(ALL_N_ROW) + "\n"}]}
        p.js("localStorage.setItem('slingshot-runs', arguments[0])", json.dumps(stored))
        p.reload()
        t.screen([], what="the first question after a reload")
        rows_become(p, [DEFAULT_ROW, ALL_N_ROW], "the earlier table's rows")
        set_value(p, "m2-mass", "200")
        p.js("document.getElementById('typed').focus()")
        p.keys(*FAST_DEFAULT, "space")
        t.screen(["--m2-mass=200"] + FAST_DEFAULT + ["space"], timeout=40, what="the report of m2's mass 200")
        browser.wait_for("the explored run's row", lambda: len(table_rows(p)) == 3, 5)
        rows = table_rows(p)
        expect(rows[:2] == [DEFAULT_ROW + ["100", "1", ""], ALL_N_ROW + ["100", "1", ""]] and
               rows[2][:4] == ["up", "small", "fast", "0"] and rows[2][9:] == ["200", "1", "m2-mass"],
               "the table holds %r" % rows)
        click_button(p, "save-runs")
        _, saved = downloaded(folder, "runs.csv")
        lines = saved.decode().split("\n")
        expect(lines[0] == header + ",mass m2,launch speed,explored" and lines[1] == ",".join(DEFAULT_ROW) + ",100,1," and
               len(lines) == 5, "the saved runs: %r" % saved)
        kept = json.loads(p.js("return localStorage.getItem('slingshot-runs')"))
        expect(kept["header"] == header and kept["rows"][0]["row"] == ",".join(DEFAULT_ROW) + "\n",
               "stored: %r" % kept)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def help_panel_says_what_the_program_makes(t):
    p = t.page
    t.screen([], what="the first question")
    click_button(p, "show-help")
    shown = p.js("""const d = document.getElementById('help-panel');
        return [d.open, [...d.querySelectorAll('h3, li')].map(e => (e.tagName === 'H3' ? '#### ' : '- ') + e.textContent)]""")
    tool = os.path.join(os.path.dirname(os.path.abspath(t.renders.render)), "help_text")
    made = [line for line in subprocess.run([tool, "--markdown"], capture_output=True, text=True, check=True,
                                            timeout=30).stdout.splitlines() if line]
    expect(shown[0], "the Help button did not open the panel")
    expect(shown[1] == made, "the panel shows %d lines, the program's help has %d; first difference: %r" %
           (len(shown[1]), len(made), next(((a, b) for a, b in zip(shown[1], made) if a != b), None)))
    expect(any("8 pixels a unit" in line for line in made), "the help states no scale")
    p.js("document.getElementById('close-help').click()")
    expect(not p.js("return document.getElementById('help-panel').open"), "Close left the panel open")
    t.screen([], timeout=0, what="the help changed nothing on the screen")


def help_beside_the_picture_stays_open_during_a_run(t):
    """Where the column beside the picture has room, Help opens there and
    stays open while a run goes on, clear of the picture; Help again, Close
    and Esc close it, each leaving the focus on Help. Where it has not (a
    phone), it opens over the picture, a panel still and not a modal
    dialog, with the focus on Close; Esc closes it, and a tap beside it
    closes it and reaches nothing under it."""
    p = t.page
    t.screen([], what="the first question")
    state = ("const d = document.getElementById('help-panel'), r = d.getBoundingClientRect(),"
             " q = document.getElementById('picture').getBoundingClientRect();"
             "return [d.open, d.matches(':modal'), document.getElementById('show-help').getAttribute('aria-expanded'),"
             " r.left >= q.right, document.activeElement.id]")
    press_on(p, "show-help", "Enter")
    beside = p.js("return innerWidth > innerHeight * 4 / 3 + 300")
    shown = p.js(state)
    if not beside:
        over = p.js("const r = document.getElementById('help-panel').getBoundingClientRect(),"
                    " q = document.getElementById('picture').getBoundingClientRect();"
                    "return document.elementFromPoint((q.left + q.right) / 2, (q.top + q.bottom) / 2)"
                    ".closest('#help-panel') !== null")
        expect(shown[:3] == [True, False, "true"] and shown[4] == "close-help" and over,
               "on a phone Help is %r (over the picture: %r), want open over the picture, not modal, the focus on"
               " Close" % (shown, over))
        p.keys("Escape")
        browser.wait_for("Esc to close the help", lambda: p.js(state)[0] is False, 5)
        expect(p.js(FOCUSED) == "show-help", "Esc left the focus on %r" % p.js(FOCUSED))
        t.screen([], timeout=0, what="Esc closed the help and did not reach the program")
        # At the start wait, a tap on the picture beside the panel, which
        # would be the Go key, closes it and starts nothing.
        p.js("document.getElementById('screen').focus()")
        p.keys(*FAST_DEFAULT)
        t.screen(FAST_DEFAULT, what="the start wait")
        press_on(p, "show-help", "Enter")
        beside_panel = p.js("const r = document.getElementById('help-panel').getBoundingClientRect(),"
                            " q = document.getElementById('display').getBoundingClientRect();"
                            "return [(q.left + r.left) / 2, (q.top + r.top) / 2]")
        p.touch(beside_panel)
        browser.wait_for("a tap beside the help to close it", lambda: p.js(state)[0] is False, 5)
        time.sleep(0.5)
        t.screen(FAST_DEFAULT, timeout=0, what="the tap that closed the help started no run")
        return
    expect(shown == [True, False, "true", True, "close-help"], "Help opened as %r, want beside the picture, not modal,"
           " the focus on Close" % shown)
    # The run is started and paused from the picture while the help stays open.
    p.js("document.getElementById('screen').focus()")
    p.keys(*FAST_DEFAULT, "space")
    time.sleep(1.0)
    p.keys("S")
    time.sleep(0.5)
    start = FAST_DEFAULT + ["space"]
    t.frame_of(start + ["@?:S"], "a run started and paused with the help open")
    expect(p.js(state)[:2] == [True, False], "the run closed the help: %r" % p.js(state))
    press_on(p, "show-help", "Enter")
    browser.wait_for("Help again to close the help", lambda: p.js(state)[:3] == [False, False, "false"], 5)
    expect(p.js(FOCUSED) == "show-help", "Help left the focus on %r" % p.js(FOCUSED))
    for close in ("Close", "Esc"):
        press_on(p, "show-help", "Enter")
        if close == "Close":
            press_on(p, "close-help", "Enter")
        else:
            p.keys("Escape")
        browser.wait_for("%s to close the help" % close, lambda: p.js(state)[0] is False, 5)
        expect(p.js(FOCUSED) == "show-help", "%s left the focus on %r" % (close, p.js(FOCUSED)))
    expect(p.ended_line() is None, "Esc in the help ended the program")


# ---- the layout: the picture as large as the view allows -------------------

# Viewports: (width, height) in CSS pixels, the device pixel ratio and
# whether it is a touch screen: school laptops' and desktops' browser
# windows, tablets, phones in portrait and landscape, and a 1280 x 800
# window zoomed to 200 and 400 %.
LAYOUTS = [(1366, 657, 1, False), (1280, 720, 1, False), (1920, 937, 1, False), (1024, 640, 1, False),
           (1024, 768, 2, True), (768, 1024, 2, True), (1366, 1024, 2, True),
           (320, 568, 2, True), (360, 640, 3, True), (375, 667, 2, True), (390, 844, 3, True),
           (568, 320, 2, True), (640, 360, 3, True), (740, 360, 3, True), (844, 390, 3, True),
           (640, 400, 2, False), (320, 200, 4, False)]

# The least a column of the page's controls beside the picture takes (its
# widest control, Save picture, and the room around it), and the least
# that must stay in view under the picture (the keys field, or a row of
# touch keys): the test's own measure of what the view allows.
COLUMN, ROW = 150, 60

LAYOUT = """
    const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    const shown = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
    const named = (e) => e.id || e.textContent.trim();
    const picture = document.getElementById('picture'), ended = document.getElementById('ended');
    return {view: [document.documentElement.clientWidth, innerHeight], scroll: [scrollX, scrollY],
            ring: parseFloat(getComputedStyle(picture).marginTop), picture: box(picture),
            display: box(document.getElementById('display')),
            pixels: [document.getElementById('display').width, document.getElementById('display').height],
            keys: [...document.querySelectorAll('#keys button')].filter(shown).map(b => [b.textContent, box(b)]),
            controls: [...document.querySelectorAll('#side button, #side input, #typed-label, #caption, #help button,'
                                                    + ' #runs button')]
                        .filter(shown).filter(e => e.tagName === 'INPUT' || e.textContent.trim())
                        .map(e => [named(e), box(e), !!e.closest('#side'), e.matches('button, input')]),
            side: getComputedStyle(document.getElementById('side')).overflowY === 'visible' ? null
                    : box(document.getElementById('side')),
            ended: shown(ended) ? box(ended) : null,
            again: shown(ended) ? box(document.getElementById('again')) : null,
            cut: [...document.querySelectorAll('#caption, #typed-label, #side button, #help button')].filter(shown)
                   .filter(e => e.scrollWidth > e.clientWidth + 1 || e.scrollHeight > e.clientHeight + 1)
                   .map(e => e.id || e.textContent.trim()),
            touch: document.documentElement.classList.contains('touch')}"""

# Focuses the page's control number arguments[0] (of those shown that take
# the focus) as Tab would and scrolls to it, or with arguments[1] false
# leaves the focus and the page as they are, and says whether it is then
# wholly in view and not covered, and where the picture was once it had the
# focus; then scrolls back.
FOCUS_AND_SEE = """
    const all = [...document.querySelectorAll('#side button, #side input, #help button, #runs button')]
      .filter(e => !e.disabled && e.getClientRects().length > 0);
    if (arguments[0] >= all.length) return null;
    const e = all[arguments[0]];
    if (arguments[1]) e.blur();
    // Each engine scrolls to the focus as it will (Firefox not at all to one
    // partly in view, and to one out of view only at its next refresh, after
    // the scroll back below): that it can be scrolled to is what counts, so
    // here it is focused without the engine's scroll and scrolled to.
    e.focus({preventScroll: !!arguments[1]});
    const d = document.getElementById('display').getBoundingClientRect();
    if (arguments[1]) e.scrollIntoView({block: 'nearest', inline: 'nearest'});
    const r = e.getBoundingClientRect();
    const x = Math.min(Math.max((r.left + r.right) / 2, 0), innerWidth - 1);
    const y = Math.min(Math.max((r.top + r.bottom) / 2, 0), innerHeight - 1);
    const at = document.elementFromPoint(x, y);
    const seen = r.left >= -0.5 && r.top >= -0.5 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5
                 && !!at && (at === e || e.contains(at));
    const result = [e.id || e.textContent.trim(), seen, [d.left, d.top, d.right, d.bottom],
                    [r.left, r.top, r.right, r.bottom], at && (at.id || at.tagName)];
    scrollTo(0, 0);
    document.getElementById('side').scrollTop = 0;
    return result;"""


def overlap(a, b):
    """Whether two boxes share more than a hair of area."""
    return min(a[2], b[2]) - max(a[0], b[0]) > 0.5 and min(a[3], b[3]) - max(a[1], b[1]) > 0.5


def inside(a, w, h):
    return a[0] >= -0.5 and a[1] >= -0.5 and a[2] <= w + 0.5 and a[3] <= h + 0.5


def layout_fits(p, state):
    """The picture wholly in view, as large as the view allows beside or
    above the controls; in portrait as wide as the screen; at full height
    wherever a column fits beside that. No control over another, over the
    picture or its focus ring, or off to the side, and none, nor the caption
    or the field's label, with words cut; every one can be reached
    with the focus, and the keys field, where the focus is at home, without
    moving the picture out of view. Touch keys at least 44 px, just under the picture or beside it."""
    # The program draws the picture again at the next wait after a change.
    time.sleep(0.4)
    l = p.js(LAYOUT)
    w, h = l["view"]
    ring, d = l["ring"], l["display"]
    width, height = d[2] - d[0], d[3] - d[1]
    what = "%dx%d, %s" % (w, h, state)
    expect(l["scroll"] == [0, 0], "%s: the page is scrolled to %r" % (what, l["scroll"]))
    expect(inside(d, w, h), "%s: the picture %r is not all in the viewport" % (what, d))
    beside = min(h - 2 * ring, (w - COLUMN - 2 * ring) * 3 / 4)
    above = min((w - 2 * ring) * 3 / 4, h - 2 * ring - ROW)
    best = max(beside, above)
    expect(height >= 0.95 * best, "%s: the picture is %.0f x %.0f, where the view allows %.0f x %.0f"
           % (what, width, height, best * 4 / 3, best))
    if w >= h * 4 / 3 + COLUMN:
        expect(height >= 0.92 * h, "%s: the picture is %.0f high, not the view's height beside the controls"
               % (what, height))
    if h > w:
        expect(width >= w - 2 * ring - 1, "%s: the picture is %.0f wide, not the screen's width" % (what, width))
    p_ = l["picture"]
    around = [p_[0] - ring, p_[1] - ring, p_[2] + ring, p_[3] + ring]
    # The column beside the picture scrolls on its own: of what it holds,
    # only the part in it shows (the rest is reached by scrolling it).
    side = l["side"]
    clipped = lambda b: [max(b[0], side[0]), max(b[1], side[1]), min(b[2], side[2]), min(b[3], side[3])]  # noqa: E731
    expect(not l["cut"], "%s: the words of %r do not fit their place" % (what, l["cut"]))
    for name, b, _, pressed in l["controls"]:
        expect(not pressed or b[3] - b[1] >= 44 - 0.5, "%s: %s is %.0f px high, under 44" % (what, name, b[3] - b[1]))
    controls = [(name, clipped(b) if side and in_side else b) for name, b, in_side, _ in l["controls"]]
    controls = [(name, b) for name, b in controls if b[2] > b[0] and b[3] > b[1]]
    for i, (name, b) in enumerate(controls):
        expect(b[0] >= -0.5 and b[2] <= w + 0.5, "%s: %s %r is off to the side" % (what, name, b))
        expect(not overlap(b, around), "%s: %s %r is over the picture or its focus ring %r" % (what, name, b, around))
        for other, o in controls[i + 1:]:
            expect(not overlap(b, o), "%s: %s %r is over %s %r" % (what, name, b, other, o))
    if l["again"]:
        expect(inside(l["again"], w, h), "%s: Start again %r is not in the viewport" % (what, l["again"]))
    focused = p.js("return [...document.querySelectorAll('#side button, #side input, #help button, #runs button')]"
                   ".filter(e => !e.disabled && e.getClientRects().length > 0).indexOf(document.activeElement)")
    # The keys field, at home, can be seen where it is (on a touch screen
    # the page itself is the focus's home).
    if focused >= 0 and not l["touch"]:
        seen = p.js(FOCUS_AND_SEE, focused, False)
        expect(seen[1], "%s: %s %r, where the focus is, is not wholly in view (%s is there)"
               % (what, seen[0], seen[3], seen[4]))
    for i in range(100):
        seen = p.js(FOCUS_AND_SEE, i, True)
        if seen is None:
            break
        expect(seen[1], "%s: %s, focused, is at %r, not wholly in view (%s is there)"
               % (what, seen[0], seen[3], seen[4]))
        # Where the keys field is the focus's home (on a touch screen the
        # page is, and the touch keys are typed with).
        if seen[0] == "typed" and not l["touch"]:
            expect(inside(seen[2], w, h), "%s: focusing the keys field moved the picture to %r" % (what, seen[2]))
    p.js("if (document.activeElement) document.activeElement.blur()")
    l["figures"] = "picture %.0f x %.0f CSS px (%d x %d device px), the view allows %.0f x %.0f" % (
        width, height, l["pixels"][0], l["pixels"][1], best * 4 / 3, best)
    if not l["touch"]:
        return l
    expect(len(l["keys"]) >= 6, "%s: the touch keys are %r" % (what, l["keys"]))
    under = all(k[1] >= d[3] - 0.5 for _, k in l["keys"])
    for name, k in l["keys"]:
        expect(inside(k, w, h), "%s: the key %s %r is not all in the viewport" % (what, name, k))
        expect(k[2] - k[0] >= 44 and k[3] - k[1] >= 44, "%s: the key %s is %.0f x %.0f" %
               (what, name, k[2] - k[0], k[3] - k[1]))
        expect(under or k[0] >= d[2] - 0.5, "%s: the keys are neither under the picture nor beside it" % what)
        if l["ended"]:
            expect(not overlap(k, l["ended"]), "%s: the ended bar is over the key %s" % (what, name))
    top = min(k[1] for _, k in l["keys"])
    expect(not under or top - d[3] <= 16, "%s: the keys start %.0f below the picture, want just under it"
           % (what, top - d[3]))
    expect(under or h <= w, "%s: in portrait the keys are not under the picture" % what)
    return l


YELLOW = (255, 255, 85)


def ring_around_the_picture(t, what):
    """With the focus on the picture, a screenshot shows the display canvas's
    own pixels, every one, and the focus ring all round it, outside it and
    close to it on every side."""
    p = t.page
    p.js("document.getElementById('screen').focus({preventScroll: true})")
    time.sleep(0.3)
    expect(p.js("return document.activeElement.id") == "screen", "%s: the picture did not take the focus" % what)
    w, h, want = p.display_rgb()
    ratio, rect = p.js("const r = document.getElementById('display').getBoundingClientRect();"
                       "return [devicePixelRatio, [r.left, r.top]]")
    x0, y0 = round(rect[0] * ratio), round(rect[1] * ratio)
    offsets = [(dx, dy) for dy in (0, -1, 1) for dx in (0, -1, 1)]
    # A browser's own scrollbar, shown over the page's edge for a moment
    # after the page has loaded or scrolled (WebKitGTK's), is waited out.
    deadline = time.monotonic() + 8
    while True:
        shot = p.screenshot()
        found = next(((x0 + dx, y0 + dy) for dx, dy in offsets
                      if shot.crop((x0 + dx, y0 + dy, x0 + dx + w, y0 + dy + h)).tobytes() == want), None)
        if found is not None or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if found is None:
        got = shot.crop((x0, y0, x0 + w, y0 + h)).tobytes()
        if t.failed_dir:
            os.makedirs(t.failed_dir, exist_ok=True)
            shot.save(os.path.join(t.failed_dir, file_name(t.name) + "-focused.png"))
        raise Failure("%s: with the focus on the picture %d of its %d pixels differ from the display canvas's"
                      % (what, browser.differing_pixels(got, want), w * h))
    x, y = found
    band = round(p.js("return parseFloat(getComputedStyle(document.getElementById('picture')).marginTop)") * ratio)
    # The ring hugs the picture: on each side, in the room left for it.
    sides = {"above": ((x, max(0, y - band), x + w, y), w), "below": ((x, y + h, x + w, y + h + band), w),
             "left": ((max(0, x - band), y, x, y + h), h), "right": ((x + w, y, x + w + band, y + h), h)}
    for side, (strip, length) in sides.items():
        yellow = sum(1 for px in shot.crop(strip).getdata() if px == YELLOW)
        expect(yellow >= length, "%s: the focus ring %s the picture shows %d pixels in the %d px beside it, want at "
               "least %d" % (what, side, yellow, band, length))


def a_long_question_keeps_the_field_in_view(t):
    """A question far longer than the program's own (as another language's
    may be) pushes the keys field down the column: where it has the focus,
    the column still shows it, and the picture stays where it is."""
    p = t.page
    t.screen([], what="the first question")
    p.js("slingshotPage.ask(arguments[0])", " ".join(["Sling shot speed up, or down?"] * 12))
    layout_fits(p, "a long question")
    # The column read to its end, then a click on the picture: the focus
    # goes home, to the field, shown again.
    p.js("const side = document.getElementById('side'); side.scrollTop = side.scrollHeight;")
    p.click("#screen")
    expect(p.js(FOCUSED) == "typed", "a click on the picture left the focus on %r" % p.js(FOCUSED))
    layout_fits(p, "a click on the picture after the column was scrolled")


def layout_in_every_state(width, height, ratio, touch):
    def body(t):
        p = t.page
        if touch:
            key = lambda k: p.tap('#keys button[data-key="%s"]' % k)  # noqa: E731
        else:
            named = {"Enter": "Return", "Escape": "Escape", "go": "x"}
            key = lambda k: p.keys(named.get(k, k))  # noqa: E731
        t.screen([], what="the first question")
        layout_fits(p, "a question")
        display_shows_the_scaler(t, [], "fit", "%dx%d, a question" % (width, height))
        ring_around_the_picture(t, "%dx%d, a question" % (width, height))
        for k in ("Enter", "Enter", "n", "Enter", "Enter"):
            key(k)
        t.screen(FAST_DEFAULT, what="four answers: the start wait")
        layout_fits(p, "the start wait")
        key("go")
        time.sleep(0.8)
        key("s")
        layout_fits(p, "a pause")
        # Measured as the run goes on, which may come to its report meanwhile.
        key("go")
        layout_fits(p, "a run")
        try:
            browser.wait_for("the report", lambda: "start angle" in p.js(REPORT_SHOWN), 60)
        except AssertionError:
            raise Failure("the report did not come within 60 s; the picture is named %r" % p.js(REPORT_SHOWN))
        figures = layout_fits(p, "the report")["figures"]
        say("        %dx%d, device pixel ratio %d, the report: %s" % (width, height, ratio, figures))
        ring_around_the_picture(t, "%dx%d, the report" % (width, height))
        key("Escape")
        t.ended()
        layout_fits(p, "the ended line")
        p.tap("#again") if touch else p.click("#again")
        t.screen([], what="Start again: the first question")
    body.__name__ = "layout_%dx%d" % (width, height)
    return body


def first_touch_measures_the_picture_again(t):
    """A desktop browser touched for the first time: the keys appear beside
    the picture, which is drawn again to leave them room."""
    p = t.page
    t.screen([], what="the first question")
    expect(not p.js("return document.documentElement.classList.contains('touch')"), "touch keys before any touch")
    p.driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
    p.tap("#screen")
    time.sleep(0.5)
    layout_fits(p, "after the first touch")


def zoom_to(p, zoom):
    """The page as at `zoom` times 100 % in a 1920 x 937 window."""
    if isinstance(p, browser.FirefoxPage):
        p._ask({"viewport": [1920 // zoom, 937 // zoom, zoom]})
    else:
        p.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 1920 // zoom, "height": 937 // zoom, "deviceScaleFactor": zoom, "mobile": False})


def zoom_never_shrinks_the_picture(t):
    """At 200 % and 400 % the picture is as large, in the display's pixels,
    as at 100 %, less only the room of the focus ring around it, which grows
    with the zoom; it is never larger than the view; and no button's text
    overflows it."""
    p = t.page
    t.screen([], what="the first question")
    sizes = []
    for zoom in (1, 2, 4):
        zoom_to(p, zoom)
        time.sleep(0.6)
        size, ring = p.js("const d = document.getElementById('display');"
                          "return [[d.width, d.height], parseFloat(getComputedStyle(d.parentNode).marginTop)]")
        sizes.append(size)
        view = [1920 // zoom * zoom, 937 // zoom * zoom]
        room = round(2 * ring * zoom)
        want = min(sizes[0][1], view[1] - room)
        expect(size[1] >= want - 1 and size[0] >= want * 4 // 3 - 1,
               "at %d00 %% the picture is %r, at 100 %% %r; the view %r less the ring's room %d allows %d high"
               % (zoom, size, sizes[0], view, room, view[1] - room))
        expect(size[0] <= view[0] and size[1] <= view[1], "at %d00 %% the picture %r is larger than the view %r"
               % (zoom, size, view))
        overflowing = p.js("""return [...document.querySelectorAll('button')].filter(b => b.getClientRects().length)
            .filter(b => b.scrollWidth > b.clientWidth + 1 || b.scrollHeight > b.clientHeight + 1)
            .map(b => b.textContent)""")
        expect(not overflowing, "at %d00 %% these buttons overflow: %r" % (zoom, overflowing))


# ---- Explore: values beyond the answers and the page's address ----

EXPLORED = ["--m2-angle=98.6", "--launch-speed=1.02", "--m3-mass=5"]


def set_value(p, name, text):
    """Types text into a value's field, as a person does, and leaves it."""
    p.js("const f = document.getElementById('explore-' + arguments[0]); f.scrollIntoView(); f.focus(); f.select()",
         name)
    p.keys("BackSpace", *text, "Tab")


def explore_state(p, name):
    return p.js("const f = document.getElementById('explore-' + arguments[0]);"
                "return [f.value, f.getAttribute('aria-invalid'), "
                "document.getElementById('explore-' + arguments[0] + '-said').textContent]", name)


def heard_text(p):
    return " | ".join(m for _, m in p.js("return window.heard"))


def explore_values_start_the_next_run(t):
    """Values set in the Explore panel start the next run: the screen the
    render tool draws for them, the words that say them, the table's row
    with their columns; the answers' values again start the plain run."""
    p = t.page
    folder = downloads_to(p)
    try:
        t.screen([], what="the first question")
        p.js(HEARD, 1, 10)
        for name, text in (("m2-angle", "98.6"), ("launch-speed", "1.02"), ("m3-mass", "5")):
            set_value(p, name, text)
            expect(explore_state(p, name) == [text, None, ""], "%s %s: the field holds %r" %
                   (name, text, explore_state(p, name)))
        p.js("document.getElementById('typed').focus()")
        keys = FAST_DEFAULT + ["space"]
        p.keys(*keys)
        t.screen(EXPLORED + keys, timeout=40, what="the report of the run the values start")
        said = heard_text(p)
        expect("explored beyond the answers: m2's start angle 98.60 degrees, m3's launch speed 1.02 times the escape "
               "speed, m3's mass 5. m3 leaves m1 at 1.02 times the escape speed, 52.67." in said,
               "the words of the run's start: %r" % said)
        browser.wait_for("the explored run's row", lambda: len(table_rows(p)) == 1, 5)
        row = table_rows(p)[0]
        expect(row[:4] == ["up", "small", "fast", "5"] and row[4:6] == ["52.67", "42.56"] and
               row[8:] == ["escapes", "100", "1.02", "m2-angle launch-speed m3-mass"], "the explored run's row: %r" % row)
        heads = p.js("return [...document.querySelectorAll('#runs-table thead th')].filter(th => !th.hidden).length")
        expect(heads == 12, "the table shows %d columns, want the explored runs' 12" % heads)
        click_button(p, "explore-clear")
        expect([explore_state(p, n)[0] for n in ("m2-angle", "launch-speed", "m2-mass", "m3-mass")] == [""] * 4,
               "the answers' values leave the fields empty")
        p.js("document.getElementById('typed').focus()")
        p.keys("x")
        keys = keys + ["x"] + FAST_DEFAULT + ["space"]
        p.keys(*FAST_DEFAULT, "space")
        t.screen(keys, timeout=40, what="the plain default run after the answers' values")
        rows_become(p, [table_rows(p)[0], DEFAULT_ROW + ["100", "1", ""]], "the plain run's row, in the longer form")
        click_button(p, "save-runs")
        _, saved = downloaded(folder, "runs.csv")
        lines = saved.decode().split("\n")
        expect(lines[0] == "speed,scale,update,mass m3,v3 str,v3 end,v3 escape,start angle m2,m3,mass m2,launch speed,"
               "explored" and lines[2] == ",".join(DEFAULT_ROW) + ",100,1," and len(lines) == 4,
               "the saved runs: %r" % saved)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


LINK = "#m2-angle=98.6&launch-speed=1.02&answers=nyny"
LINK_ANSWERS = ["n", "Return", "y", "Return", "n", "Return", "y", "Return"]


def a_link_opens_the_same_setup(t):
    """The page's address sets the values and answers the questions; Copy
    link gives the address of the values and the answers, which opens the
    same setup again."""
    p = t.page
    base = p.js("return location.href.replace(/#.*$/, '')")
    p.open(base + LINK)
    browser.wait_for("the page's script", lambda: p.js("return typeof slingshotExplore !== 'undefined'"), 10)
    options = ["--m2-angle=98.6", "--launch-speed=1.02"]
    t.screen(options + LINK_ANSWERS, timeout=15, what="the start wait the link's answers lead to")
    fields = p.js("return ['m2-angle', 'launch-speed', 'm2-mass', 'm3-mass'].map(n => "
                  "document.getElementById('explore-' + n).value)")
    expect(fields == ["98.6", "1.02", "", ""], "the Explore panel shows %r" % fields)
    click_button(p, "copy-link")
    link = p.js("return document.getElementById('link').value")
    expect(link == base + LINK, "Copy link gives %r, want %r" % (link, base + LINK))
    said = p.js("return document.getElementById('explore-said').textContent")
    expect(said.startswith("Link copied: ") or said.startswith("Copy the link from the field"), "Copy link says %r" % said)
    # The link opened afresh: the same setup, and the run it starts.
    p.open(link)
    browser.wait_for("the page's script", lambda: p.js("return typeof slingshotExplore !== 'undefined'"), 10)
    t.screen(options + LINK_ANSWERS, timeout=15, what="the start wait, the link opened again")
    p.js("document.getElementById('screen').focus()")
    p.keys("space")
    t.screen(options + LINK_ANSWERS + ["space"], timeout=40, what="the report of the link's run")


def a_bad_link_is_refused_and_said(t):
    """A link with a bad value opens the page with that value refused and
    said, the rest applied; answers that are not four y's or n's are
    refused too, and the questions wait to be answered."""
    p = t.page
    base = p.js("return location.href.replace(/#.*$/, '')")
    p.open(base + "#m2-angle=400&m2-mass=200&answers=xyz&launch-speed=")
    browser.wait_for("the page's script", lambda: p.js("return typeof slingshotExplore !== 'undefined'"), 10)
    t.screen([], what="the first question, unanswered")
    angle = explore_state(p, "m2-angle")
    want = "m2-angle must be a number from 0 to 360 (m2's start angle in degrees), not '400'"
    expect(angle == ["400", "true", want], "the refused angle: %r" % angle)
    expect(explore_state(p, "m2-mass") == ["200", None, ""], "m2's mass: %r" % explore_state(p, "m2-mass"))
    said = p.js("return document.getElementById('spoken').textContent")
    expect(("The link: " + want + "; answers must be four letters, y or n, not 'xyz'. The rest is applied.") in said,
           "the live region has %r" % said)
    p.js("document.getElementById('typed').focus()")
    p.keys(*FAST_DEFAULT, "space")
    t.screen(["--m2-mass=200"] + FAST_DEFAULT + ["space"], timeout=40, what="the report of m2's mass 200 alone")


def the_fields_refuse_what_is_no_value(t):
    """Each field refuses text, NaN, infinity and values out of range with
    the value's name and range, marked and said; a good value after it is
    taken; and a run after the refusals starts as before them."""
    p = t.page
    t.screen([], what="the first question")
    p.js(HEARD, 1, 10)
    cases = [("m2-angle", "abc", "a number from 0 to 360 (m2's start angle in degrees)"),
             ("m2-angle", "nan", "a number from 0 to 360 (m2's start angle in degrees)"),
             ("launch-speed", "inf", "a number from 0 to 3 (m3's launch speed as a multiple of the escape speed)"),
             ("launch-speed", "3.5", "a number from 0 to 3 (m3's launch speed as a multiple of the escape speed)"),
             ("m2-mass", "-1", "a number from 0 to 1000 (m2's mass)"),
             ("m3-mass", "1,5", "a number from 0 to 1000 (m3's mass)"),
             ("m3-mass", "1e4", "a number from 0 to 1000 (m3's mass)")]
    for name, text, range_said in cases:
        set_value(p, name, text)
        want = "%s must be %s, not '%s'" % (name, range_said, text)
        expect(explore_state(p, name) == [text, "true", want], "%s %r: %r" % (name, text, explore_state(p, name)))
        # Said once the question before it has had its reading time.
        browser.wait_for("%s %r refused in the live region" % (name, text), lambda: want + "." in heard_text(p), 15)
    set_value(p, "m3-mass", "20")
    expect(explore_state(p, "m3-mass") == ["20", None, ""], "a good value after a refused one: %r" %
           explore_state(p, "m3-mass"))
    # The refused values were never taken: only m3's mass 20 starts the run.
    p.js("document.getElementById('typed').focus()")
    p.keys(*FAST_DEFAULT, "space")
    t.screen(["--m3-mass=20"] + FAST_DEFAULT + ["space"], timeout=40, what="the run of m3's mass 20 alone")


def explore_by_keyboard(t):
    """The sliders move by the arrow keys and set their fields; every
    control of the panel is reached by Tab and named; axe-core finds
    nothing with a value refused."""
    p = t.page
    t.screen([], what="the first question")
    p.js("document.getElementById('explore-m3-mass-slider').focus()")
    p.driver.switch_to.active_element.send_keys(Keys.ARROW_RIGHT * 3)
    expect(explore_state(p, "m3-mass")[0] == "3", "three steps of m3's mass slider give %r" % explore_state(p, "m3-mass"))
    names = p.js("""return [...document.querySelectorAll('#explore input, #explore button')]
                      .map(e => e.labels && e.labels.length ? e.labels[0].textContent : e.getAttribute('aria-label') || e.textContent)""")
    expect(all(n and n.strip() for n in names), "a control of the panel has no name: %r" % names)
    reachable = p.js(REACHABLE)
    missing = [i for i in p.js("return [...document.querySelectorAll('#explore input, #explore button')]"
                               ".filter(e => !e.disabled).map(e => e.id)") if i not in reachable]
    expect(not missing, "Tab does not reach %r" % missing)
    set_value(p, "m2-angle", "x")
    with open(AXE) as f:
        p.js(f.read())
    found = p.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        axe.run(document).then(r => done(r.violations.map(v => v.id + ' (' + v.nodes.length + '): ' + v.help)),
                               e => done(['axe failed: ' + e]));""")
    expect(not found, "axe-core with the Explore panel in use: %s" % "; ".join(found))


# The figures beside the picture as a reader finds them, and the frame
# control (its value, its end, whether it shows).
VIEWS = """
    const r = document.getElementById('replay-frame');
    return [document.getElementById('figures').innerText, +r.value, +r.max, !r.closest('[hidden]')];"""


def run_record(t, keys):
    """What the render tool writes of the run the keys start: the screen
    after each of its frames (its GIF's, the report's last) and its CSV's
    rows, by frame from 1."""
    out = os.path.join(t.renders.dir, "run-%d.gif" % abs(hash(tuple(keys))))
    subprocess.run([t.renders.render, out, *keys], check=True, timeout=120)
    gif, screens = browser.Image.open(out), []
    for n in range(gif.n_frames):
        gif.seek(n)
        screens.append(gif.convert("RGB").tobytes())
    rows = list(csv.DictReader(io.StringIO(render_bytes(t, "run.csv", keys).decode())))
    return [None] + screens, [None] + [{k: float(v) for k, v in row.items()} for row in rows]


def figures_of(row):
    return ["Frame %d of 625" % row["frame"], "v3 %.2f, v2 %.2f" % (row["speed3"], row["speed2"]),
            "distance m2-m3 %.2f" % row["d23"], "%.2f of the escape speed" % row["escape_fraction"],
            "m3's energy %.2f" % row["energy3"]]


def take_back(t, frame, screen, row, what):
    """The frame control set to `frame`: the picture and the figures as
    they stood after it."""
    t.page.js("const r = document.getElementById('replay-frame'); r.value = arguments[0];"
              "r.dispatchEvent(new Event('input', {bubbles: true}))", frame)
    seen_as_taken_back(t, screen, row, what)


def seen_as_taken_back(t, screen, row, what):
    browser.wait_for("the picture " + what, lambda: t.page.canvas_rgb() == screen, 5)
    figures = t.page.js(VIEWS)[0]
    missing = [f for f in figures_of(row) if f not in figures]
    expect(not missing, "%s: the figures lack %r: %r" % (what, missing, figures))


def views_at_the_report_and_taken_back(t):
    """At a fast run's report the figures are the CSV's; taken back to
    frames 1, 258 and 625 and to the closest approach the picture is the
    render tool's after that frame, the figures its CSV row's; back to the
    run, the report, and any key then goes on as it would have."""
    p = t.page
    keys = FAST_DEFAULT + ["space"]
    screens, rows = run_record(t, keys)
    p.keys(*keys)
    t.screen(keys, timeout=60, what="the report")
    figures, value, last, shown = p.js(VIEWS)
    expect(shown and (value, last) == (625, 625), "at the report the frame control shows %r at %r of %r" %
           (shown, value, last))
    missing = [f for f in figures_of(rows[625]) if f not in figures]
    expect(not missing, "the figures at the report lack %r: %r" % (missing, figures))

    p.js("document.getElementById('replay-frame').focus()")
    p.keys("Home")
    seen_as_taken_back(t, screens[1], rows[1], "taken back to frame 1 by Home on the frame control")
    take_back(t, 258, screens[258], rows[258], "taken back to frame 258")
    p.keys("End")
    seen_as_taken_back(t, screens[625], rows[625], "taken back to frame 625 by End")
    p.click("#to-closest")
    closest = min(range(1, 626), key=lambda n: (rows[n]["d23"], n))
    seen_as_taken_back(t, screens[closest], rows[closest], "taken to the closest approach, frame %d" % closest)
    expect(p.js(VIEWS)[1] == closest, "the frame control shows %r at the closest approach" % p.js(VIEWS)[1])
    p.click("#leave-replay")
    t.screen(keys, timeout=5, what="back to the run: the report")
    expect(p.js(VIEWS)[0] == figures, "back to the run, the figures are not the report's")
    expect(p.js(FOCUSED) == "replay-frame", "after Back to the run the focus is on %r" % p.js(FOCUSED))
    take_back(t, 100, screens[100], rows[100], "taken back to frame 100")
    p.js("document.getElementById('typed').focus()")
    p.keys("x")
    t.screen(keys + ["x"], what="a key while taken back: the questions again, as after the report")
    expect(not p.js(VIEWS)[3], "the frame control still shows at a question")


def taken_back_in_a_pause(t):
    """Taken back in a pause, then a step and a resume: the program's own
    screen comes back and the run goes on and ends as without it."""
    p = t.page
    screens, rows = run_record(t, FAST_DEFAULT + ["space"])
    paused, n = pause_a_run(t, FAST_DEFAULT, 2)
    figures, value, last, shown = p.js(VIEWS)
    expect(shown and value == last == n and "Frame %d of 625" % n in figures,
           "paused at frame %d, the frame control shows %r at %r of %r; the figures %r" % (n, shown, value, last,
                                                                                         figures))
    take_back(t, 1, screens[1], rows[1], "taken back to frame 1 in the pause")
    take_back(t, n, t.renders.rgb(paused), rows[n], "taken back to the pause's frame %d, its label" % n)
    take_back(t, n // 2, screens[n // 2], rows[n // 2], "taken back to frame %d" % (n // 2))
    p.js("document.getElementById('typed').focus()")
    p.keys("S")
    t.screen(paused + ["S"], what="S while taken back: one step on from the pause, to %d" % (n + 1))
    expect("Frame %d of 625" % (n + 1) in p.js(VIEWS)[0], "after the step the figures are %r" % p.js(VIEWS)[0])
    p.keys("x")
    t.screen(paused + ["S", "x"], timeout=60, what="resumed: the run ends as without the replay")


def the_caption_keeps_the_report(t):
    """At 100 %, 200 % and 400 %, 5 s after a fast run's report the caption
    under the picture still holds the verdict and the report's figures,
    whole, though the hint has been said since; the next question takes
    its place."""
    p = t.page
    t.screen([], what="the first question")
    verdict = ("m3 leaves at 44.90, faster than the escape speed there, 38.59: it escapes. Without m2, m3 would end at "
               "39.17, just the escape speed; m2 gave it enough to leave at 44.90. m3's speed at the start 51.64; at "
               "the end 44.90; the escape speed there 38.59; m2's start angle 99.20 degrees.")
    caption = lambda: p.js("return document.getElementById('caption').textContent")  # noqa: E731
    for zoom in (1, 2, 4):
        zoom_to(p, zoom)
        p.keys(*FAST_DEFAULT, "space")
        browser.wait_for("the report", lambda: "start angle" in (p.js(REPORT_SHOWN) or ""), 60)
        time.sleep(5)
        got = caption()
        expect(got.endswith(verdict), "at %d00 %%, 5 s after the report the caption is %r" % (zoom, got))
        p.keys("q")
        browser.wait_for("the next question's caption", lambda: caption().startswith("Select between speed up"), 10)


CASES = [
    ("the page: title, canvas, focus, nothing fetched, the first question", the_page),
    ("Explore: values set start the next run, said, kept in the table of runs; the answers' values again",
     explore_values_start_the_next_run),
    ("a link sets the values and answers; Copy link gives it, and it opens the same setup", a_link_opens_the_same_setup),
    ("a link with bad values: each refused and said, the rest applied", a_bad_link_is_refused_and_said),
    ("the Explore fields refuse text, NaN, infinity and values out of range, said; the run as before",
     the_fields_refuse_what_is_no_value),
    ("the Explore panel by keyboard: sliders, names, Tab, axe-core", explore_by_keyboard),
    ("a table of runs an earlier page stored takes explored runs, shown and saved in the longer form",
     an_earlier_table_takes_explored_runs),
    ("four Enters and a key: the finished default run", finished_default_run),
    ("n to all four: a fast run shown frame by frame, its report", all_answers_n),
    ("S during a slow run: pause, step, resume", single_step_in_slow_run),
    ("a held S steps one frame; separate presses one each", held_s_steps_one_frame),
    ("S held from the start wait steps the run to its report, which stays until a new press",
     s_held_to_the_report),
    ("a hidden tab's throttled timers slow a slow run, never speed it", hidden_tab_slows_a_slow_run),
    ("ESC at the start wait: the ended line, Enter starts again", escape_at_start_wait),
    ("ESC during a run: the last frame stays, a click starts again", escape_during_run),
    ("100 keys then ESC during a slow run: ended within a second", key_storm_then_escape),
    ("100 keys and ESC at once during a slow run: ended within a second", key_flood_then_escape),
    ("a key at the end wait: the questions again", key_at_end_wait),
    ("Alt+Enter toggles full screen; it and Alt+letter never reach an answer", page_keys_never_reach_the_program),
    ("the display canvas fills the area sharply, at 1920 x 937 and on resize", page_fills_its_area_sharply),
    ("?scale=whole: the display canvas at whole-number scales", page_scales_by_whole_numbers_when_asked),
    ("a phone in portrait: the display canvas fills the width, shown one pixel for one", phone_fills_its_width, "file",
     False, PHONE),
    ("served over HTTP: the same page", from_a_web_server, "http"),
    ("served by a server that says every page is UTF-8: the same page", from_a_server_that_says_utf_8, "http-utf-8"),
    ("the Sound switch: a fast run's sound through Web Audio, the render tool's WAV, its pitch following m3's speed",
     sound_of_a_fast_run),
    ("an internal fault shows a line instead of a page that takes no keys", internal_fault_says_so, "file", True),
    ("a browser without DecompressionStream: a line says so", in_a_browser_without("DecompressionStream")),
    ("a browser without WebAssembly: a line says so", in_a_browser_without("WebAssembly")),
    ("F5, F12, Ctrl+L and the like stay the browser's; the program's keys do not", keys_the_browser_keeps),
    ("a phone in portrait: the touch keys below the picture", touch_keys_beside_the_picture, "file", False, PHONE),
    ("a phone in landscape: the touch keys beside the picture", touch_keys_beside_the_picture, "file", False,
     (844, 390, 3)),
    ("by touch alone: answers, start, pause, step, resume, report, ESC, Start again", a_cycle_by_touch_alone,
     "file", False, TABLET),
    ("swipes and double taps neither navigate, zoom nor scroll", no_gesture_loses_the_page, "file", False, PHONE),
    ("letters beyond Latin show as on the desktop", letters_beyond_latin),
    ("text without key presses (an on-screen keyboard's input, a paste, a composed character) is typed once",
     text_without_key_presses),
    ("axe-core finds no violation at a question, the help, the start wait, a run, a pause, the report and the end",
     axe_finds_nothing_in_any_state),
    ("axe-core, the controls beside the picture: no violation in any state", axe_finds_nothing_in_any_state, "file",
     False, (1366, 657, 1, False)),
    ("axe-core, a phone: no violation in any state", axe_finds_nothing_in_any_state, "file", False, (360, 640, 3)),
    ("a screen reader hears the answers first, the start again after the key that cut it, the report as one; "
     "the log keeps every word",
     a_screen_reader_hears_the_program),
    ("Save picture and Save table in a pause: the render tool's PNG and CSV, the pause kept",
     saves_the_render_tools_files),
    ("the table of runs: two rows after two runs, kept across a reload, saved as CSV, cleared",
     runs_table_after_two_runs_and_a_reload),
    ("Save table at the end of each of the eight runs: the render tool's CSV to the last digit",
     save_table_after_each_of_the_eight_runs),
    ("the table of runs in two tabs: one table, in step; Clear in one clears both", runs_table_in_two_tabs),
    ("the table of runs with the storage full: shown, said once to last for the visit, stored once there is room",
     runs_table_with_a_full_storage),
    ("the stored table is checked: a row without its newline saved on its own line, a row of another shape left out",
     stored_rows_are_checked),
    ("the Help panel shows the program's own help", help_panel_says_what_the_program_makes),
    ("Help beside the picture stays open during a run; Help, Close and Esc close it", help_beside_the_picture_stays_open_during_a_run,
     "file", False, (1366, 657, 1, False)),
    ("Help on a phone opens over the picture; Esc closes it", help_beside_the_picture_stays_open_during_a_run, "file",
     False, (360, 640, 3)),
    ("a desktop browser's first touch: the keys appear and the picture is drawn again beside them",
     first_touch_measures_the_picture_again),
    ("zoomed to 200 and 400 %: the picture never smaller than at 100 %, no button overflowing",
     zoom_never_shrinks_the_picture),
    ("at 100, 200 and 400 %: the verdict and report stay the caption from the report to the next question",
     the_caption_keeps_the_report),
    ("the live region: the newest progress, an answer at once, old news giving way, never the encounter, "
     "which a key's answer says again; it keeps the latest",
     the_live_region_merges_and_keeps),
    ("the screen can be read at any moment: from before the page's script, through the start and a run, "
     "and once the memory has grown", the_screen_reads_at_any_moment),
    ("Tab and Shift+Tab go through every control and off the page, typing nothing", tab_goes_through_every_control),
    ("Enter and Space on each button do what its name says", buttons_do_what_they_say),
    ("Enter and Space on the touch keys press them", touch_keys_take_enter_and_space, "file", False, TABLET),
    ("the focus can be seen on the keys field, a button and the picture", focus_can_be_seen),
    ("a long question zoomed to 400 %: the keys field where the focus is stays in view in the column",
     a_long_question_keeps_the_field_in_view, "file", False, (320, 200, 4, False)),
    ("the figures at a run's report: the CSV's; taken back to frames 1, 258, 625 and the closest approach, the "
     "render tool's screens and the CSV's figures; back to the run, the report and the cycle as before",
     views_at_the_report_and_taken_back),
    ("taken back in a pause: the render tool's screens; a step and a resume go on from the program's own screen",
     taken_back_in_a_pause),
] + [("layout %dx%d at %d00 %%%s: the picture as large as the view allows and the scaler's own, the controls clear "
       "of it and in reach, the focus ring round it, in every state" % (w, h, r, ", touch" if touch else ""),
       layout_in_every_state(w, h, r, touch), "file", False, (w, h, r, touch)) for w, h, r, touch in LAYOUTS]

# The cases that need nothing of Chromium's own: run in every engine.
EVERY_ENGINE = {"the_page", "a_link_opens_the_same_setup", "a_bad_link_is_refused_and_said",
                "the_fields_refuse_what_is_no_value", "finished_default_run", "all_answers_n", "single_step_in_slow_run", "escape_at_start_wait",
                "escape_during_run", "key_at_end_wait", "keys_the_browser_keeps",
                "the_live_region_merges_and_keeps", "s_held_to_the_report", "the_screen_reads_at_any_moment",
                "runs_table_in_two_tabs", "runs_table_with_a_full_storage", "from_a_server_that_says_utf_8",
                "text_without_key_presses", "views_at_the_report_and_taken_back"}

# And those Firefox's driver can run too.
FIREFOX_TOO = {"zoom_never_shrinks_the_picture", "a_long_question_keeps_the_field_in_view",
               "the_caption_keeps_the_report"}


# WebKitGTK's MiniBrowser window is never narrower than its toolbar: a
# viewport of this width, in CSS pixels.
WEBKIT_NARROWEST = 447


def runs_in(engine, case):
    name = case[1].__name__
    return (engine == "chromium" or name in EVERY_ENGINE or name.startswith("layout_") or
            (engine == "firefox" and name in FIREFOX_TOO))


def too_narrow_for(engine, case):
    device = case[4] if len(case) > 4 else None
    return engine == "webkit" and device is not None and device[0] < WEBKIT_NARROWEST



def run_case(page_path, renders, server, failed_dir, engine, name, body, how="file", faults_expected=False,
             device=None):
    page = None
    try:
        url = {"http": server.url(os.path.basename(page_path)),
               "http-utf-8": server.url(Server.SAID_UTF_8 + os.path.basename(page_path))}.get(how, "file://" + page_path)
        page = browser.ENGINES[engine](url, device=device)
        # The page unpacks its program after it has loaded.
        browser.wait_for("the page's script", lambda: page.js(
            "return typeof slingshotPage !== 'undefined' || !document.getElementById('ended').hidden"), 10)
        body(Case(page, renders, failed_dir, name))
        errors = [m for m in page.browser_log() if "SEVERE" in m or "rror" in m]
        expect(faults_expected or not errors, "the page reported: " + "; ".join(errors))
        return None
    except Exception as e:  # noqa: BLE001 - every failure is reported by case
        return failure_detail(e)
    finally:
        if page:
            page.stop()


# A canvas shown at the same size that changes one pixel at the clock's
# tick: what the browser itself spends on showing any such change.
def ticking_canvas(css_width, css_height):
    return "data:text/html," + urllib.parse.quote(
        "<body style='margin:0;background:black;display:flex;height:100vh;align-items:center;"
        "justify-content:center'><canvas width=640 height=480 style='width:%s;height:%s'></canvas><script>"
        "const c=document.querySelector('canvas').getContext('2d');let x=0;c.fillStyle='white';"
        "setInterval(()=>c.fillRect(x++%%640,100,1,1),55)</script>" % (css_width, css_height))


def browser_cpu(url, seconds=5):
    page = browser.Page(url)
    try:
        time.sleep(1.5)
        return page.cpu_share(seconds)
    finally:
        page.stop()


# Notes what the page puts on its display canvas at each wait for the
# display, and where the picture stands, for a bare page to put the same.
# Installed for a run of its own: it is not measured.
RECORD_PUTS = """
    window.putsByFrame = [[]];
    const put = slingshotPage.putDisplay;
    slingshotPage.putDisplay = function (pixels, width, height, left, top, x, y, w, h) {
      putsByFrame[putsByFrame.length - 1].push([x, y, w, h]);
      window.displayPlace = [width, height, left, top];
      return put.apply(this, arguments);
    };
    const wait = slingshotPage.waitForRefresh;
    slingshotPage.waitForRefresh = function (wake) { putsByFrame.push([]); return wait(wake); };"""

# The moments (the page's clock) a run starts and the end wait comes, as
# the page's keys field follows them: nothing more runs a frame.
MARK_RUN = """
    window.runMoments = {};
    const follow = slingshotPage.follow;
    slingshotPage.follow = function (stage) {
      if ((stage === 'run' || stage === 'end') && !runMoments[stage]) {
        runMoments[stage] = performance.timeOrigin + performance.now();
      }
      return follow.apply(this, arguments);
    };"""

# The floor of the browser's work over a fast run: a bare page that puts
# the same rectangles at each animation frame, as the page puts them (from
# one image the size of its display canvas), on a canvas of the same size
# and place, and does nothing else.
BARE_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>bare</title></head>
<body style="margin:0;background:#000"><canvas id="c" style="position:absolute;display:block"></canvas>
<script>
function replay(frames, width, height, left, top) {
  const c = document.getElementById('c');
  c.width = width;
  c.height = height;
  c.style.left = left + 'px';
  c.style.top = top + 'px';
  const g = c.getContext('2d', {alpha: false});
  const image = new ImageData(width, height);
  new Uint32Array(image.data.buffer).fill(0xFF000000);
  const painted = new MessageChannel();
  let i = 0;
  window.runMoments = {run: performance.timeOrigin + performance.now()};
  painted.port1.onmessage = function next() {
    if (i === frames.length) {
      runMoments.end = performance.timeOrigin + performance.now();
      return;
    }
    for (const [x, y, w, h] of frames[i++]) g.putImageData(image, 0, 0, x, y, w, h);
    requestAnimationFrame(() => painted.port2.postMessage(0));
  };
  painted.port1.onmessage();
}
</script></body></html>"""

# A page that shows nothing but the page's black: what the page's first
# picture is measured against.
BLANK_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>blank</title></head>
<body style="margin:0;background:#000"></body></html>"""

FAST_RUN_SECONDS = 626 / 60


def run_measured(page, track_pids, start, seconds):
    """Starts a run with start(), reads the browser's processor time over
    it without a driver call until `seconds` have passed, then reads the
    run's moments: (ns by kind of process over the run, how many times the
    run had to be looked at again because it had not ended)."""
    asked = time.time()
    offset = page.clock_offset_ms()
    # The page's clock is known to within the round trip that read it: the
    # run starts that much after the first reading, so that a run's start
    # read early by as much still falls among the readings.
    known_within = time.time() - asked
    track = browser.CpuTrack(track_pids)
    try:
        time.sleep(known_within)
        start()
        time.sleep(seconds)
        late = 0
        while True:
            moments = page.js("return window.runMoments || {}")
            if "end" in moments or late == 60:
                break
            late += 1
            time.sleep(1)
    finally:
        track.stop()
    if "end" not in moments:
        raise Failure("the run did not end within %d s" % (seconds + late))
    t0, t1 = ((moments[k] - offset) / 1000 for k in ("run", "end"))
    return track.between(t0, t1), late


def fast_run_cpu(page_path, renders, sound):
    """A fast default run in a fresh page, with the Sound switch off or on:
    the browser's processor time over it by kind of process (ns), the
    page's own busy time over it (ms), and the times it was looked at
    again."""
    page = browser.Page("file://" + page_path)
    try:
        t = Case(page, renders, None, "measure")
        t.screen([], timeout=30, what="the first question")
        if sound:
            page.click("#sound")
            page.click("#screen")
            browser.wait_for("the sound on", lambda: page.js("return slingshotSound.isOn()"), 5)
        page.keys(*FAST_DEFAULT)
        t.screen(FAST_DEFAULT, what="the start wait")
        page.js(MARK_RUN)
        before = page.stats()
        used, late = run_measured(page, page.process_ids(), lambda: page.keys("space"), FAST_RUN_SECONDS + 1.5)
        after = page.stats()
        t.screen(FAST_DEFAULT + ["space"], timeout=5, what="the fast run's report")
        return used, after["busyMs"] - before["busyMs"], late
    finally:
        page.stop()


def puts_of_a_fast_run(page_path, renders):
    """What the page puts at each wait for the display over a fast run
    (626 waits: the frames and the report), and the picture's place."""
    page = browser.Page("file://" + page_path)
    try:
        t = Case(page, renders, None, "measure")
        t.screen([], timeout=30, what="the first question")
        page.keys(*FAST_DEFAULT)
        t.screen(FAST_DEFAULT, what="the start wait")
        page.js(RECORD_PUTS)
        page.keys("space")
        t.screen(FAST_DEFAULT + ["space"], timeout=60, what="the fast run's report")
        puts, place = page.js("return [putsByFrame, displayPlace]")
        return puts[:626], place
    finally:
        page.stop()


def bare_page_cpu(folder, puts, place):
    path = os.path.join(folder, "bare.html")
    with open(path, "w") as f:
        f.write(BARE_PAGE)
    page = browser.Page("file://" + path)
    try:
        browser.wait_for("the bare page", lambda: page.js("return typeof replay === 'function'"), 10)
        time.sleep(0.5)
        # The frames go over in one call before the run: the call that
        # starts the run carries nothing.
        page.js("window.frames_ = arguments[0]", puts)
        used, late = run_measured(page, page.process_ids(), lambda: page.js("replay(frames_, ...arguments)", *place),
                                  FAST_RUN_SECONDS + 1.5)
        return used, late
    finally:
        page.stop()


def first_pictures(page_path, folder, rounds):
    """The page's first question, drawn and painted (ms after navigation
    began), and a blank page's first paint, in turns."""
    blank = os.path.join(folder, "blank.html")
    with open(blank, "w") as f:
        f.write(BLANK_PAGE)
    paint = "return Object.fromEntries(performance.getEntriesByType('paint').map(e => [e.name, e.startTime]))"
    figures = {"put": [], "painted": [], "blank": []}
    for n in range(rounds):
        for which in (("page", "blank") if n % 2 == 0 else ("blank", "page")):
            page = browser.Page("file://" + (page_path if which == "page" else blank))
            try:
                time.sleep(2)
                painted = page.js(paint)
                if which == "page":
                    figures["put"].append(page.stats()["firstPutMs"])
                    figures["painted"].append(painted["first-contentful-paint"])
                else:
                    figures["blank"].append(painted["first-paint"])
            finally:
                page.stop()
    return figures


def median(values):
    v = sorted(values)
    return (v[len(v) // 2] + v[(len(v) - 1) // 2]) / 2


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


KINDS = ("renderer", "gpu-process", "browser")


def per_frame(used, kind=None):
    """ms a frame of a fast run's 626 shows, of every process or one kind."""
    ns = sum(used.values()) if kind is None else sum(v for k, v in used.items() if k == kind)
    return ns / 1e6 / 626


def cpu_line(name, runs):
    whole = [per_frame(u) for u in runs]
    kinds = ", ".join("%s %.3f" % (k, median([per_frame(u, k) for u in runs])) for k in KINDS)
    other = median([per_frame(u) - sum(per_frame(u, k) for k in KINDS) for u in runs])
    return "%s min %.3f median %.3f ms (medians: %s, the rest %.3f)" % (name, min(whole), median(whole), kinds, other)


def measure(page_path, renders, rounds=5):
    """The figures the page is judged by, each beside its floor, in turns."""
    size = os.path.getsize(page_path)
    load_before = load_average()
    folder = tempfile.mkdtemp(prefix="slingshot-measure-")
    try:
        firsts = first_pictures(page_path, folder, rounds)
        puts, place = puts_of_a_fast_run(page_path, renders)
        runs = {"page": [], "bare": [], "sound": []}
        busy, looked_again = [], 0
        for n in range(rounds):
            for which in (("page", "bare", "sound") if n % 2 == 0 else ("bare", "page", "sound")):
                if which == "bare":
                    used, late = bare_page_cpu(folder, puts, place)
                else:
                    used, busy_ms, late = fast_run_cpu(page_path, renders, which == "sound")
                    if which == "page":
                        busy.append(busy_ms / 626)
                runs[which].append(used)
                looked_again += late
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    blank_cpu = browser_cpu("about:blank")

    page = browser.Page("file://" + page_path)
    try:
        t = Case(page, renders, None, "measure")
        t.screen([], timeout=30, what="the first question")
        page.keys(*FAST_DEFAULT)
        t.screen(FAST_DEFAULT, what="the start wait")
        time.sleep(1)
        before = page.stats()
        wait_cpu = page.cpu_share(5)
        idle_wakes = page.stats()["wakes"] - before["wakes"]
        page.keys("space")
        t.screen(FAST_DEFAULT + ["space"], timeout=60, what="the fast run's report")
        page.keys("q", *SLOW_DEFAULT, "space")
        time.sleep(1.5)
        slow_cpu = page.cpu_share(5)
        shown = page.js("const c = document.getElementById('screen'); return [c.style.width, c.style.height]")
    finally:
        page.stop()
    ticking_cpu = browser_cpu(ticking_canvas(*shown))

    print("measured: page %d bytes (tests/web/page_size.py says where they go); the machine's load average %s "
          "before, %s after" % (size, load_before, load_average()))
    lead = median(firsts["painted"]) - median(firsts["blank"])
    print("measured: first question painted min %.0f median %.0f ms after navigation began (drawn min %.0f median "
          "%.0f); a blank page's first paint min %.0f median %.0f ms; the first question %+.0f ms after it (medians, "
          "goal <= 25), %d pages each, in turns"
          % (min(firsts["painted"]), median(firsts["painted"]), min(firsts["put"]), median(firsts["put"]),
             min(firsts["blank"]), median(firsts["blank"]), lead, rounds))
    rects = sum(len(p) for p in puts) / len(puts)
    ratio = median([per_frame(u) for u in runs["page"]]) / median([per_frame(u) for u in runs["bare"]])
    print("measured: the whole browser's processor time over a fast run, a frame of its 626 shows: %s; %s; "
          "the page %.2fx the bare page (medians, goal <= 1.1); %s; the page's own code a frame min %.3f median "
          "%.3f ms; %d runs each, in turns, none looked at while it ran%s"
          % (cpu_line("the page", runs["page"]),
             cpu_line("a bare page putting the same %.1f rectangles a frame on a %d x %d canvas" % (rects, *place[:2]),
                      runs["bare"]),
             ratio, cpu_line("the page with the sound on", runs["sound"]), min(busy), median(busy), rounds,
             "" if not looked_again else " (but %d looks at runs that had not ended)" % looked_again))
    print("measured: browser processes' CPU at the start wait %.1f%% of a core (%d wakes of the program in 5 s; "
          "a blank page: %.1f%%), during a slow run %.1f%% (a canvas changing one pixel a tick, shown as large: "
          "%.1f%%)" % (wait_cpu * 100, idle_wakes, blank_cpu * 100, slow_cpu * 100, ticking_cpu * 100))


def main():
    engine = "chromium"
    if "--engine" in sys.argv:
        at = sys.argv.index("--engine")
        engine = sys.argv[at + 1] if at + 1 < len(sys.argv) else ""
        del sys.argv[at:at + 2]
    if engine not in browser.ENGINES:
        print(__doc__)
        return 2
    args, only = command_line(__doc__, lambda: browser.missing_tools(engine))
    page_path, render = os.path.abspath(args[0]), args[1]
    failed_dir = args[2] if len(args) > 2 else None
    renders = browser.Renders(render)
    try:
        if failed_dir == "--measure":
            measure(page_path, renders)
            return 0
        server = Server(os.path.dirname(page_path))
        cases = [c for c in CASES if (only is None or only in c[0]) and runs_in(engine, c)]
        skipped = [c for c in cases if too_narrow_for(engine, c)]
        for c in skipped:
            print("skipped %s (WebKitGTK's viewport is at least %d wide)" % (c[0], WEBKIT_NARROWEST))
        cases = [c for c in cases if c not in skipped]
        try:
            return run_cases(cases, lambda *case: run_case(page_path, renders, server, failed_dir, engine, *case), 4,
                             skipped)
        finally:
            server.stop()
    finally:
        renders.stop()


if __name__ == "__main__":
    sys.exit(main())
