#!/usr/bin/python3
"""Draws the program's icon at the sizes desktops look for, and as SVG:
m1 (brown) at the foot of m2's orbit (grey), m2 (white) on it, and the track
of m3 (yellow) bent where it passes m2, in the program's own colours.

usage: tools/make_icons.py OUT-FOLDER     (needs Debian's python3-pil)

Writes OUT-FOLDER/slingshot.svg and OUT-FOLDER/NxN/slingshot.png; the
results are kept in data/icons, so building needs none of this."""

import os
import sys

from PIL import Image, ImageDraw

SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)
GREY, BROWN, WHITE, YELLOW, BLACK = "#aaaaaa", "#aa5500", "#ffffff", "#ffff55", "#000000"

# The drawing on a 128-unit square.
CORNER = 18
ORBIT = (64, 92, 52)  # centre x, centre y, radius: the upper half is drawn
ORBIT_WIDTH = 5
M1 = (64, 100, 14)
M2 = (88, 49, 9)
# m3's track: straight up from m1, then bent over towards m2's side.
TRACK = [(64, 86), (64, 64), (66, 46), (78, 30), (108, 10)]
TRACK_WIDTH = 6


def bezier_points(p, steps=128):
    """The track as a smooth curve through its control points (a cubic
    after the straight start)."""
    (x0, y0), (x1, y1), (x2, y2), (x3, y3), (x4, y4) = p
    points = [(x0, y0)]
    for i in range(steps + 1):
        t = i / steps
        u = 1 - t
        points.append((u ** 3 * x1 + 3 * u * u * t * x2 + 3 * u * t * t * x3 + t ** 3 * x4,
                       u ** 3 * y1 + 3 * u * u * t * y2 + 3 * u * t * t * y3 + t ** 3 * y4))
    return points


def draw_png(size):
    # Drawn 8 times as large and scaled down, for smooth edges at any size.
    big = size * 8
    k = big / 128
    im = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    d.rounded_rectangle([0, 0, big - 1, big - 1], radius=CORNER * k, fill=BLACK)
    cx, cy, r = ORBIT
    # Lines never thinner than about a pixel and a half of the icon.
    w = max(ORBIT_WIDTH * k, 1.25 * 8)
    d.arc([(cx - r) * k, (cy - r) * k, (cx + r) * k, (cy + r) * k], 180, 360, fill=GREY, width=round(w))
    d.line([((cx - r) * k, cy * k), ((cx + r) * k, cy * k)], fill=GREY, width=round(w))
    # The track as discs laid close along the curve: a wide line with round
    # ends and no seams at its bends.
    half = max(TRACK_WIDTH * k, 1.75 * 8) / 2
    points = [(x * k, y * k) for x, y in bezier_points(TRACK)]
    for (xa, ya), (xb, yb) in zip(points, points[1:]):
        n = max(1, int(((xb - xa) ** 2 + (yb - ya) ** 2) ** 0.5))
        for i in range(n):
            x, y = xa + (xb - xa) * i / n, ya + (yb - ya) * i / n
            d.ellipse([x - half, y - half, x + half, y + half], fill=YELLOW)
    for x, y, r in (M1, M2):
        d.ellipse([(x - r) * k, (y - r) * k, (x + r) * k, (y + r) * k], fill=BROWN if (x, y, r) == M1 else WHITE)
    return im.resize((size, size), Image.LANCZOS)


def svg():
    cx, cy, r = ORBIT
    (x0, y0), (x1, y1), (x2, y2), (x3, y3), (x4, y4) = TRACK
    return f"""<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="128" height="128" viewBox="0 0 128 128">
  <title>Sling shot</title>
  <rect width="128" height="128" rx="{CORNER}" fill="{BLACK}"/>
  <path d="M {cx - r} {cy} A {r} {r} 0 0 1 {cx + r} {cy} Z" fill="none" stroke="{GREY}" stroke-width="{ORBIT_WIDTH}"/>
  <path d="M {x0} {y0} L {x1} {y1} C {x2} {y2} {x3} {y3} {x4} {y4}" fill="none" stroke="{YELLOW}"
        stroke-width="{TRACK_WIDTH}" stroke-linecap="round" stroke-linejoin="round"/>
  <circle cx="{M1[0]}" cy="{M1[1]}" r="{M1[2]}" fill="{BROWN}"/>
  <circle cx="{M2[0]}" cy="{M2[1]}" r="{M2[2]}" fill="{WHITE}"/>
</svg>
"""


def main():
    out = sys.argv[1]
    for size in SIZES:
        folder = os.path.join(out, "%dx%d" % (size, size))
        os.makedirs(folder, exist_ok=True)
        # No time stamp or other chunk that changes from run to run.
        draw_png(size).save(os.path.join(folder, "slingshot.png"), optimize=True)
    with open(os.path.join(out, "slingshot.svg"), "w") as f:
        f.write(svg())


if __name__ == "__main__":
    main()
