"""First draft of the title picture: a ringed planet in a starry sky over a
glowing horizon, three ranges of hills and a rocky foreground. The sky, glow,
hills and rocks are painted; the planet and its ring are drawn by hand, pixel
by pixel, at half-block resolution (PLANET).

Coordinates are screen pixels from the picture's top left (column 1, row 3),
47 x 21 cells = 376 x 336 pixels.
"""
import math

from cells import (BLACK, BLUE, CYAN, MAGENTA, LMAGENTA, LBLUE, LCYAN, WHITE, DGREY, LGREY,
                   BROWN, YELLOW, RED, FULL, LOWER, UPPER, LIGHT, DARK, level, looks)

WIDTH, HEIGHT = 47, 21
W, H = WIDTH * 8, HEIGHT * 16

L, D = 'light', 'dark'
SKY = looks(BLACK, BLUE, (MAGENTA, BLUE, L), (MAGENTA, BLUE, D), MAGENTA, (LMAGENTA, MAGENTA, D),
            LMAGENTA)
FAR = looks((MAGENTA, BLUE, L), (MAGENTA, BLUE, D), MAGENTA)
MID = looks(BLUE, (LBLUE, BLUE, L), LBLUE)
ROCK = looks(DGREY, (DGREY, LGREY, D), LGREY, LGREY, (WHITE, LGREY, D), WHITE)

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
    return h if h is not None else sky(x, y)


# Stars: (column, row) within the picture, character, colour.
STARS = [
    (3, 1, '.', DGREY), (7, 2, '.', LGREY), (2, 7, '.', DGREY),
    (31, 1, '.', LGREY), (36, 3, '+', LGREY), (42, 1, '.', DGREY), (45, 5, '.', LGREY),
    (39, 7, '.', DGREY), (27, 0, '.', DGREY), (44, 0, '+', WHITE), (8, 0, '.', LGREY),
    (20, 0, '.', DGREY), (33, 6, '.', DGREY), (14, 8, '.', DGREY), (1, 3, '.', LGREY),
]


# The planet, one character a pixel: a pixel is half a cell, 8 x 8 screen
# pixels, and two rows of the drawing make one row of cells, from the
# picture's top left. The disc is lit from the upper left; its shading steps
# down through the shades cell by cell (a shade fills a whole cell, so it
# stands on both rows of a pair). The ring, tilted with its right end up,
# passes behind the disc at the top and in front of it at the bottom: the
# near side yellow, the far side brown, red where the planet's shadow falls
# on it, brown corners softening the near side's steps. A cell's two halves
# take the brighter colour in front, the darker behind, so one of them is
# always a colour the background can show.
PLANET = [
    '..................................',
    '.............cCCcb................',
    '............CCC#+c=rroooo.........',
    '..........oCCCC#+c=c.....ooo......',
    '........oo.CCWC#+c=-........o.....',
    '......oo..CCCWC#+c=-b.....YYY.....',
    '....oo....CCCC#+c=-bb....yYo......',
    '...o......CCCC#+c=-bb..YYyo.......',
    '..o........#+cc=cbbbYYYYo.........',
    '..YYYYY....#+cc=YYYYYo............',
    '....oYYYYYYYYYYYbbb...............',
    '..............bbb.................',
]

# Plain colours and shades (character, foreground over background).
PIXELS = {'W': WHITE, 'C': LCYAN, 'c': CYAN, 'b': BLUE, 'Y': YELLOW, 'o': BROWN, 'r': RED}
SHADES = {'#': (DARK, LCYAN, CYAN), '+': (LIGHT, LCYAN, CYAN), '=': (DARK, CYAN, BLUE),
          '-': (LIGHT, CYAN, BLUE), 'y': (DARK, YELLOW, BROWN)}


def planet_cell(upper, lower):
    """The cell of two pixels of PLANET, or None where both are sky."""
    if upper == lower == '.':
        return None
    if upper == lower:
        if upper in SHADES:
            ch, fg, bg = SHADES[upper]
            return ch, bg << 4 | fg
        return FULL, PIXELS[upper]
    if upper in SHADES or lower in SHADES:
        raise ValueError('a shade fills its whole cell')
    a, b = PIXELS.get(upper, BLACK), PIXELS.get(lower, BLACK)
    if a == BLACK:
        return LOWER, b
    if b == BLACK or b < 8:
        return UPPER, b << 4 | a
    if a < 8:
        return LOWER, a << 4 | b
    raise ValueError('two bright colours in one cell')


def planet_cells():
    """(column, row, character, attribute) of the planet's cells, 0-based
    within the picture."""
    for r in range(0, len(PLANET), 2):
        for x, (upper, lower) in enumerate(zip(PLANET[r], PLANET[r + 1])):
            c = planet_cell(upper, lower)
            if c:
                yield x, r // 2, c[0], c[1]
