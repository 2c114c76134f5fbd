"""The title picture: a ringed planet in a starry sky, a glow on the horizon
behind two ranges of hills, and faceted rocks in the foreground.

One light: the glow, low on the right behind the hills. The planet is lit on
its right, the hills carry a rim of it along their ridges, the rocks have
their lit faces to the right and cast their shadows to the left.

Coordinates are half-block pixels from the picture's top left (column 1,
row 3): x in cells, y in half rows, 47 x 42.
"""
import math

from cells import (BLACK, BLUE, CYAN, MAGENTA, BROWN, LGREY, DGREY, LBLUE, LCYAN, LMAGENTA,
                   YELLOW, WHITE, RED)
from raster import c, light, dark, mix, ramp, field, rim, steps, smoothstep, clamp

WIDTH, HEIGHT = 47, 21
COLOURS = [BLACK, BLUE, CYAN, MAGENTA, BROWN, LGREY, DGREY, LBLUE, LCYAN, LMAGENTA, YELLOW,
           WHITE, RED]

# The glow: centre on the horizon, behind the hills; radii in pixels.
GX, GY, GRX, GRY = 29.0, 28.0, 26.0, 19.0
GLOW = steps((c(BLACK), 5), (light(BLUE, BLACK), 1), (light(BLACK, BLUE), 1), (c(BLUE), 3),
             (light(MAGENTA, BLUE), 1), (light(BLUE, MAGENTA), 1), (c(MAGENTA), 4),
             (light(LMAGENTA, MAGENTA), 1), (dark(LMAGENTA, MAGENTA), 1), (c(LMAGENTA), 4),
             (dark(WHITE, MAGENTA), 1), (c(WHITE), 2))


def glow(x, y):
    """Brightest on the horizon behind the hills, falling off upward: a band
    of light the width of the picture, domed over its centre."""
    d = math.hypot((x - GX) / GRX, (y - GY) / GRY)
    band = 0.68 - (GY - y) * 0.032 * (1.0 + 0.4 * ((x - GX) / GRX) ** 2)
    return clamp(band + 0.62 * clamp(1.0 - d))


def sky(x, y):
    return field(glow, GLOW, x, y, 0.0)


# ------------------------------------------------------------------ planet

PX, PY, PR = 15.0, 8.0, 5.0
# Light on the planet: from the right, a little below, toward the viewer.
PL = (0.78, 0.28, 0.56)
PLANET = steps((c(BLUE), 3), (light(CYAN, BLUE), 1), (c(CYAN), 3), (c(LCYAN), 3), (c(WHITE), 1))

# The ring: tilted ellipse about the planet's centre, right end up.
RA, RB, TILT = 14.0, 3.6, math.radians(-11)


def ring_pixels():
    """The ring as pixel art: its centre line traced one pixel at a time,
    the near side in front of the planet and the far side behind it; at
    each step of the near side a darker pixel in the corner smooths it."""
    ct, st = math.cos(TILT), math.sin(TILT)
    near, far = {}, {}
    for i in range(2000):
        a = 2 * math.pi * i / 2000
        u, v = RA * math.cos(a), RB * math.sin(a)
        x, y = PX + u * ct - v * st, PY + u * st + v * ct
        p = (int(math.floor(x)), int(math.floor(y)))
        (near if v > 0 else far)[p] = u
    for side in (near, far):
        # One pixel thin: a corner pixel whose neighbours already meet
        # diagonally goes.
        for (x, y) in sorted(side):
            for dx, dy in ((1, 1), (1, -1), (-1, 1), (-1, -1)):
                if (x + dx, y) in side and (x, y + dy) in side and (x + dx, y + dy) not in side:
                    del side[(x, y)]
                    break
    # At each diagonal step of the near side, the longer run goes on by a
    # pixel of the darker colour.
    aa = {}
    for (x, y), u in near.items():
        for dx, dy in ((1, 1), (1, -1)):
            q = (x + dx, y + dy)
            if q in near and (x + dx, y) not in near and (x, y + dy) not in near:
                run_here = (x - 1, y) in near
                aa[(x + dx, y) if run_here else (x, y + dy)] = u
    return near, far, aa


RING_NEAR, RING_FAR, RING_AA = ring_pixels()


def ring(x, y, behind):
    """The ring's look at (x, y), the far side only when behind is true."""
    p = (int(math.floor(x)), int(math.floor(y)))
    if behind:
        return c(BROWN) if p in RING_FAR else None
    if p in RING_NEAR:
        return c(YELLOW) if RING_NEAR[p] > -RA * 0.5 else c(BROWN)
    if p in RING_AA:
        return c(BROWN)
    return None


def planet_light(x, y):
    dx, dy = (x - PX) / PR, (y - PY) / PR
    r2 = min(dx * dx + dy * dy, 1.0)
    nz = math.sqrt(1 - r2)
    lam = max(0.0, dx * PL[0] + dy * PL[1] + nz * PL[2])
    # Faint bands across the disc, following its tilt.
    band = 0.04 * math.sin((dy - 0.23 * dx) * 9.0)
    return clamp(lam ** 1.3 + band)


def in_planet(x, y):
    return (x - PX) ** 2 + (y - PY) ** 2 <= PR * PR


def planet(x, y):
    if (x - PX) ** 2 + (y - PY) ** 2 > (PR + 1.5) ** 2:
        return None
    return rim(in_planet, lambda px, py: field(planet_light, PLANET, px, py, 0.0), BLACK, x, y)


# ------------------------------------------------------------------- hills


def bumps(x, base, peaks):
    return base - max(h * math.exp(-((x - c0) / w) ** 2) for c0, h, w in peaks)


def far_ridge(x):
    return bumps(x, 30.0, [(1, 4.5, 6), (11, 8, 6), (19, 5, 4), (27, 3.5, 5), (36, 8, 5),
                           (46, 6.5, 6)])


def mid_ridge(x):
    return bumps(x, 34.0, [(-2, 7, 8), (9, 4, 6), (19, 6, 7), (31, 3, 6), (42, 5.5, 6)])


def far_look(x, y):
    """The far range: blue, hazed toward its foot, its ridge caught by the
    glow where the glow behind it is bright."""
    far = far_ridge(x)
    if y - far < 0.75 and glow(x, far - 1) > 0.7:
        return c(MAGENTA)
    return field(lambda px, py: clamp((py - far_ridge(px)) / 7.0), FAR, x, y, 0.5)


def in_far(x, y):
    return y >= far_ridge(x)


def hills(x, y):
    """Both ranges are silhouettes against the glow: the far one blue with
    its ridge shaded into the sky, the near one black under a blue ridge."""
    mid = mid_ridge(x)
    if y >= mid:
        if y - mid < 0.7:
            return c(BLUE)
        return field(lambda px, py: clamp((py - mid_ridge(px)) / 6.0), MID, x, y, 0.5)
    if abs(y - far_ridge(x)) < 3.0:
        return rim(in_far, far_look, sky, x, y)
    if y >= far_ridge(x):
        return far_look(x, y)
    return None


FAR = steps((c(BLUE), 4), (light(MAGENTA, BLUE), 1))
MID = [c(BLACK)]


# ------------------------------------------------------------------- rocks

# Light on the rocks: from the right and above, toward the viewer.
RL = (0.55, -0.62, 0.56)
ROCK = steps((c(BLACK), 2), (light(DGREY, BLACK), 1), (c(DGREY), 4), (dark(DGREY, LGREY), 1),
             (c(LGREY), 4), (light(WHITE, LGREY), 1), (c(WHITE), 3))

# Each boulder: centre and radii; a lumpy ellipsoid, its bottom in the
# ground.
ROCKS = [(8.0, 37.0, 9.5, 7.8), (40.5, 38.5, 8.0, 6.2), (22.5, 40.2, 4.2, 3.0), (29.5, 41.2, 2.2, 1.5)]


def lump(x, y, cx, cy, rx, ry):
    """Normalised position and the boulder's edge there (1 = the ellipse),
    with the outline broken by a few flats."""
    nx, ny = (x - cx) / rx, (y - cy) / ry
    a = math.atan2(ny, nx)
    edge = 1.0 + 0.06 * math.cos(3 * a + cx) + 0.04 * math.cos(5 * a + cy)
    return nx / edge, ny / edge


def rock_light(x, y):
    """The light on the boulder under (x, y): the lumpy ellipsoid's normal
    against the light, darker toward its foot."""
    for cx, cy, rx, ry in ROCKS:
        nx, ny = lump(x, y, cx, cy, rx, ry)
        r2 = nx * nx + ny * ny
        if r2 >= 1.0:
            continue
        nz = math.sqrt(1 - r2)
        lam = max(0.0, nx * RL[0] + ny * RL[1] + nz * RL[2])
        foot = smoothstep(0.45, 0.95, ny) * 0.25
        return clamp(0.02 + 0.9 * lam ** 1.6 - foot)
    return 0.0


def rock(x, y):
    for cx, cy, rx, ry in ROCKS:
        nx, ny = lump(x, y, cx, cy, rx, ry)
        if nx * nx + ny * ny < 1:
            return field(rock_light, ROCK, x, y, 0.0)
    return None


def shadow(x, y):
    """The rocks' shadows, thrown to the left and flat along the ground."""
    for cx, cy, rx, ry in ROCKS:
        sx, sy = (x - (cx - rx * 0.75)) / (rx * 1.05), (y - (cy + ry * 0.72)) / (ry * 0.36)
        if sx * sx + sy * sy < 1:
            return True
    return False


def ground_top(x):
    """Where the plain in front meets the foot of the near hills."""
    return 35.6 + 0.9 * math.sin(x * 0.31 + 1.0)


def ground_light(x, y):
    # Lit from behind: a little light where the ground meets the hills.
    return clamp(1.0 - (y - ground_top(x) - 0.8) / 6.0)


GROUND = steps((c(BLACK), 1), (light(DGREY, BLACK), 1), (dark(DGREY, BLACK), 1), (c(DGREY), 2))


def ground(x, y):
    if shadow(x, y):
        return c(BLACK)
    return field(ground_light, GROUND, x, y, 0.0)


def paint(x, y):
    r = rock(x, y)
    if r is not None:
        return r
    h = hills(x, y)
    if h is not None:
        if y > ground_top(x):
            return ground(x, y)
        return h
    # The ring in front of the planet, the planet, the ring behind.
    r = ring(x, y, False)
    if r is not None:
        return r
    p = planet(x, y)
    if p is not None:
        return p
    r = ring(x, y, True)
    if r is not None:
        return r
    return sky(x, y)


# Stars: (column, row) within the picture, character, colour; only where the
# sky is black.
STARS = [
    (3, 1, '.', DGREY), (7, 0, '.', LGREY), (1, 6, '.', DGREY), (29, 1, '.', LGREY),
    (36, 3, '+', LGREY), (42, 1, '.', DGREY), (45, 5, '.', LGREY), (39, 7, '.', DGREY),
    (26, 0, '.', DGREY), (44, 0, '+', WHITE), (20, 8, '.', DGREY), (33, 6, '.', DGREY),
    (31, 4, '.', WHITE), (4, 9, '.', DGREY), (24, 5, '.', LGREY), (35, 0, '.', DGREY),
]
