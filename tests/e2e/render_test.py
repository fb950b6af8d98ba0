#!/usr/bin/python3
"""What slingshot-render writes, read back by tools that are not ours:
Pillow for the GIF and the PNG, Python's csv module for the figures, plain
text for the words, the wave module for the sound, an XML parser for the
drawings.

usage: render_test.py SLINGSHOT-RENDER

Needs Debian's python3-pil (exit 77, skipped, without it)."""

import csv
import hashlib
import math
import os
import pty
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

here = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(here, "..", "support")]
import sound_track  # noqa: E402

try:
    from PIL import Image, ImageSequence
except ImportError:
    print("skipped: Pillow (python3-pil) is not installed")
    sys.exit(77)

DEFAULT_RUN = ["Return", "Return", "Return", "Return", "space"]
ALL_N_RUN = ["n", "Return", "n", "Return", "n", "Return", "n", "Return", "space"]
SPEED_DOWN_RUN = ["n", "Return", "Return", "Return", "Return", "space"]

# The standard sixteen-colour palette, as a GIF of the screen must carry it.
PALETTE = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
           (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
           (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
           (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]


class Checks:
    def __init__(self, render, folder):
        self.render = render
        self.folder = folder
        self.passed = self.failed = 0

    def path(self, name):
        return os.path.join(self.folder, name)

    def run(self, *args):
        return subprocess.run([self.render, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=120)

    def check(self, what, problems):
        problems = [p for p in problems if p]
        print(("ok      " if not problems else "FAILED  ") + what +
              ("" if not problems else ": " + "; ".join(problems)))
        if problems:
            self.failed += 1
        else:
            self.passed += 1

    def written(self, name, keys, options=()):
        """Writes name with keys (after the options); returns the path, or
        raises with the reason."""
        r = self.run(*options, self.path(name), *keys)
        if r.returncode != 0:
            raise RuntimeError("slingshot-render %s exited %d: %s" % (name, r.returncode, r.stderr.strip()))
        return self.path(name)


def rgb(image):
    return image.convert("RGB").tobytes()


def gif_frames(path, keep=()):
    """(the count of pictures, {n: picture n as RGB bytes} for n in keep and
    the last, their durations in ms, the colour table, the loop count)."""
    im = Image.open(path)
    palette = im.getpalette()
    table = [tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)]
    pictures, durations = {}, []
    for n, frame in enumerate(ImageSequence.Iterator(im), start=1):
        if n in keep or n == im.n_frames:
            pictures[n] = rgb(frame)
        durations.append(frame.info.get("duration"))
    return len(durations), pictures, durations, table, im.info.get("loop")


def check_animation(c, name, keys):
    gif = c.written(name + ".gif", keys)
    png = c.written(name + ".png", keys)
    frames = (1, 258, 625)
    count, pictures, durations, table, loop = gif_frames(gif, frames)
    problems = []
    if count != 626:
        problems.append("%d pictures, want the 625 frames and the report" % count)
    if set(durations[:-1]) != {20}:
        problems.append("frames shown for %s ms, want 20" % sorted(set(durations[:-1])))
    if durations[-1] < 2000:
        problems.append("the report is shown for %s ms only" % durations[-1])
    if table[:16] != PALETTE or len(table) != 16:
        problems.append("the colour table is %r, not the palette" % table)
    if loop != 0:
        problems.append("does not loop for ever (loop %r)" % loop)
    if pictures[count] != rgb(Image.open(png)):
        problems.append("the last picture differs from %s" % os.path.basename(png))
    # Frame N of the animation is the screen where ESC after frame N leaves it.
    for frame in frames:
        at = c.written("%s-%d.png" % (name, frame), keys + ["@%d:Escape" % frame])
        if pictures.get(frame) != rgb(Image.open(at)):
            problems.append("picture %d differs from the screen after frame %d" % (frame, frame))
    c.check("%s: 625 frames and the report, the palette, the last picture the PNG" % name, problems)


def table_frames(path):
    """The frame column of a CSV the render tool wrote."""
    with open(path, newline="") as f:
        return [row[0] for row in list(csv.reader(f))[1:]]


def frame_numbers(first, last):
    return [str(n) for n in range(first, last + 1)]


def check_stopped_run(c):
    keys = DEFAULT_RUN + ["@300:Escape"]
    count, pictures, durations, _, _ = gif_frames(c.written("stopped.gif", keys))
    png = c.written("stopped.png", keys)
    frames = table_frames(c.written("stopped.csv", keys))
    c.check("a run ended by ESC after frame 300: 300 pictures, the last held, 300 rows of figures", [
        count != 300 and "%d pictures" % count,
        durations[-1] < 2000 and "the last is shown for %s ms" % durations[-1],
        pictures[count] != rgb(Image.open(png)) and "the last picture differs from the PNG",
        frames != frame_numbers(1, 300) and "%d rows, frames %s to %s" % (len(frames), frames[:1], frames[-1:]),
    ])


def check_paused_run(c):
    """A pause shows its label; the animation holds that picture between
    the frame it paused at and the next."""
    keys = DEFAULT_RUN + ["@100:S", "x"]
    count, pictures, _, _, _ = gif_frames(c.written("paused.gif", keys), range(99, 104))
    paused = rgb(Image.open(c.written("paused.png", DEFAULT_RUN + ["@100:S"])))
    resumed = rgb(Image.open(c.written("paused-101.png", keys + ["@101:Escape"])))
    frames = table_frames(c.written("paused.csv", keys))
    c.check("a run paused by S at frame 100: the label shown, then the run goes on, a row a frame", [
        count != 627 and "%d pictures, want the 625 frames, the pause and the report" % count,
        pictures.get(101) != paused and "picture 101 is not the paused screen with its label",
        pictures.get(102) != resumed and "picture 102 is not frame 101",
        frames != frame_numbers(1, 625) and "%d rows, not frames 1 to 625 once each" % len(frames),
    ])


# The SHA-256 of each scenario's CSV as its first thirteen columns were
# written before the columns that explain the run came after them (in the
# order of SCENARIOS below): those columns are the same to the last byte.
FIRST_COLUMNS_SHA256 = [
    "a26c9cef112ba8995ef0ab4461e74086c4557a51b41f6059af186c75aa890b79",
    "1fd3494439d7881b46f1aba26290f2aed300f585a663b06f22195bf8a4f2876e",
    "31c98aad9e9ae5be2993ec8f96b5759684ce6fb7deecba4c3861305df6e72b82",
    "374864421e7c71ea205ec34ef1094779f01de09f7f71afc35ba648930b22d246",
    "c3ca1d25e3fa183878a244d6ec0cb1c8ab3ab6f6361e5cce2e24b392923094c1",
    "b875a3e9fc82b770eafefc2554b1626767119c53eb6f278bc25a9601a251a50f",
    "9231f344689d806e1539fa5ec11114e429ba8ea6c944bf1dbb6f78430e0486fc",
    "ba1b55d49ff9598c13aa99f1ccd6d4459afdd84f6eb1d178251ed5b648387e60",
]


def scenario_keys(down, large, heavy):
    """A fast run of the scenario, to its start."""
    keys = []
    for no in (down, large, True, heavy):
        keys += (["n"] if no else []) + ["Return"]
    return keys + ["space"]


def scenario_file(down, large, heavy):
    return "-".join(["down" if down else "up", "large" if large else "small", "20" if heavy else "0"])


def check_table(c):
    with open(c.written("default.csv", DEFAULT_RUN), newline="") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    want = ["frame", "time", "x2", "y2", "x3", "y3", "speed2", "speed3", "d23", "d13", "radial3", "escape3",
            "escape_fraction", "speed3_from_m2", "direction3_from_m2", "kinetic3", "potential3", "energy3"]
    problems = []
    if header != want:
        problems.append("header %r" % header)
    if len(body) != 625:
        problems.append("%d rows" % len(body))
    if body and body[0][0] != "1" or body and body[-1][0] != "625":
        problems.append("rows from frame %s to %s" % (body[0][0], body[-1][0]))
    if any(len(row) != 18 for row in body):
        problems.append("a row without 18 fields")
    if len(body) == 625 and header == want:
        last = dict(zip(header, map(float, body[-1])))
        closest = min(body, key=lambda row: float(row[8]))
        # The report's figures: v3 end and v3 escape; the closest approach.
        if "%.2f %.2f" % (last["speed3"], last["escape3"]) != "44.90 38.59":
            problems.append("the last row has speed3 %r and escape3 %r" % (last["speed3"], last["escape3"]))
        if closest[0] != "258" or "%.3f" % float(closest[8]) != "0.348":
            problems.append("closest approach %s in frame %s" % (closest[8], closest[0]))
    c.check("the default run's CSV: header, 625 rows, the report's figures in the last", problems)

    with open(c.written("all-n.csv", ALL_N_RUN), newline="") as f:
        last = dict(zip(want, map(float, list(csv.reader(f))[-1])))
    c.check("the all-n run's CSV ends with the report's figures", [
        "%.2f %.2f" % (last["speed3"], last["escape3"]) != "27.92 40.69" and "last row %r" % last])

    changed = []
    for ((down, large, heavy), *_), digest in zip(SCENARIOS, FIRST_COLUMNS_SHA256):
        name = scenario_file(down, large, heavy)
        with open(c.written(name + ".csv", scenario_keys(down, large, heavy)), newline="") as f:
            text = "".join(",".join(line.split(",")[:13]) + "\n" for line in f.read().splitlines())
        if hashlib.sha256(text.encode()).hexdigest() != digest:
            changed.append(name)
    c.check("the first thirteen columns of the eight scenarios' CSVs, byte for byte as before", [
        changed and "changed in %s" % ", ".join(changed)])


# The eight scenarios (speed down, large scale, m3 of mass 20): where m2 and
# m3 pass closest, and the report's v3 end and v3 escape.
SCENARIOS = [
    ((False, False, False), 258, "0.35", "44.90", "38.59"),
    ((False, False, True), 258, "0.34", "44.76", "38.61"),
    ((False, True, False), 259, "0.08", "60.41", "37.75"),
    ((False, True, True), 259, "0.06", "58.28", "37.98"),
    ((True, False, False), 263, "0.45", "34.65", "39.68"),
    ((True, False, True), 263, "0.44", "34.55", "39.69"),
    ((True, True, False), 261, "0.17", "28.49", "40.64"),
    ((True, True, True), 261, "0.16", "27.92", "40.69"),
]


def csv_columns(path):
    """The CSV's columns by name, as numbers, frame 1 first."""
    with open(path, newline="") as f:
        rows = list(csv.DictReader(f))
    return {name: [float(row[name]) for row in rows] for name in rows[0]}


# m2's reach: orbit radius x (m2 / m1)^(2/5); frames of 0.002 time units.
REACH = 100 * (100 / 100000) ** 0.4
FRAME_TIME = 0.002


def encounter_from_positions(columns):
    """The encounter worked out here from the CSV's positions alone: m3
    relative to m2 as it comes within m2's reach (in the last frame before)
    and leaves it (in the first after), its velocity by central differences
    over the frames either side; and v3 end against the same start without
    m2, where m3 climbs from m1 on the parabola of exactly the escape speed,
    r(t) = (r0^(3/2) + (3/2) sqrt(2 m1) t)^(2/3)."""
    x2, y2, x3, y3 = (columns[n] for n in ("x2", "y2", "x3", "y3"))
    rx = [a - b for a, b in zip(x3, x2)]
    ry = [a - b for a, b in zip(y3, y2)]
    near = [math.hypot(x, y) < REACH for x, y in zip(rx, ry)]
    first = near.index(True)
    out = near.index(False, first)

    def seen(i):
        vx = (rx[i + 1] - rx[i - 1]) / (2 * FRAME_TIME)
        vy = (ry[i + 1] - ry[i - 1]) / (2 * FRAME_TIME)
        return math.hypot(vx, vy), math.degrees(math.atan2(vy, vx))

    (speed_in, angle_in), (speed_out, angle_out) = seen(first - 1), seen(out)
    alone_r = (75 ** 1.5 + 1.5 * math.sqrt(2 * 100000) * 625 * FRAME_TIME) ** (2 / 3)
    alone = math.sqrt(2 * 100000 / alone_r)
    return {"in": first, "out": out + 1, "seen_in": speed_in, "seen_out": speed_out,
            "turn": math.remainder(angle_out - angle_in, 360), "alone": alone, "end": columns["speed3"][-1],
            "gain": columns["speed3"][-1] - alone}


SEEN = re.compile(r"Seen from m2, m3 came in at ([0-9.]+) and goes out at ([0-9.]+), about the same speed; "
                  r"only its direction turned, by ([0-9]+) degrees\.$")
WITHOUT = re.compile(r"Without m2, m3 would end at ([0-9.]+), just the escape speed; "
                     r"(m2 gave it enough to leave at|m2 took so much from it that it leaves at) ([0-9.]+)\.$")


def near(said, figure, decimals=2):
    """Whether a figure said to some decimals is this one (worked out here
    to some 1e-3), rounded."""
    return abs(float(said) - figure) <= 0.5 * 10 ** -decimals + 2e-3


def text_lines(path):
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    return text, text.split("\n")[:-1] if text.endswith("\n") else None


def check_words(c):
    table = []
    for (down, large, heavy), frame, distance, end, escape in SCENARIOS:
        keys = scenario_keys(down, large, heavy)
        name = scenario_file(down, large, heavy)
        text, lines = text_lines(c.written(name + ".txt", keys))
        closest = [l for l in lines or [] if l.startswith("m2 and m3 passed closest")]
        verdict = [l for l in lines or [] if l.startswith("m3 leaves at ")]
        want_verdict = "m3 leaves at %s, %s than the escape speed there, %s: %s" % (
            end, "slower" if down else "faster", escape, "it falls back to m1." if down else "it escapes.")
        c.check("%s.txt: the closest approach in frame %d, %s apart, and %s" %
                (name, frame, distance, "falls back" if down else "escapes"), [
            lines is None and "does not end in a newline: %r" % text[-40:],
            "\r" in text and "a carriage return in it",
            closest != ["m2 and m3 passed closest in frame %d, %s apart." % (frame, distance)] and
            "closest approach %r" % closest,
            verdict != [want_verdict] and "verdict %r" % verdict,
        ])

        # The encounter seen from m2 and the run without m2, said once each,
        # as worked out here from the CSV's positions.
        e = encounter_from_positions(csv_columns(c.written(name + ".csv", keys)))
        table.append((name, e))
        seen = [SEEN.match(l) for l in lines or [] if l.startswith("Seen from m2")]
        without = [WITHOUT.match(l) for l in lines or [] if l.startswith("Without m2")]
        at = {start: next((i for i, l in enumerate(lines or []) if l.startswith(start)), -1)
              for start in ("m2 and m3 passed closest", "Seen from m2", "m3 leaves at ", "Without m2")}
        s = seen[0] if len(seen) == 1 else None
        w = without[0] if len(without) == 1 else None
        c.check("%s.txt: seen from m2, in %.2f and out %.2f, turned %.1f degrees; without m2 %.2f, %+.2f with it" % (
            name, e["seen_in"], e["seen_out"], e["turn"], e["alone"], e["gain"]), [
            not s and "the sentence seen from m2 is %r" % seen,
            s and not near(s.group(1), e["seen_in"]) and "came in at %s" % s.group(1),
            s and not near(s.group(2), e["seen_out"]) and "goes out at %s" % s.group(2),
            s and int(s.group(3)) != round(abs(e["turn"])) and "turned by %s degrees" % s.group(3),
            not w and "the sentence without m2 is %r" % without,
            w and not near(w.group(1), e["alone"]) and "would end at %s" % w.group(1),
            w and w.group(2).startswith("m2 gave") != (e["gain"] > 0) and "%r for a gain of %.2f" % (
                w.group(2), e["gain"]),
            w and w.group(3) != "%.2f" % e["end"] and "leaves at %s" % w.group(3),
            not at["m2 and m3 passed closest"] < at["Seen from m2"] < at["m3 leaves at "] < at["Without m2"]
            and "said in the order %r" % at,
        ])
    print("        seen from m2 (frames in and out, speeds in and out, turn; v3 end without m2, the gain):")
    for name, e in table:
        print("        %-14s %d %d  %.2f %.2f %+7.2f  %.2f %+.2f" % (
            name, e["in"], e["out"], e["seen_in"], e["seen_out"], e["turn"], e["alone"], e["gain"]))

    # Only the last run's cycle, from its first question to the end wait.
    _, lines = text_lines(c.written("two.txt", DEFAULT_RUN + ["@184:s", "s", "x", "a"] + ALL_N_RUN))
    lines = lines or []
    c.check("two runs, the first paused: the second's words alone, from its first question", [
        (lines[:2] != ["Select between speed up or speed down. Sling shot speed up? Y or N.",
                       "Answer: n. Taken as the other choice: speed down."]) and "begins %r" % lines[:2],
        any(l.startswith(("Paused", "Step", "Running")) for l in lines) and "the first run's pause is in it",
        len([l for l in lines if l.endswith("Y or N.")]) != 4 and "not four questions",
        not any(l.endswith("it falls back to m1.") for l in lines) and "no verdict 'falls back'",
    ])

    # A pause and its step told with their frames; ESC after frame 300
    # leaves the run after its closest approach.
    _, lines = text_lines(c.written("paused.txt", DEFAULT_RUN + ["@184:s", "s", "x", "@300:Escape"]))
    lines = lines or []
    c.check("a run paused at frame 184, stepped, resumed and ended by ESC after frame 300: told in order", [
        [l for l in lines if l.startswith(("Paused", "Step", "Running"))] != [
            "Paused at frame 184: Single Step Mode. S steps one frame, any other key runs on.",
            "Step to frame 185.", "Running again from frame 185."] and "pause %r" % lines,
        lines[-1:] != ["m2 and m3 passed closest in frame 258, 0.35 apart."] and "ends %r" % lines[-1:],
    ])


def svg_tag(element):
    return element.tag.rsplit("}", 1)[-1]


def svg_points(element):
    return [tuple(map(float, p.split(","))) for p in element.get("points").split()]


def check_drawings(c):
    """The drawings of a run read back as XML: what they draw is the CSV's
    run, through the scales their own circle and axes give; their words
    hold the figures."""
    columns = csv_columns(c.path("default.csv"))
    e = encounter_from_positions(columns)
    for drawing in ("seen-from-m2", "energy"):
        problems = []
        try:
            root = ElementTree.parse(c.written("default-%s.svg" % drawing, DEFAULT_RUN, ["--" + drawing])).getroot()
        except (RuntimeError, ElementTree.ParseError) as error:
            c.check("the default run's drawing %s" % drawing, [str(error)])
            continue
        elements = list(root.iter())
        title = [x.text for x in elements if svg_tag(x) == "title"]
        desc = " ".join(x.text for x in elements if svg_tag(x) == "desc")
        lines = [x for x in elements if svg_tag(x) == "polyline"]
        if svg_tag(root) != "svg" or not title or not desc:
            problems.append("not an SVG with a title and a description")
        if drawing == "seen-from-m2":
            # m2 at the centre of its reach's circle; m3's path from the
            # frame it comes in to the one it goes out, as m2 sees it.
            reach = next(x for x in elements if svg_tag(x) == "circle" and x.get("fill") == "none")
            cx, cy, scale = float(reach.get("cx")), float(reach.get("cy")), float(reach.get("r")) / REACH
            path = svg_points(lines[0])
            want = [(cx + (columns["x3"][f - 1] - columns["x2"][f - 1]) * scale,
                     cy - (columns["y3"][f - 1] - columns["y2"][f - 1]) * scale) for f in range(e["in"], e["out"] + 1)]
            if len(path) != len(want) or max(max(abs(a - b) for a, b in zip(p, q)) for p, q in zip(path, want)) > 0.01:
                problems.append("the path is not m3's relative to m2 from frame %d to %d" % (e["in"], e["out"]))
            for words in ("In, frame %d," % e["in"], "seen from m2 %.2f" % e["seen_in"],
                          "Out, frame %d," % e["out"], "seen from m2 %.2f" % e["seen_out"],
                          "turned by %.2f\u00b0, clockwise" % abs(e["turn"]),
                          "Without m2, m3 would end at %.2f; with m2 it ends at %.2f, %.2f more." % (
                              e["alone"], e["end"], e["gain"])):
                if words not in desc:
                    problems.append("the description has no %r: %r" % (words, desc))
        else:
            # The axes' own labels give the scales: frames along, energy up.
            ticks = [(float(x.text), float(x.get("x")), float(x.get("y"))) for x in elements
                     if svg_tag(x) == "text" and re.fullmatch(r"-?[0-9]+", x.text or "")]
            across = sorted((v, x) for v, x, y in ticks if x > 100 and y > 530)
            up = sorted((v, y - 4) for v, x, y in ticks if x < 110)
            (f0, x0), (f1, x1) = across[0], across[-1]
            (v0, y0), (v1, y1) = up[0], up[-1]
            by_id = {x.get("id"): svg_points(x) for x in lines}

            def energy(points):
                return [(f0 + (x - x0) * (f1 - f0) / (x1 - x0), v0 + (y - y0) * (v1 - v0) / (y1 - y0))
                        for x, y in points]
            per_pixel = (v1 - v0) / (y0 - y1)
            total = energy(by_id.get("total", []))
            if len(total) != 626 or any(abs(f - n) > 0.05 for n, (f, _) in enumerate(total)):
                problems.append("the total is not a point a frame from the start to frame 625")
            elif max(abs(v - w) for (_, v), w in zip(total[1:], columns["energy3"])) > per_pixel * 0.02:
                problems.append("the total is not the CSV's energy3")
            kinetic = energy(by_id.get("kinetic", []))
            if len(kinetic) != 626 or max(abs(v - w) for (_, v), w in zip(kinetic[1:], columns["kinetic3"])) > \
                    per_pixel * 0.02:
                problems.append("the kinetic energy is not the CSV's kinetic3")
            alone = energy(by_id.get("total-without-m2", []))
            if len(alone) != 626 or max(abs(v) for _, v in alone) > 0.1:
                problems.append("the total without m2 does not stay at 0, where m3 just escapes")
            for words in ("total %.2f" % columns["energy3"][-1], "from frame %d to %d" % (e["in"] + 1, e["out"] - 1)):
                if words not in desc:
                    problems.append("the description has no %r: %r" % (words, desc))
        c.check("the default run's drawing %s: the CSV's run, its figures in words" % drawing, problems)

    # A run ended while m3 is within m2's reach, every answer n, and runs
    # started beyond the answers: without m2, and with m2 passing far off.
    for what, keys, start, words in (
            ("ended by ESC in frame 250", DEFAULT_RUN + ["@250:Escape"], [], "still within m2's reach"),
            ("every answer n", ALL_N_RUN, [], "counter-clockwise"),
            ("with m2's mass 0", DEFAULT_RUN, ["--m2-mass", "0"], "m3 never came within m2's reach, 0.00."),
            ("with m2 starting at 120 degrees", DEFAULT_RUN, ["--m2-angle", "120"], "never came within")):
        problems = []
        for drawing in ("seen-from-m2", "energy"):
            try:
                root = ElementTree.parse(c.written("other-%s.svg" % drawing, keys, ["--" + drawing] + start)).getroot()
                desc = " ".join(x.text for x in root.iter() if svg_tag(x) == "desc")
                if drawing == "seen-from-m2" and words not in desc:
                    problems.append("the description has no %r: %r" % (words, desc))
                if drawing == "energy" and start[:1] == ["--m2-mass"] and "without m2" in desc:
                    problems.append("a run without m2 set against itself: %r" % desc)
            except (RuntimeError, ElementTree.ParseError) as error:
                problems.append(str(error))
        c.check("the drawings of a run %s" % what, problems)


def check_sound(c):
    """The default run's sound, frame by frame a clock tick long: its pitch
    follows m3's speed in the CSV; the two notes at the end rise when m3
    escapes and fall when it falls back."""
    samples, rate = sound_track.read_wav(c.written("default.wav", DEFAULT_RUN))
    with open(c.path("default.csv"), newline="") as f:
        speed3 = [float(row["speed3"]) for row in csv.DictReader(f)]
    track = sound_track.pitch_track(samples, 625, slow=True)
    r = sound_track.correlation(speed3, track)
    rank_r = sound_track.correlation(sound_track.ranks(speed3), sound_track.ranks(track))
    worst = max(range(625), key=lambda i: abs(track[i] - 8 * speed3[i]))
    notes = sound_track.end_notes(samples)
    c.check("the default run's WAV: each frame's pitch follows m3's speed, two rising notes at the end", [
        rate != 24000 and "rate %d" % rate,
        r < 0.999 and "correlation %.5f with speed3" % r,
        rank_r < 0.999 and "rank correlation %.5f: the pitch does not rise and fall with speed3" % rank_r,
        abs(track[worst] - 8 * speed3[worst]) > 2 and "frame %d: %.1f Hz for speed %.2f" % (
            worst + 1, track[worst], speed3[worst]),
        (len(notes) != 2 or not notes[1] > notes[0] * 1.4) and "end notes %r, not a fifth up" % notes,
    ])
    print("        pitch track (frame, speed3, Hz): " + ", ".join(
        "%d %.2f %.1f" % (f, speed3[f - 1], track[f - 1]) for f in (1, 100, 200, 258, 300, 400, 500, 625)))

    samples, _ = sound_track.read_wav(c.written("speed-down.wav", SPEED_DOWN_RUN))
    notes = sound_track.end_notes(samples)
    c.check("the speed-down run's WAV ends on two falling notes", [
        (len(notes) != 2 or not notes[1] < notes[0] / 1.4) and "end notes %r, not a fifth down" % notes])

    # A pause leaves out the wait: three S after frame 100 are a fade of
    # the tone, then frames 101 and 102 as bursts of 1/20 s, each rising from
    # silence and falling back to it; frame 103 goes on with the next tick.
    default, _ = sound_track.read_wav(c.path("default.wav"))
    paused, _ = sound_track.read_wav(c.written("paused.wav", DEFAULT_RUN + ["@100:s", "s", "s", "x"]))
    ticks = [a for a, _ in sound_track.frame_bounds(625, slow=True)] + [sound_track.frame_bounds(625, True)[-1][1]]
    fade, burst = 120, 1200
    start = ticks[100] + fade
    bursts = [paused[start + i * burst:start + (i + 1) * burst] for i in range(2)]
    def peak(part):
        return max(map(abs, part)) if part else 0
    c.check("a paused run's WAV: the pause fades out, each step is a short burst, the wait is left out", [
        len(paused) != len(default) - ticks[625] + ticks[623] + fade + 2 * burst and "%d samples" % len(paused),
        paused[:ticks[100]] != default[:ticks[100]] and "the frames before the pause differ",
        peak(paused[start - 5:start]) > 300 and "the tone does not fade out at the pause",
    ] + [(peak(b[:5]) > 300 or peak(b[-5:]) > 300 or peak(b[100:-100]) < 5000) and
         "burst %d does not rise and fall (peaks %d, %d, %d)" % (i + 1, peak(b[:5]), peak(b[100:-100]), peak(b[-5:]))
         for i, b in enumerate(bursts)])


def check_refusals(c):
    folder_before = sorted(os.listdir(c.folder))
    os.mkdir(c.path("a folder.gif"))
    cases = [
        ("an unknown extension", [c.path("run.jpg")] + DEFAULT_RUN, 2, ".png, .gif, .csv, .txt, .wav or .svg"),
        ("no extension", [c.path("run")] + DEFAULT_RUN, 2, ".png, .gif, .csv, .txt, .wav or .svg"),
        ("a folder that is not there", [c.path("missing/run.gif")] + DEFAULT_RUN, 1, "No such file or directory"),
        ("a folder in the file's place", [c.path("a folder.gif")] + DEFAULT_RUN, 1, "Is a directory"),
        ("a CSV of keys that start no run", [c.path("none.csv"), "Return", "Escape"], 2, "no run"),
        ("a GIF of keys that start no run", [c.path("none.gif"), "Escape"], 2, "no run"),
        ("words of keys that start no run", [c.path("none.txt"), "Return", "Return", "Escape"], 2, "no run"),
        ("--cursor for words", ["--cursor", c.path("run.txt")] + DEFAULT_RUN, 2, "a .txt has none"),
        ("a WAV of keys that start no run", [c.path("none.wav"), "Return", "Escape"], 2, "no run"),
        ("a WAV with the cursor", ["--cursor", c.path("run.wav")] + DEFAULT_RUN, 2, "a .wav has none"),
        ("a key that is not one", [c.path("run.gif"), "Return", "F13"], 2, "'F13'"),
        ("a drawing not named", [c.path("run.svg")] + DEFAULT_RUN, 2, "--seen-from-m2 or --energy"),
        ("both drawings named", ["--energy", "--seen-from-m2", c.path("run.svg")] + DEFAULT_RUN, 2, "give one"),
        ("a drawing into a CSV", ["--energy", c.path("run.csv")] + DEFAULT_RUN, 2, "draws into a .svg"),
        ("a drawing with the cursor", ["--cursor", "--seen-from-m2", c.path("run.svg")] + DEFAULT_RUN, 2,
         "a .svg has none"),
        ("a drawing of keys that start no run", ["--energy", c.path("none.svg"), "Return", "Escape"], 2, "no run"),
    ]
    for what, args, status, text in cases:
        r = c.run(*args)
        c.check(what, [
            r.returncode != status and "exit status %d, want %d" % (r.returncode, status),
            text not in r.stderr.splitlines()[0] if r.stderr else "nothing on stderr",
            r.stdout and "stdout %r" % r.stdout,
        ])
    left = sorted(set(os.listdir(c.folder)) - set(folder_before) - {"a folder.gif"})
    c.check("nothing written or left behind by the refusals", [
        left and "left %r" % left, os.listdir(c.path("a folder.gif")) and "wrote into the folder"])


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def last_figures(path):
    """speed3 and escape3 of a per-frame CSV's last row, as written."""
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    last = dict(zip(rows[0], rows[-1]))
    return last["speed3"], last["escape3"]


def check_explored(c):
    """Start values on the command line: equal to the answers' own, the same
    bytes; others, their own run; refused ones, nothing written."""
    for out in ("plain.png", "plain.csv", "plain.wav"):
        plain = read_bytes(c.written(out, DEFAULT_RUN))
        given = c.run("--m2-angle", "99.2", "--launch-speed=1", "--m2-mass", "100", "--m3-mass=0",
                      c.path("given-" + out), *DEFAULT_RUN)
        c.check("the default run with its own values given: the same %s, byte for byte" % out[-3:], [
            given.returncode and "exit status %d: %s" % (given.returncode, given.stderr.strip()),
            not given.returncode and read_bytes(c.path("given-" + out)) != plain and "the bytes differ"])
    r = c.run("--m2-angle=98.6", "--launch-speed", "1.02", c.path("explored.txt"), *DEFAULT_RUN)
    said = (text_lines(c.path("explored.txt"))[1] or []) if r.returncode == 0 else []
    c.check("--m2-angle 98.6 --launch-speed 1.02: the words say the values explored", [
        r.returncode and "exit status %d: %s" % (r.returncode, r.stderr.strip()),
        "The run starts: speed up, small scale, slow update, m3's mass 0; explored beyond the answers: m2's start "
        "angle 98.60 degrees, m3's launch speed 1.02 times the escape speed. m3 leaves m1 at 1.02 times the escape "
        "speed, 52.67." not in said and "the start said %r" % [w for w in said if w.startswith("The run")]])
    folder_before = sorted(os.listdir(c.folder))
    cases = [
        ("--m2-angle as text", ["--m2-angle", "abc"], "m2-angle must be a number from 0 to 360"),
        ("--m2-angle= empty", ["--m2-angle="], "not empty"),
        ("--m2-angle with nothing after it", ["--m2-angle"], "'--m2-angle' needs a value"),
        ("--launch-speed=nan", ["--launch-speed=nan"], "launch-speed must be a number from 0 to 3"),
        ("--m2-mass inf", ["--m2-mass", "inf"], "m2-mass must be a number from 0 to 1000"),
        ("--m3-mass out of range", ["--m3-mass=1000.001"], "not '1000.001'"),
    ]
    for what, args, text in cases:
        # With nothing after it, the option takes no OUT for its value.
        r = c.run(*args) if args == ["--m2-angle"] else c.run(*args, c.path("refused.png"), *DEFAULT_RUN)
        c.check(what + ": refused, exit status 2", [
            r.returncode != 2 and "exit status %d" % r.returncode,
            (not r.stderr or text not in r.stderr.splitlines()[0]) and "stderr %r" % r.stderr])
    left = sorted(set(os.listdir(c.folder)) - set(folder_before))
    c.check("nothing written by the refused start values", [left and "left %r" % left])


def read_sweep(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


def svg_changes(path):
    """The x of each change marked in a sweep's SVG, and the plot's map from
    x to the swept value, read off its numbered ticks."""
    import xml.etree.ElementTree as ET
    ns = "{http://www.w3.org/2000/svg}"
    root = ET.parse(path).getroot()
    dashed = [float(l.get("x1")) for l in root.iter(ns + "line") if l.get("stroke-dasharray")
              and float(l.get("y2")) - float(l.get("y1")) > 100]
    axis = max(float(l.get("y1")) for l in root.iter(ns + "line") if l.get("y1") == l.get("y2"))
    ticks = []
    for t in root.iter(ns + "text"):
        try:
            value = float(t.text)
        except (TypeError, ValueError):
            continue
        if float(t.get("y")) > axis and t.get("text-anchor") == "middle":
            ticks.append((float(t.get("x")), value))
    (x0, v0), (x1, v1) = ticks[0], ticks[-1]
    return dashed, lambda x: v0 + (x - x0) * (v1 - v0) / (x1 - x0)


def check_sweep(c):
    """A sweep's rows are the single runs of its values; its plot marks the
    changes of verdict where the rows change."""
    sweep = ["--sweep", "m2-angle=99.40:99.56:0.02"]
    header, rows = read_sweep(c.written("sweep.csv", [], sweep))
    problems = [header != ["m2-angle", "v3 str", "v3 end", "v3 escape", "closest frame", "closest distance", "m3"]
                and "header %r" % header, len(rows) != 9 and "%d rows" % len(rows)]
    for row in rows:
        single = c.run("--m2-angle", row[0], c.path("single.csv"), *DEFAULT_RUN)
        if single.returncode:
            problems.append("--m2-angle %s: exit status %d" % (row[0], single.returncode))
            continue
        end, escape = last_figures(c.path("single.csv"))
        if (float(end), float(escape)) != (float(row[2]), float(row[3])):
            problems.append("%s: the sweep has %s, %s, the run %s, %s" % (row[0], row[2], row[3], end, escape))
        if row[6] != ("escapes" if float(end) >= float(escape) else "falls back"):
            problems.append("%s: verdict %r" % (row[0], row[6]))
        with open(c.path("single.csv"), newline="") as f:
            frames = list(csv.DictReader(f))
        closest = min(frames, key=lambda f: float(f["d23"]))
        if (closest["frame"], float(closest["d23"])) != (row[4], float(row[5])):
            problems.append("%s: closest in frame %s at %s, the sweep says %s at %s" %
                            (row[0], closest["frame"], closest["d23"], row[4], row[5]))
    c.check("a sweep of m2's angle: each row the single run of its value, to the last digit", problems)

    # The answers of the keys, the other values given.
    header, rows = read_sweep(c.written("base.csv", ["n", "Return", "n", "Return", "Return", "Return"],
                                        ["--sweep=launch-speed=0.98:1.02:0.02", "--m2-mass", "250"]))
    single = c.run("--launch-speed", "1.02", "--m2-mass=250", c.path("base-single.csv"),
                   "n", "Return", "n", "Return", "Return", "Return", "space")
    c.check("a sweep from the keys' answers and the other values given", [
        single.returncode and "exit status %d" % single.returncode,
        not single.returncode and (float(rows[-1][2]), float(rows[-1][3])) !=
        tuple(map(float, last_figures(c.path("base-single.csv")))) and "the last row %r" % rows[-1]])

    for text in ("m2-angle=98.6:100.2:0.01", "m2-angle=99.44:99.50:0.0005", "launch-speed=0:3:0.05"):
        names = {kind: c.written("plot." + kind, [], ["--sweep", text]) for kind in ("csv", "svg", "png")}
        _, rows = read_sweep(names["csv"])
        changes = [k for k in range(1, len(rows)) if rows[k][6] != rows[k - 1][6]]
        dashed, value_at = svg_changes(names["svg"])
        problems = [len(dashed) != len(changes) and "%d changes marked, %d in the table" % (len(dashed), len(changes))]
        for x, k in zip(dashed, changes):
            if not float(rows[k - 1][0]) < value_at(x) < float(rows[k][0]):
                problems.append("a change marked at %.5f, not between %s and %s" % (value_at(x), rows[k - 1][0],
                                                                                    rows[k][0]))
        image = Image.open(names["png"]).convert("RGB")
        if image.size != (800, 500):
            problems.append("the PNG is %r" % (image.size,))
        else:
            # The changes' grey in a row near the bottom of the plot's area.
            axis_y = 440
            grey = (0x4d, 0x4d, 0x4d)
            columns = sorted({x for x in range(800) for y in range(axis_y - 12, axis_y - 2)
                              if image.getpixel((x, y)) == grey})
            want = sorted({int(x) for x in dashed})
            if columns != want:
                problems.append("the PNG marks columns %r, the SVG %r" % (columns, want))
        c.check("the plot of %s: its marks where the table's verdict changes, in the SVG and the PNG (%d)" %
                (text, len(changes)), problems)

    folder_before = sorted(os.listdir(c.folder))
    cases = [
        ("no range", ["--sweep"], "'--sweep' needs NAME=FROM:TO:STEP"),
        ("a name that is none", ["--sweep", "mass=0:1:1", c.path("x.csv")], "cannot sweep 'mass'"),
        ("FROM out of range", ["--sweep", "m2-angle=-1:1:1", c.path("x.csv")], "the sweep's FROM: m2-angle must be"),
        ("a step of 0", ["--sweep=m2-mass=0:1:0", c.path("x.csv")], "STEP must be a number above 0"),
        ("too many runs", ["--sweep=m2-angle=0:360:0.001", c.path("x.csv")], "would make 360001 runs"),
        ("a .gif", ["--sweep", "m2-mass=0:1:1", c.path("x.gif")], "a sweep's OUT must end in .csv, .svg or .png"),
        ("--cursor", ["--cursor", "--sweep", "m2-mass=0:1:1", c.path("x.png")], "a sweep's plot has none"),
        ("--match", ["--match", "--sweep", "m2-mass=0:1:1", c.path("x.png")], "a sweep has none"),
        ("keys that answer no questions", ["--sweep", "m2-mass=0:1:1", c.path("x.csv"), "n"],
         "the keys answer no dialog's four questions"),
        ("a bad start value", ["--sweep", "m2-mass=0:1:1", "--m3-mass", "x", c.path("x.csv")], "m3-mass must be"),
        ("an .svg of a run that names no drawing", [c.path("x.svg")] + DEFAULT_RUN, "--seen-from-m2 or --energy"),
        ("a drawing of a run", ["--sweep", "m2-mass=0:1:1", "--energy", c.path("x.svg")],
         "--sweep draws its own plot"),
    ]
    for what, args, text in cases:
        r = c.run(*args)
        c.check("a sweep with %s: refused, exit status 2" % what, [
            r.returncode != 2 and "exit status %d" % r.returncode,
            (not r.stderr or text not in r.stderr.splitlines()[0]) and "stderr %r" % r.stderr])
    left = sorted(set(os.listdir(c.folder)) - set(folder_before))
    c.check("nothing written by the refused sweeps", [left and "left %r" % left])


def check_match(c):
    """--match says whether a capture shows the keys' screen, by its exit
    status: the window and page tests take its word for every picture."""
    capture = c.path("capture.png")
    r = c.run("--cursor", capture, "Return", "Return")
    if r.returncode != 0:
        c.check("--match: a capture made", ["exit status %d: %s" % (r.returncode, r.stderr.strip())])
        return
    cases = [
        ("the keys that made it", ["Return", "Return"], 0, ""),
        ("one key more", ["Return", "Return", "n"], 1, "capture.png differs from the screen in"),
        ("another answer", ["n", "Return", "Return"], 1, "capture.png differs from the screen in"),
    ]
    for what, keys, status, text in cases:
        r = c.run("--match", capture, *keys)
        c.check("--match, %s: exit status %d" % (what, status), [
            r.returncode != status and "exit status %d" % r.returncode,
            text not in r.stderr and "stderr %r" % r.stderr,
        ])


def check_keys(c):
    """Keys as the window takes them, and every key given pressed."""
    fast = ["Return", "Return", "n", "Return", "Return", "space"]
    same = [
        ("a non-ASCII key is typed, and BackSpace takes it back whole", ["é", "BackSpace", "n"] + DEFAULT_RUN,
         ["n"] + DEFAULT_RUN),
        # Two bytes typed apart show two cells; BackSpace takes back the
        # second only, so the answer is not a lone n.
        ("BackSpace takes back one cell of bytes typed apart: the answer is what is shown",
         [b"\xc3", b"\x80", "BackSpace", "n"] + DEFAULT_RUN, DEFAULT_RUN),
        ("keys typed during the last frames do not skip the report", fast + ["@624:a", "@624:b", "@624:c", "@624:n"],
         fast),
        ("'--' ends the options", ["--", "--cursor-like.png"] + DEFAULT_RUN, DEFAULT_RUN),
    ]
    for n, (what, keys, like) in enumerate(same):
        if keys[0] == "--":
            r = subprocess.run([c.render, "--", "--cursor-like.png", *keys[2:]], cwd=c.folder,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
            got = c.path("--cursor-like.png")
            problem = r.returncode != 0 and "exit status %d: %s" % (r.returncode, r.stderr.strip())
        else:
            r = c.run(c.path("keys-%d.png" % n), *keys)
            got = c.path("keys-%d.png" % n)
            problem = r.returncode != 0 and "exit status %d: %s" % (r.returncode, r.stderr.strip())
        want = c.written("keys-%d-like.png" % n, like)
        c.check(what, [problem or (rgb(Image.open(got)) != rgb(Image.open(want)) and
                                   "the screen differs from that of %s" % " ".join(like))])

    unused = [
        ("keys after ESC", ["Escape", "a", "b"], "keys never pressed: 'a' 'b'"),
        ("a key for a frame a pause never reaches", fast + ["@1:s", "@2:s"], "a key never pressed: '@2:s'"),
    ]
    for what, keys, text in unused:
        for out in ("unused.gif", "unused.png", "unused.csv", "unused.txt"):
            r = c.run(c.path(out), *keys)
            c.check("%s, into %s: named, exit status 2, nothing written" % (what, out), [
                r.returncode != 2 and "exit status %d" % r.returncode,
                text not in r.stderr and "stderr %r" % r.stderr,
                os.path.exists(c.path(out)) and "%s written" % out,
            ])


def check_devices(c):
    """Through a link to a device that is full: the write fails. The
    device is made in the test's folder, so that a tool that replaced
    what it writes to could only replace that one."""
    full = c.path("full")
    try:
        os.mknod(full, 0o600 | stat.S_IFCHR, os.makedev(1, 7))
    except PermissionError:
        print("skipped a link to a full device: making a device needs root")
        return
    os.symlink("full", c.path("full.png"))
    r = c.run(c.path("full.png"), *DEFAULT_RUN)
    c.check("a link to a full device: status 1, the link and the device kept", [
        r.returncode != 1 and "exit status %d" % r.returncode,
        "No space left on device" not in r.stderr and "stderr %r" % r.stderr,
        not os.path.islink(c.path("full.png")) and "the link was replaced",
        not stat.S_ISCHR(os.lstat(full).st_mode) and "the device was replaced",
    ])


NOBODY = 65534


def as_nobody(args):
    """The command run as the user nobody (when the test runs as root), as
    a user writes a file that is not theirs to replace."""
    return ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", *args]


def check_shared_files(c):
    """Files a shell's > writes or refuses: slingshot-render writes in
    place where it cannot replace, and refuses what the user may not write.
    Each row is run as the user nobody, in a folder of its own."""
    if os.geteuid() != 0:
        print("skipped the rows of files shared with another user: running as another user needs root")
        return
    keys = DEFAULT_RUN
    want = open(c.written("shared-want.csv", keys)).read()
    # Outside the test's own folder, which only root may enter.
    top = tempfile.mkdtemp(prefix="slingshot-shared-")
    os.chmod(top, 0o755)
    try:
        shared_rows(c, top, keys, want)
    finally:
        shutil.rmtree(top)


def shared_rows(c, top, keys, want):

    def folder(name, mode, owner):
        path = os.path.join(top, name)
        os.mkdir(path)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    def file(path, text, mode, owner):
        with open(path, "w") as f:
            f.write(text)
        os.chown(path, owner, owner)
        os.chmod(path, mode)
        return path

    old = "old text\n"
    mine = folder("mine", 0o755, NOBODY)
    closed = folder("closed", 0o755, 0)
    sticky = folder("sticky", 0o1777, 0)
    # (what, the file, exit status, its text after, written in place, stderr)
    rows = [
        ("the user's write-protected file (mode 444): refused, left as it was",
         file(os.path.join(mine, "protected.csv"), old, 0o444, NOBODY), 1, old, True,
         "slingshot-render: %s is write-protected" % os.path.join(mine, "protected.csv")),
        ("the user's file in a folder they cannot write: written in place",
         file(os.path.join(closed, "mine.csv"), old, 0o644, NOBODY), 0, want, True, ""),
        ("another user's writable file in a sticky folder: written in place",
         file(os.path.join(sticky, "theirs.csv"), old, 0o666, 0), 0, want, True, ""),
        ("the user's own file in a folder of theirs: replaced",
         file(os.path.join(mine, "plain.csv"), old, 0o644, NOBODY), 0, want, False, ""),
    ]
    for what, path, status, text, in_place, err in rows:
        before = os.stat(path)
        r = subprocess.run(as_nobody([c.render, path, *keys]), stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=120)
        after = os.stat(path)
        c.check(what, [
            r.returncode != status and "exit status %d, want %d: %s" % (r.returncode, status, r.stderr.strip()),
            r.stderr.strip() != err and "stderr %r, want %r" % (r.stderr.strip(), err),
            open(path).read() != text and "the file holds %r" % open(path).read()[:40],
            in_place and after.st_ino != before.st_ino and "the file was replaced",
            not in_place and after.st_ino == before.st_ino and "the file was written in place",
            (after.st_uid, stat.S_IMODE(after.st_mode)) != (before.st_uid, stat.S_IMODE(before.st_mode))
            and "owner and mode %d %o, were %d %o" % (after.st_uid, stat.S_IMODE(after.st_mode), before.st_uid,
                                                     stat.S_IMODE(before.st_mode)),
            sorted(os.listdir(os.path.dirname(path))) != sorted(
                n for n in os.listdir(os.path.dirname(path)) if not n.endswith(".part")) and "a .part file left",
        ])

    # A file mounted over another: it cannot be renamed over, only written.
    source = file(c.path("bind-source.csv"), old, 0o644, 0)
    mounted = file(c.path("bind-mounted.csv"), "", 0o644, 0)
    script = 'mount --bind "$1" "$2" || exit 99; exec "$3" "$2" "${@:4}"'
    r = subprocess.run(["unshare", "--mount", "bash", "-c", script, "-", source, mounted, c.render, *keys],
                       stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
    if r.returncode == 99:
        print("skipped a bind-mounted file: mount --bind failed here (%s)" % r.stderr.strip())
    else:
        c.check("a bind-mounted file: written in place", [
            r.returncode != 0 and "exit status %d: %s" % (r.returncode, r.stderr.strip()),
            open(source).read() != want and "the mounted file holds %r" % open(source).read()[:40],
        ])


def check_standard_output(c):
    """A link to /dev/stdout where standard output is a pipe: written to
    the pipe; a reader that goes early is a broken pipe, said so."""
    want = open(c.written("stdout-want.csv", DEFAULT_RUN), "rb").read()
    for name in ("stdout.csv", "stdout.gif"):
        os.symlink("/dev/stdout", c.path(name))
    r = subprocess.run([c.render, c.path("stdout.csv"), *DEFAULT_RUN], stdin=subprocess.DEVNULL,
                       capture_output=True, timeout=120)
    c.check("a link to /dev/stdout, standard output a pipe: the figures go down the pipe", [
        r.returncode != 0 and "exit status %d: %s" % (r.returncode, r.stderr.decode().strip()),
        r.stdout != want and "%d bytes came, want %d" % (len(r.stdout), len(want)),
        not os.path.islink(c.path("stdout.csv")) and "the link was replaced",
    ])
    p = subprocess.Popen([c.render, c.path("stdout.gif"), *DEFAULT_RUN], stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    head = p.stdout.read(10)
    p.stdout.close()
    err = p.stderr.read().decode()
    status = p.wait(120)
    want_err = "slingshot-render: %s: broken pipe" % c.path("stdout.gif")
    c.check("a GIF down a pipe whose reader reads 10 bytes and goes: status 1, broken pipe", [
        head != b"GIF89a"[:6] + head[6:] and "the pipe began %r" % head,
        status != 1 and "exit status %d, want 1" % status,
        err.strip() != want_err and "stderr %r, want %r" % (err.strip(), want_err),
    ])


def check_progress(c):
    quiet = c.run(c.path("quiet.gif"), *DEFAULT_RUN)
    c.check("no progress where stderr is not a terminal", [
        quiet.returncode != 0 and "exit status %d" % quiet.returncode, quiet.stderr and "stderr %r" % quiet.stderr])

    # Standard error on a terminal of its own.
    leader, follower = pty.openpty()
    p = subprocess.Popen([c.render, c.path("shown.gif"), *DEFAULT_RUN], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=follower)
    os.close(follower)
    seen = b""
    while True:
        try:
            chunk = os.read(leader, 65536)
        except OSError:
            break
        if not chunk:
            break
        seen += chunk
    os.close(leader)
    status = p.wait(timeout=120)
    text = seen.decode(errors="replace")
    c.check("progress on one line where stderr is a terminal", [
        status != 0 and "exit status %d" % status,
        "frame 625 of 625" not in text and "no 'frame 625 of 625' in %r" % text[-200:],
        "\n" in text and "more than one line: %r" % text[:200],
        not text.endswith("\r") and "the line is not cleared at the end: %r" % text[-80:],
    ])


def check_readme_pictures(c):
    """The README shows what the program draws today."""
    docs = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs")
    gif = c.written("readme.gif", DEFAULT_RUN)
    png = c.written("readme.png", DEFAULT_RUN)
    with open(gif, "rb") as new, open(os.path.join(docs, "slingshot.gif"), "rb") as old:
        same_gif = new.read() == old.read()
    same_png = rgb(Image.open(png)) == rgb(Image.open(os.path.join(docs, "screenshot.png")))
    remake = "out of date, made again by: slingshot-render %s " + " ".join(DEFAULT_RUN)
    c.check("docs/slingshot.gif and docs/screenshot.png show the default run as drawn now", [
        not same_gif and remake % "docs/slingshot.gif",
        not same_png and remake % "docs/screenshot.png",
    ])
    sweep = ["--sweep", "m2-angle=98.6:100.2:0.01"]
    plot = c.written("readme-sweep.png", [], sweep)
    c.check("docs/sweep-m2-angle.png shows the sweep as drawn now", [
        rgb(Image.open(plot)) != rgb(Image.open(os.path.join(docs, "sweep-m2-angle.png"))) and
        "out of date, made again by: slingshot-render %s docs/sweep-m2-angle.png" % " ".join(sweep)])


def main():
    render = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="slingshot-render-") as folder:
        c = Checks(render, folder)
        for name, keys in (("default", DEFAULT_RUN), ("all-n", ALL_N_RUN)):
            try:
                check_animation(c, name, keys)
            except RuntimeError as e:
                c.check(name + " animation", [str(e)])
        check_stopped_run(c)
        check_paused_run(c)
        check_table(c)
        check_words(c)
        check_drawings(c)
        check_sound(c)
        check_refusals(c)
        check_explored(c)
        check_sweep(c)
        check_match(c)
        check_keys(c)
        check_devices(c)
        check_shared_files(c)
        check_standard_output(c)
        check_progress(c)
        check_readme_pictures(c)
    print("%d passed, %d failed" % (c.passed, c.failed))
    return 1 if c.failed else 0


if __name__ == "__main__":
    sys.exit(main())
