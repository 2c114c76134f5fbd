"""First draft of the closing picture: a striped sun setting into the sea,
its broken reflection, and a palm on a small island in front.

Coordinates are screen pixels from the picture's top left (column 4, row 2),
34 x 16 cells = 272 x 256 pixels.
"""
import math

from cells import (PALETTE, BLACK, BLUE, MAGENTA, RED, LRED, YELLOW, WHITE, BROWN, draw, level,
                   looks)

L, D = 'light', 'dark'
SKY = looks(BLUE, (MAGENTA, BLUE, L), (MAGENTA, BLUE, D), MAGENTA, (RED, MAGENTA, D), RED,
            (LRED, RED, L))
SEA = looks(MAGENTA, (MAGENTA, BLUE, D), (MAGENTA, BLUE, L), BLUE, BLUE, (BLUE, BLACK, D),
            (BLUE, BLACK, L))
GLITTER = [PALETTE[YELLOW], PALETTE[YELLOW], PALETTE[LRED], PALETTE[LRED], PALETTE[RED],
           PALETTE[RED], PALETTE[MAGENTA]]

WIDTH, HEIGHT = 34, 16
W, H = WIDTH * 8, HEIGHT * 16

HORIZON = 160.0
SX, SR = 168.0, 78.0
# Gaps cut into the sun's lower half, growing toward the horizon.
SUN_GAPS = [(152, 160), (136, 144), (122, 127)]


def sky(x, y):
    # Bands of the afterglow curve around the sun.
    d = math.hypot((x - SX) / 1.8, y - HORIZON) / (HORIZON * 1.05)
    return level(1.0 - d, SKY)


def sun(x, y):
    if (x - SX) ** 2 + (y - HORIZON) ** 2 > SR * SR or y >= HORIZON:
        return None
    for a, b in SUN_GAPS:
        if a <= y < b:
            return None
    return PALETTE[YELLOW]


def sea(x, y):
    d = (y - HORIZON) / (H - HORIZON)
    # The sun's reflection: every other half row a line of glitter under the
    # sun, narrowing and cooling toward the viewer.
    k = int((y - HORIZON) // 8)
    if k % 2 == 0:
        half = SR * 0.9 - 6 * k
        off = 8 * math.sin(k * 1.7)
        if abs(x - SX - off) < half:
            return GLITTER[min(k // 2, len(GLITTER) - 1)]
    return level(d, SEA)


# The palm: a curved trunk from the island up to the crown, and fronds that
# rise from the crown and droop toward their tips.
CROWN = (84.0, 66.0)
TRUNK = ((30.0, 250.0), (96.0, 170.0), CROWN)
FRONDS = [  # control point and tip, relative to the crown
    ((-44, -30), (-78, 18)), ((-14, -44), (-44, -34)), ((24, -44), (56, -30)),
    ((56, -24), (104, 14)), ((44, 2), (62, 40)), ((-36, 2), (-50, 40)),
]


def bezier(p0, p1, p2, t):
    u = 1 - t
    return (u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
            u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1])


def _curve_points():
    pts = []
    for i in range(49):
        t = i / 48
        x, y = bezier(*TRUNK, t)
        pts.append((x, y, 10.0 - 4.5 * t))
    cx, cy = CROWN
    for (ax, ay), (bx, by) in FRONDS:
        for i in range(41):
            t = i / 40
            x, y = bezier((cx, cy), (cx + ax, cy + ay), (cx + bx, cy + by), t)
            pts.append((x, y, 3.0 + 2.4 * (1 - t) ** 0.7))
    return pts


PALM = _curve_points()
TRUNK_POINTS = [bezier(*TRUNK, i / 48) + (10.0 - 4.5 * i / 48,) for i in range(49)]


def trunk_rim(x, y):
    """The sun side of the trunk, caught by the low light."""
    for px, py, hw in TRUNK_POINTS:
        if abs(y - py) < 3 and px + hw - 5 <= x < px + hw:
            return True
    return False


def in_palm(x, y):
    for px, py, hw in PALM:
        if abs(x - px) < hw and abs(y - py) < hw * 1.4:
            if (x - px) ** 2 + ((y - py) / 1.4) ** 2 < hw * hw:
                return True
    return False


def island(x, y):
    top = 232 + 0.004 * (x - 46) ** 2
    return x < 120 and y >= top


def paint(x, y):
    if island(x, y):
        return PALETTE[BLACK]
    if in_palm(x, y):
        return PALETTE[BROWN] if y < HORIZON + 24 and trunk_rim(x, y) else PALETTE[BLACK]
    if y >= HORIZON:
        return sea(x, y)
    s = sun(x, y)
    if s is not None:
        return s
    return sky(x, y)


def picture():
    return draw(paint, WIDTH, HEIGHT)
