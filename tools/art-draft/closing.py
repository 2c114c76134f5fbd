"""The closing picture: a striped sun setting into the sea, its broken
reflection, a palm on a small island in front.

One light: the sun, low on the right. The palm stands against it: fronds
in silhouette, the trunk lit along its right side. The sky is a ramp of
level bands, blue to red, a row of shade between two colours.

Coordinates are half-block pixels from the picture's top left (column 4,
row 2): x in cells, y in half rows, 34 x 32.
"""
import math

from cells import (BLACK, BLUE, MAGENTA, RED, BROWN, LRED, YELLOW, WHITE, LGREY, DGREY)
from raster import c, light, dark, clamp

WIDTH, HEIGHT = 34, 16
COLOURS = [BLACK, BLUE, MAGENTA, RED, BROWN, LRED, YELLOW, WHITE, LGREY, DGREY]

HORIZON = 20.0

# The sky by row of cells, top to bottom: a level ramp, each shade a whole
# row between the colours it joins.
SKY_ROWS = [c(BLUE), c(BLUE), light(MAGENTA, BLUE), light(BLUE, MAGENTA), c(MAGENTA),
            light(RED, MAGENTA), light(MAGENTA, RED), c(RED), c(RED), c(RED)]
# The sea by row of cells: the sky's light near the horizon, dark in front.
# The plain colour each row of sky mostly shows.
SKY_BEHIND = [BLUE, BLUE, BLUE, MAGENTA, MAGENTA, MAGENTA, RED, RED, RED, RED]
SEA_ROWS = [c(MAGENTA), light(BLUE, MAGENTA), light(MAGENTA, BLUE), c(BLUE), c(BLUE),
            light(BLACK, BLUE)]

SX, SR = 23.0, 9.6
# The sun's stripes: half rows left out of its lower part.
SUN_GAPS = (15, 17, 19)


def sky(x, y):
    return SKY_ROWS[min(int(y) // 2, len(SKY_ROWS) - 1)]


def sun_cover(col, y):
    """How much of the pixel at cell column col, half row y, the disc covers."""
    n = 0
    for sx in range(8):
        for sy in range(4):
            px, py = col + (sx + 0.5) / 8, y + (sy + 0.5) / 4
            n += (px - SX) ** 2 + (py - HORIZON) ** 2 <= SR * SR
    return n / 32


def sun(x, y):
    """The sun's look, or None. Its rim is decided a cell at a time: where a
    cell is partly covered and its two halves alike, it takes a shade of
    the sun over the sky, light or dark by how much is covered; elsewhere
    each half is sun or sky, a half block."""
    if y >= HORIZON:
        return None
    col, half = math.floor(x), math.floor(y)
    top = half - half % 2

    def cover(h):
        return 0.0 if h in SUN_GAPS or h >= HORIZON else sun_cover(col, h)

    here, other = cover(half), cover(top + 1 if half == top else top)
    colour = YELLOW if top < 16 else LRED
    mean = (here + other) / 2
    if 0.12 < mean < 0.88 and abs(here - other) < 0.6:
        behind = SKY_BEHIND[min(top // 2, len(SKY_BEHIND) - 1)]
        return dark(colour, behind) if mean > 0.55 else light(colour, behind)
    if here < 0.5:
        return None
    return c(YELLOW if half < 16 else LRED)


# The reflection: streaks under the sun, one a half row, narrowing and
# cooling toward the viewer, each broken once.
STREAKS = [  # half row, centre, half width, colour, gap centre, gap half width
    (20, 23.0, 8.0, YELLOW, 26.5, 0.5), (22, 22.5, 6.5, YELLOW, 19.5, 0.5),
    (24, 23.5, 5.0, LRED, 25.5, 0.5), (26, 22.5, 3.8, LRED, 21.5, 0.5),
    (28, 23.0, 2.6, RED, 40.0, 0.0), (30, 23.0, 1.5, RED, 40.0, 0.0),
]


def sea(x, y):
    for row, cx, hw, colour, gx, gw in STREAKS:
        if int(y) == row and abs(x - cx) < hw and abs(x - gx) >= gw:
            return c(colour)
    return SEA_ROWS[min(int(y - HORIZON) // 2, len(SEA_ROWS) - 1)]


# ------------------------------------------------------------------- palm

CROWN = (12.0, 7.0)
TRUNK = ((5.0, 29.0), (6.0, 16.0), CROWN)
FRONDS = [  # control point and tip
    ((6.0, -0.5), (0.5, 8.5)), ((16.5, 0.0), (23.5, 2.5)), ((22.5, 4.0), (28.5, 12.5)),
    ((8.5, 10.0), (6.0, 15.5)), ((17.0, 7.0), (20.5, 13.5)),
]


def bezier(p0, p1, p2, t):
    u = 1 - t
    return (u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
            u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1])


def tangent(p0, p1, p2, t):
    u = 1 - t
    dx = 2 * u * (p1[0] - p0[0]) + 2 * t * (p2[0] - p1[0])
    dy = 2 * u * (p1[1] - p0[1]) + 2 * t * (p2[1] - p1[1])
    n = math.hypot(dx, dy)
    return dx / n, dy / n


def crown_pixels():
    """The fronds as pixel art, one half-block pixel at a time: a spine one
    pixel thick along each curve, and leaflets hanging from it, one every
    other column, longest at the middle of the frond."""
    spine, leaves = set(), set()
    for n, (ctrl, tip) in enumerate(FRONDS):
        path = []
        for i in range(401):
            x, y = bezier(CROWN, ctrl, tip, i / 400)
            p = (int(math.floor(x)), int(math.floor(y)))
            if not path or path[-1] != p:
                path.append(p)
        spine.update(path)
        seen = set()
        for k, (px, py) in enumerate(path):
            t = k / max(len(path) - 1, 1)
            if px in seen or (px + n) % 2 or t < 0.12 or t > 0.93:
                continue
            seen.add(px)
            length = int(round(0.6 + 2.6 * math.sin(math.pi * t)))
            for d in range(1, length + 1):
                leaves.add((px, py + d))
    return spine | leaves


CROWN_PIXELS = crown_pixels()


def frond(x, y):
    return (int(math.floor(x)), int(math.floor(y))) in CROWN_PIXELS


def trunk_axis(y):
    """Where the trunk's axis crosses half row y, and its half width."""
    lo, hi = 0.0, 1.0
    for _ in range(24):
        mid = (lo + hi) / 2
        if bezier(*TRUNK, mid)[1] > y:
            lo = mid
        else:
            hi = mid
    t = (lo + hi) / 2
    return bezier(*TRUNK, t)[0], 1.5 - 0.6 * t


def trunk(x, y):
    """The trunk's look at (x, y), or None. Its edges are set a row of cells
    at a time on half cells, so the lit edge on the right is one clean half
    cell wide the whole way up; the body is brown, ringed in black every
    other row of cells."""
    if y < CROWN[1] or y > 30:
        return None
    row = math.floor(y) // 2
    ax, half = trunk_axis(row * 2 + 1.0)
    left = round((ax - half) * 2) / 2
    right = round((ax + half) * 2) / 2
    if not left <= x < right:
        return None
    if x >= right - 0.5:
        return c(YELLOW)
    if row % 2 == 0 and math.floor(y) % 2 == 0:
        return c(BLACK)
    return c(BROWN)


def island(x, y):
    return y >= 27.5 + 0.045 * (x - 3.5) ** 2


def paint(x, y):
    if island(x, y):
        return c(BLACK)
    t = trunk(x, y)
    if t is not None:
        return t
    if frond(x, y):
        return c(BLACK)
    if y >= HORIZON:
        return sea(x, y)
    s = sun(x, y)
    if s is not None:
        return s
    return sky(x, y)


# Stars in the blue at the top: (column, row) within the picture, character,
# attribute; only where the sky is plain blue.
STARS = [(26, 0, '.', 0x17), (31, 1, '.', 0x1F), (21, 0, '.', 0x17), (33, 0, '+', 0x17)]
