"""The title picture: a ringed planet in a starry sky, a glow on the horizon
behind two ranges of hills, and boulders in the foreground.

One light: the glow, low on the right behind the hills. The planet is lit
from its lower right, the boulders on their upper right faces, and their
shadows fall to the left along the ground.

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


# ------------------------------------------------------------------ glow

# The glow's centre, on the horizon behind the hills, and its radii in dots.
GX, GY, GRX, GRY = 30.0, 31.0, 420.0, 176.0
GLOW = steps((BLACK, 4), (mixed(BLACK, BLUE, L2), 1), (mixed(BLACK, BLUE, D6), 1), (BLUE, 3),
             (mixed(BLUE, MAGENTA, L2), 1), (mixed(BLUE, MAGENTA, D6), 1), (MAGENTA, 3),
             (mixed(MAGENTA, LMAGENTA, L2), 1), (mixed(MAGENTA, LMAGENTA, D6), 1), (LMAGENTA, 3),
             (mixed(MAGENTA, WHITE, D6), 1), (WHITE, 2))


def glow(x, y):
    """1 on the horizon behind the hills, falling off outward in domed bands."""
    d = math.hypot((x - GX) * 9 / GRX, (y - GY) * 8 / GRY)
    return clamp(1.0 - d ** 2.0)


def sky(x, y):
    return along(glow(x, y), GLOW, x, y, 0.6)


# ---------------------------------------------------------------- planet

PX, PY, PR = 13.0, 7.2, 6.0  # centre (column, pixel row), radius in pixels
PRD = PR * 8  # the radius in dots
# Light from the lower right, a little toward the viewer.
_l = (0.8, 0.3, 0.6)
_n = math.sqrt(sum(v * v for v in _l))
PL = tuple(v / _n for v in _l)
PLANET = steps((BLUE, 4), (mixed(BLUE, CYAN, D6), 1), (CYAN, 3), (mixed(CYAN, LCYAN, D6), 1),
               (LCYAN, 4))

# The ring: in its own plane, radii in dots; seen from a little above, so
# flattened by RK, and tilted with its right end up.
RIN, ROUT, RK, TILT = 1.45 * PRD, 2.05 * PRD, 0.38, math.radians(-12)


def dots(x, y):
    return (x - PX) * 9, (y - PY) * 8


def ring_at(X, Y):
    """(distance from the centre in the ring's plane, in front?) of a point
    given in dots from the planet's centre."""
    ct, st = math.cos(TILT), math.sin(TILT)
    u = X * ct + Y * st
    w = -X * st + Y * ct
    return math.hypot(u, w / RK), w > 0


def ring(x, y, front):
    rho, near = ring_at(*dots(x, y))
    if near != front or not RIN <= rho <= ROUT:
        return None
    return YELLOW if front else BROWN


def planet(x, y):
    X, Y = dots(x, y)
    r2 = (X * X + Y * Y) / (PRD * PRD)
    if r2 >= 1:
        return None
    nx, ny, nz = X / PRD, Y / PRD, math.sqrt(1 - r2)
    lam = clamp(nx * PL[0] + ny * PL[1] + nz * PL[2])
    v = clamp(lam * 1.2 - 0.05)
    # The ring's shadow on the disc, just above the near side of the ring.
    rho, near = ring_at(X, Y + 8)
    if near and RIN - 4 <= rho <= ROUT + 4:
        v = min(v, 0.3)
    return along(v, PLANET, x, y, 0.0)


# ----------------------------------------------------------------- hills


def bumps(x, base, peaks):
    return base - sum(h * math.exp(-((x - c0) / w) ** 2) for c0, h, w in peaks)


def far_ridge(x):
    return bumps(x, 30.5, [(3, 3.5, 6), (16, 7.5, 6.0), (28, 3.0, 5), (39, 6.5, 6.5), (48, 4, 4)])


def near_ridge(x):
    return bumps(x, 35.0, [(-2, 8.0, 9), (12, 2.5, 6), (25, 5.5, 8), (47, 6.5, 8)])


def far(x, y):
    """The far range: blue against the glow, hazing toward its foot."""
    top = far_ridge(x)
    if y < top:
        return None
    haze = clamp((y - 28.0) / 6.0)
    return along(haze, [BLUE, BLUE, mixed(BLUE, MAGENTA, L2), mixed(BLUE, MAGENTA, L2),
                        mixed(BLUE, MAGENTA, D6)], x, y, 0.7)


def near(x, y):
    """The near range: a dark silhouette with a blue rim where the glow
    catches its ridge."""
    top = near_ridge(x)
    if y < top:
        return None
    if y - top < 0.8:
        return BLUE
    return BLACK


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
    if y >= ground_top(x) and y >= near_ridge(x):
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
    (3, 1, '.', DGREY), (7, 0, '.', LGREY), (1, 6, '.', DGREY), (29, 1, '.', LGREY),
    (36, 3, '+', LGREY), (42, 1, '.', DGREY), (45, 5, '.', LGREY), (39, 7, '.', DGREY),
    (26, 0, '.', DGREY), (44, 0, '+', WHITE), (33, 6, '.', DGREY),
    (31, 4, '.', WHITE), (2, 11, '.', DGREY), (24, 5, '.', LGREY), (35, 0, '.', DGREY),
]
