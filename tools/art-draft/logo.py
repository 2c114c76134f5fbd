"""The group's logo, "zorv", in one lettering at three sizes: chunky rounded
lower case with a light upper edge, a fill shaded downward and a drop shadow.

Letters are shapes in screen pixels; each size sets the letter width, height
and stroke widths.
"""
from cells import (PALETTE, BLACK, BLUE, CYAN, LBLUE, LCYAN, WHITE, YELLOW, BROWN, RED,
                   MAGENTA, draw, level, looks)


def rrect(x, y, x0, y0, x1, y1, r):
    if not (x0 <= x < x1 and y0 <= y < y1):
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def polygon(x, y, pts):
    inside = False
    n = len(pts)
    for i in range(n):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % n]
        if (y0 > y) != (y1 > y):
            xi = x0 + (y - y0) * (x1 - x0) / (y1 - y0)
            if x < xi:
                inside = not inside
    return inside


def letter_z(x, y, w, h, sw, sh):
    if rrect(x, y, 0, 0, w, sh, sh * 0.35) or rrect(x, y, 0, h - sh, w, h, sh * 0.35):
        return True
    d = sw * 1.25
    return polygon(x, y, [(w - d, sh - 1), (w, sh - 1), (d, h - sh + 1), (0, h - sh + 1)])


def letter_o(x, y, w, h, sw, sh):
    R = min(w, h) * 0.42
    return (rrect(x, y, 0, 0, w, h, R)
            and not rrect(x, y, sw, sh, w - sw, h - sh, max(1.0, R - sw * 0.8)))


def letter_r(x, y, w, h, sw, sh):
    if rrect(x, y, 0, 0, sw, h, sw * 0.2):
        return True
    # The arm: a bar from the stem whose right end bends down a little.
    return (rrect(x, y, 0, 0, w, sh * 1.6, sh * 0.75)
            and not rrect(x, y, sw * 1.7, sh, w - sw * 0.8, h + sh, sh * 0.3))


def letter_v(x, y, w, h, sw, sh):
    d = sw * 1.15
    m = w / 2
    return polygon(x, y, [(0, 0), (d, 0), (m, h - sh * 1.5), (w - d, 0), (w, 0),
                          (m + d * 0.55, h), (m - d * 0.55, h)])


LETTERS = {'z': letter_z, 'o': letter_o, 'r': letter_r, 'v': letter_v}


class Lettering:
    """'zorv' laid out at one size: (letter, left, width) from x0, top y0."""

    def __init__(self, x0, y0, widths, gap, h, sw, sh):
        self.parts = []
        x = x0
        for ch, w in zip('zorv', widths):
            self.parts.append((LETTERS[ch], x, w))
            x += w + gap
        self.y0, self.h, self.sw, self.sh = y0, h, sw, sh

    def inside(self, x, y):
        y -= self.y0
        if not (0 <= y < self.h):
            return False
        for f, left, w in self.parts:
            if left <= x < left + w and f(x - left, y, w, self.h, self.sw, self.sh):
                return True
        return False


def styled(lettering, fill, highlight, shadow, shadow_dx=8, shadow_dy=8, light_depth=8):
    """Paint: the letters filled by height from a ramp of looks, a light
    look along their upper edges, over a drop shadow."""

    def paint(x, y):
        if lettering.inside(x, y):
            if y - lettering.y0 < lettering.sh and not lettering.inside(x, y - light_depth):
                return highlight
            return level((y - lettering.y0) / lettering.h, fill)
        if lettering.inside(x - shadow_dx, y - shadow_dy):
            return shadow
        return PALETTE[BLACK]

    return paint


L, D = "light", "dark"
BANNER_ATTRS = {0x01, 0x03, 0x09, 0x0B, 0x19, 0x39, 0x3B}

# The letters drawn by hand, one pixel a column wide and half a row tall, at
# the three sizes. Each size keeps the same build: bars as thick as the
# stems, a diagonal in the z stepping a cell at a time, a squared o, a shouldered r, a v
# narrowing to a short flat foot.
SMALL = {
    'z': ["#######",
          "#######",
          "....###",
          "###....",
          "#######",
          "#######"],
    'o': [".#####.",
          "#######",
          "##...##",
          "##...##",
          "#######",
          ".#####."],
    'r': ["##.###",
          "######",
          "###..#",
          "##....",
          "##....",
          "##...."],
    'v': ["##...##",
          "##...##",
          "##...##",
          ".##.##.",
          ".#####.",
          "..###.."],
}

MEDIUM = {
    'z': ["########",
          "########",
          "....####",
          "...####.",
          "...####.",
          "####....",
          "########",
          "########"],
    'o': [".######.",
          "########",
          "###..###",
          "##....##",
          "##....##",
          "###..###",
          "########",
          ".######."],
    'r': ["###.###",
          "#######",
          "####.##",
          "###....",
          "###....",
          "###....",
          "###....",
          "###...."],
    'v': ["###..###",
          "###..###",
          "###..###",
          "###..###",
          ".##..##.",
          ".######.",
          "..####..",
          "...##..."],
}

LARGE = {
    'z': [".#############",
          "##############",
          "##############",
          "......#######.",
          "......#######.",
          ".#######......",
          ".#######......",
          "##############",
          "##############",
          "#############."],
    'o': ["..##########..",
          ".############.",
          "##############",
          "####......####",
          "####......####",
          "####......####",
          "####......####",
          "##############",
          ".############.",
          "..##########.."],
    'r': ["####..######.",
          "#############",
          "#############",
          "######....###",
          "#####........",
          "####.........",
          "####.........",
          "####.........",
          "####.........",
          "####........."],
    'v': ["####......####",
          "####......####",
          "####......####",
          "####......####",
          ".####....####.",
          ".####....####.",
          "..####..####..",
          "..##########..",
          "...########...",
          "....######...."],
}


def bitmap_logo(font, left, top, gap, width, height, row_looks, shadow, allowed=None,
                inner_shadow=True):
    """The word in one of the fonts: letter pixel rows take their looks from
    row_looks (top first), the shadow falls one pixel right and down (not
    into the letters' counters when inner_shadow is off)."""
    pixels = {}
    x = left
    for ch in 'zorv':
        rows = font[ch]
        for dy, line in enumerate(rows):
            for dx, c in enumerate(line):
                if c == '#':
                    pixels[(x + dx, top + dy)] = row_looks[dy]
        x += len(rows[0]) + gap

    def enclosed(p):
        # Letter pixels on both sides in the row: inside a counter or notch.
        row = [q for q in pixels if q[1] == p[1]]
        return any(q[0] < p[0] for q in row) and any(q[0] > p[0] for q in row) and \
            any((p[0], y) in pixels for y in range(p[1]))

    def paint(px, py):
        p = (int(px // 8), int(py // 8))
        if p in pixels:
            return pixels[p]
        if (p[0] - 1, p[1] - 1) in pixels and (inner_shadow or not enclosed(p)):
            return shadow
        return PALETTE[BLACK]

    return draw(paint, width, height, allowed)


def banner_logo():
    """72 x 6 cells."""
    rows = looks(LCYAN, CYAN, CYAN, (LBLUE, CYAN, L), (LBLUE, CYAN, L), (LBLUE, CYAN, D),
                 (LBLUE, CYAN, D), LBLUE, LBLUE, LBLUE)
    return bitmap_logo(LARGE, 3, 1, 3, 72, 6, rows, PALETTE[BLUE], BANNER_ATTRS)


def title_logo():
    """31 x 4 cells."""
    rows = looks(LCYAN, CYAN, CYAN, LBLUE, LBLUE, LBLUE)
    return bitmap_logo(SMALL, 0, 1, 1, 31, 4, rows, PALETTE[BLUE], inner_shadow=False)


def closing_logo():
    """40 x 6 cells."""
    rows = looks(WHITE, YELLOW, YELLOW, (YELLOW, BROWN, D), (YELLOW, BROWN, D),
                 (YELLOW, BROWN, L), (YELLOW, BROWN, L), RED)
    return bitmap_logo(MEDIUM, 1, 3, 2, 40, 6, rows, PALETTE[BLUE])
