"""First draft of the title picture: a ringed planet in a starry sky over a
glowing horizon, three ranges of hills and a rocky foreground.

Coordinates are screen pixels from the picture's top left (column 1, row 3),
47 x 21 cells = 376 x 336 pixels.
"""
import math

from cells import (BLACK, BLUE, CYAN, MAGENTA, LMAGENTA, LBLUE, LCYAN, WHITE, DGREY, LGREY,
                   BROWN, YELLOW, RED, smooth, level, looks)

WIDTH, HEIGHT = 47, 21
W, H = WIDTH * 8, HEIGHT * 16

L, D = 'light', 'dark'
SKY = looks(BLACK, BLUE, (MAGENTA, BLUE, L), (MAGENTA, BLUE, D), MAGENTA, (LMAGENTA, MAGENTA, D),
            LMAGENTA)
GLOBE = looks(BLACK, BLUE, (CYAN, BLUE, L), (CYAN, BLUE, D), CYAN, (LCYAN, CYAN, D), LCYAN,
              WHITE)
RINGS = looks(RED, BROWN, BROWN, (YELLOW, BROWN, L), (YELLOW, BROWN, D), YELLOW, YELLOW)
FAR = looks((MAGENTA, BLUE, L), (MAGENTA, BLUE, D), MAGENTA)
MID = looks(BLUE, (LBLUE, BLUE, L), LBLUE)
ROCK = looks(DGREY, (DGREY, LGREY, D), LGREY, LGREY, (WHITE, LGREY, D), WHITE)

# Planet and ring.
PX, PY, PR = 150.0, 100.0, 78.0
TILT = math.radians(-13)
RING_A, RING_K = 150.0, 0.28
RING_IN, RING_OUT = 0.57, 1.0
LIGHT = (-0.5, -0.5, 0.71)

# The glow on the horizon, behind the hills.
GX, GY, GRX, GRY = 200.0, 224.0, 300.0, 130.0


def bumps(x, base, peaks):
    """A ridge line: the highest of rounded peaks (centre, height, width)."""
    return base - max(h * math.exp(-((x - c) / w) ** 2) for c, h, w in peaks)


def far_ridge(x):
    return bumps(x, 232, [(6, 34, 40), (84, 50, 50), (150, 30, 36), (232, 58, 54),
                          (316, 40, 44), (376, 30, 30)])


def mid_ridge(x):
    return bumps(x, 262, [(30, 36, 46), (122, 24, 38), (212, 40, 48), (300, 28, 40), (372, 36, 36)])


# Boulders of the foreground: centre, radii.
BOULDERS = [(18, 300, 44, 34), (108, 318, 52, 30), (196, 306, 40, 34), (286, 312, 54, 40),
            (356, 290, 34, 50)]


def near_ridge(x):
    top = 320.0
    for cx, cy, rx, ry in BOULDERS:
        if abs(x - cx) < rx:
            top = min(top, cy - ry * math.sqrt(1 - ((x - cx) / rx) ** 2))
    return top


def slope(f, x):
    return (f(x + 3) - f(x - 3)) / 6


def sky(x, y):
    d = math.hypot((x - GX) / GRX, (y - GY) / GRY)
    return level(max(0.0, 1.0 - d) * 1.5, SKY)


def ring_uv(x, y):
    dx, dy = x - PX, y - PY
    u = dx * math.cos(TILT) + dy * math.sin(TILT)
    w = -dx * math.sin(TILT) + dy * math.cos(TILT)
    return u, w


def ring_radius(x, y):
    u, w = ring_uv(x, y)
    return math.hypot(u / RING_A, w / (RING_A * RING_K)), u, w


def planet(x, y):
    nx, ny = (x - PX) / PR, (y - PY) / PR
    r2 = nx * nx + ny * ny
    if r2 >= 1.0:
        return None
    nz = math.sqrt(1 - r2)
    lam = max(0.0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2])
    # Broad cloud bands across the disc, stronger where it is lit.
    lat = ny / math.sqrt(max(0.05, 1 - nx * nx)) + 0.1 * nx
    band = 0.15 * math.sin(lat * 4.6 + 0.4)
    v = 0.05 + 0.85 * lam ** 1.4 + band * (0.3 + lam)
    # A thin lit rim of atmosphere on the dark side.
    if r2 > 0.86 and lam < 0.35:
        v = max(v, 0.2)
    # The ring's shadow across the disc, just below the ring.
    rr, u, w = ring_radius(x, y - 12)
    if w > 0 and RING_IN < rr < RING_OUT:
        v *= 0.75
    shine = math.exp(-(((nx + 0.42) / 0.14) ** 2 + ((ny + 0.45) / 0.09) ** 2))
    return level(max(v, 0.14) + 0.25 * shine, GLOBE)


def ring(x, y):
    """Colour of the ring at (x, y) and whether that part is in front."""
    rr, u, w = ring_radius(x, y)
    if not (RING_IN <= rr <= RING_OUT):
        return None, False
    t = (rr - RING_IN) / (RING_OUT - RING_IN)
    # Brightness across the ring from the inner edge out: a dim inner band,
    # the bright main band, a darker division, the outer band.
    profile = [(0.0, 0.35), (0.12, 0.95), (0.8, 0.95), (0.84, 0.3), (1.0, 0.3)]
    v = profile[-1][1]
    for (t0, v0), (t1, v1) in zip(profile, profile[1:]):
        if t <= t1:
            v = v0 + (v1 - v0) * (t - t0) / (t1 - t0)
            break
    # Lit from the left: dimmer toward the right end, and where the planet
    # shades the ring behind it.
    v *= 1.0 - 0.45 * smooth(0.0, 1.0, u / RING_A)
    # A brown rim half a row deep along the outer edge.
    if any(ring_radius(x + dx, y + dy)[0] > RING_OUT for dx, dy in ((0, -8), (0, 8), (-8, 0), (8, 0))):
        v = min(v, 0.3)
    if w < 0 and u > 0 and abs(w) < PR * 1.3:
        v *= 0.8
    return level(v, RINGS), w > 0


def hills(x, y):
    for cx, cy, rx, ry in BOULDERS:
        nx, ny = (x - cx) / rx, (y - cy) / ry
        r2 = nx * nx + ny * ny
        if r2 < 1 and y < 336:
            if r2 > 0.78 and ny > -0.2:
                return level(0.0, ROCK)
            nz = math.sqrt(1 - r2)
            lam = max(0.0, -0.45 * nx - 0.7 * ny + 0.55 * nz)
            v = 0.1 + 0.78 * lam ** 1.3
            return level(v, ROCK)
    if y >= 320:
        return level(0.2 + 0.06 * math.sin(x / 11.0), ROCK)
    mid = mid_ridge(x)
    if y >= mid:
        depth = y - mid
        return level(0.99 if depth < 8 else 0.0, MID)
    far = far_ridge(x)
    if y >= far:
        depth = y - far
        return level(0.9, FAR)
    return None


def paint(x, y):
    h = hills(x, y)
    if h is not None:
        return h
    rc, front = ring(x, y)
    if rc is not None and front:
        return rc
    p = planet(x, y)
    if p is not None:
        return p
    if rc is not None:
        return rc
    return sky(x, y)


# Stars: (column, row) within the picture, character, colour.
STARS = [
    (3, 1, '.', DGREY), (6, 4, '+', WHITE), (7, 2, '.', LGREY), (2, 7, '.', DGREY),
    (31, 1, '.', LGREY), (36, 3, '+', LGREY), (42, 1, '.', DGREY), (45, 5, '.', LGREY),
    (39, 7, '.', DGREY), (27, 0, '.', DGREY), (44, 0, '+', WHITE), (8, 0, '.', LGREY),
    (20, 0, '.', DGREY), (33, 6, '.', DGREY), (14, 8, '.', DGREY), (1, 3, '.', LGREY),
]
