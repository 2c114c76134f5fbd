"""The title picture: a ringed planet in a starry sky, light rising on the
horizon behind two ranges of hills, and boulders in the foreground.

One light: the glow on the horizon, low on the right behind the hills. The
sky is dark at the top and brightens toward the horizon in dithered steps,
brightest where the light rises; the hills stand dark against it, a paler
far range behind a near one with a crisp ridge. The planet's lit crescent
and the lit end of its ring face the glow, the boulders are lit on their
upper right faces, and their shadows fall to the left along the ground.

Painted in half-block pixels for pixels.py: x in cell columns from the
picture's left edge (column 1), y in half rows from its top (row 3); the
picture is 47 x 42 pixels. A pixel is 9 dots wide and 8 tall, so round
shapes are measured in dots.
"""
import math

from cells import (BLACK, BLUE, CYAN, MAGENTA, BROWN, LGREY, DGREY, LBLUE, LCYAN, LMAGENTA,
                   YELLOW, WHITE)
from pixels import mixed

WIDTH, HEIGHT = 47, 21

L2, D6 = 2 / 9, 6 / 9
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def dither(x, y):
    """A threshold in (-0.5, 0.5) per cell, interleaving neighbouring steps
    of a ramp from cell to cell."""
    col, row = int(math.floor(x)), int(math.floor(y)) // 2
    return (BAYER[row % 4][col % 4] + 0.5) / 16 - 0.5


def along(v, looks, x, y, spread=0.8):
    """The look at v in [0, 1] along a ramp, dithered across cells."""
    n = len(looks)
    i = int(math.floor(v * (n - 1) + dither(x, y) * spread + 0.5))
    return looks[min(max(i, 0), n - 1)]


def steps(*pairs):
    out = []
    for look, n in pairs:
        out.extend([look] * n)
    return out


def clamp(v, lo=0.0, hi=1.0):
    return min(max(v, lo), hi)


# ------------------------------------------------------------------- sky

# The horizon, in pixel rows, and where on it the light rises (a column).
HORIZON, GX = 31.0, 31.0
SKY = steps((BLACK, 5), (mixed(BLACK, BLUE, L2), 1), (mixed(BLACK, BLUE, D6), 1),
            (mixed(BLUE, MAGENTA, L2), 1), (mixed(BLUE, MAGENTA, D6), 1), (MAGENTA, 3),
            (mixed(MAGENTA, LMAGENTA, L2), 1), (mixed(MAGENTA, LMAGENTA, D6), 1), (LMAGENTA, 3),
            (mixed(LMAGENTA, WHITE, L2), 1), (mixed(LMAGENTA, WHITE, D6), 1), (WHITE, 2))


def light(x, y):
    """0 high in the sky, 1 on the horizon where the light rises: level
    bands that climb higher over the light than away from it."""
    height = clamp((HORIZON - y) / HORIZON)
    near_light = math.exp(-((x - GX) / 16.0) ** 2)
    return clamp(1.22 - height * (2.1 - 0.9 * near_light))


def sky(x, y):
    return along(light(x, y), SKY, x, y, 1.0)


# ---------------------------------------------------------------- planet

PX, PY, PR = 12.5, 7.8, 6.4  # centre (column, pixel row), radius in pixels
PRD = PR * 8  # the radius in dots
# Light from the lower right and from behind: the disc shows a crescent.
_l = (0.95, 0.3, -0.15)
_n = math.sqrt(sum(v * v for v in _l))
PL = tuple(v / _n for v in _l)
PLANET = steps((BLUE, 6), (mixed(BLUE, CYAN, D6), 1), (CYAN, 2), (mixed(CYAN, LCYAN, D6), 1),
               (LCYAN, 2))

# The ring: one ellipse in its own plane, radii in dots; seen from a little
# above, so flattened by RK, and tilted with its right end up.
RIN, ROUT, RK, TILT = 1.36 * PRD, 1.74 * PRD, 0.42, math.radians(-11)


def dots(x, y):
    return (x - PX) * 9, (y - PY) * 8


def ring_at(X, Y):
    """(distance from the centre in the ring's plane, in front?) of a point
    given in dots from the planet's centre."""
    ct, st = math.cos(TILT), math.sin(TILT)
    u = X * ct + Y * st
    w = -X * st + Y * ct
    return math.hypot(u, w / RK), w > 0, u


def ring(x, y, front):
    rho, near, u = ring_at(*dots(x, y))
    if near != front or not RIN <= rho <= ROUT:
        return None
    # Lit by the glow; only its far left end, turned away, goes brown.
    lit = clamp(1.6 + 1.4 * u / ROUT)
    return along(lit, [BROWN, mixed(BROWN, YELLOW, D6), YELLOW], x, y, 0.3)


def planet(x, y):
    X, Y = dots(x, y)
    r2 = (X * X + Y * Y) / (PRD * PRD)
    if r2 >= 1:
        return None
    nx, ny, nz = X / PRD, Y / PRD, math.sqrt(1 - r2)
    lam = clamp(nx * PL[0] + ny * PL[1] + nz * PL[2])
    v = clamp(0.1 + lam * 1.5)
    return along(v, PLANET, x, y, 0.0)


# ----------------------------------------------------------------- hills


def ridge(x, points):
    """A ridge line through (column, pixel row) points, straight between
    them, so peaks stay sharp."""
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        if x0 <= x <= x1:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    return points[-1][1]


FAR = [(-1, 24.0), (2, 22.0), (4, 23.0), (7, 19.5), (9, 20.5), (11, 17.5), (13, 19.0),
       (16, 22.5), (18, 21.5), (21, 25.0), (24, 24.0), (27, 28.0), (31, 29.5), (34, 27.0),
       (36, 27.5), (39, 23.0), (41, 24.0), (43, 20.0), (45, 21.5), (48, 20.0)]
NEAR = [(-1, 29.0), (2, 27.5), (4, 26.0), (5, 25.5), (7, 27.5), (9, 28.0), (12, 30.5),
        (15, 30.0), (17, 31.0), (19, 30.5), (22, 32.5), (26, 33.5), (29, 34.5), (33, 34.0),
        (36, 32.0), (38, 31.5), (40, 28.5), (41, 27.0), (42, 27.5), (44, 29.0), (46, 28.0),
        (48, 28.5)]


def far(x, y):
    """The far range, paler than the near: blue against the glow."""
    if y < ridge(x, FAR):
        return None
    return BLUE


def near(x, y):
    """The near range: black against the glow."""
    return BLACK if y >= ridge(x, NEAR) else None


# ----------------------------------------------------------------- rocks

_r = (0.62, -0.66, 0.42)
_n = math.sqrt(sum(v * v for v in _r))
RL = tuple(v / _n for v in _r)
ROCK = steps((BLACK, 2), (mixed(BLACK, DGREY, D6), 1), (DGREY, 3), (mixed(DGREY, LGREY, 7 / 9), 1),
             (LGREY, 3), (mixed(LGREY, WHITE, D6), 1), (WHITE, 2))

# Each boulder: centre (column, pixel row), radii (columns, pixels), a phase
# for its lumps; its foot is in the ground.
ROCKS = [(9.5, 38.0, 7.5, 6.8, 0.3), (23.5, 40.0, 3.8, 3.2, 2.1), (34.0, 39.0, 5.5, 5.0, 4.0),
         (43.5, 40.8, 2.2, 1.6, 1.0)]


def rock_at(x, y, rock):
    cx, cy, rx, ry, ph = rock
    nx, ny = (x - cx) / rx, (y - cy) / ry
    a = math.atan2(ny, nx)
    edge = 1.0 + 0.07 * math.cos(3 * a + ph) + 0.04 * math.cos(5 * a + 2 * ph)
    # A flatter top.
    if ny < 0:
        edge *= 1.0 - 0.12 * (-ny)
    return nx / edge, ny / edge


def rock(x, y):
    for r in ROCKS:
        nx, ny = rock_at(x, y, r)
        r2 = nx * nx + ny * ny
        if r2 >= 1:
            continue
        nz = math.sqrt(1 - r2)
        lam = clamp(nx * RL[0] + ny * RL[1] + nz * RL[2])
        # Its edge away from the light dark against the plain.
        if r2 > 0.72 and nx * RL[0] + ny * RL[1] < 0.1:
            return BLACK
        # Darker toward the foot, where the ground shades it.
        foot = clamp((ny - 0.3) / 0.7) * 0.35
        return along(clamp(lam ** 1.4 - foot), ROCK, x, y, 0.0)
    return None


def shadow(x, y):
    """The boulders' shadows, thrown to the left and flat along the ground."""
    for cx, cy, rx, ry, _ in ROCKS:
        sx = (x - (cx - rx * 1.0)) / (rx * 1.25)
        sy = (y - (cy + ry * 0.5)) / (ry * 0.4)
        if sx * sx + sy * sy < 1:
            return True
    return False


def ground(x, y):
    """The plain in front of the near hills, grey in the glow's light, the
    boulders' shadows black on it."""
    if shadow(x, y):
        return BLACK
    return DGREY


def ground_top(x):
    return 35.6 + 0.8 * math.sin(x * 0.29 + 0.6)


def paint(x, y):
    r = rock(x, y)
    if r is not None:
        return r
    if y >= ground_top(x) and y >= ridge(x, NEAR):
        return ground(x, y)
    h = near(x, y)
    if h is not None:
        return h
    h = far(x, y)
    if h is not None:
        return h
    # The ring in front of the planet, the planet, the ring behind.
    r = ring(x, y, True)
    if r is not None:
        return r
    p = planet(x, y)
    if p is not None:
        return p
    r = ring(x, y, False)
    if r is not None:
        return r
    return sky(x, y)


# Stars: (column, row) within the picture, character, colour; only where the
# sky is black.
STARS = [
    (4, 1, '.', DGREY), (27, 1, '.', LGREY), (36, 3, '+', LGREY), (44, 0, '+', WHITE),
    (41, 6, '.', DGREY), (31, 5, '.', WHITE), (2, 9, '.', DGREY),
]
