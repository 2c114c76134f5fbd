"""Turns a picture painted in palette colours into text cells.

The picture is painted as a function paint(x, y): x counts cell columns, y
half rows (half-block pixels, so a cell is one pixel wide and two tall). It
returns a palette colour, or a mix: a tuple of (colour, weight) pairs, as a
shade shows two colours in a fixed proportion. Each cell is sampled finely
and takes, among the patterns the screen can show with two of the colours
painted there, the one whose quarters come closest to what was painted:

    one colour          space (background) or full block
    upper/lower halves  0xDF / 0xDC, one pixel each
    left/right halves   0xDD / 0xDE
    light shade 0xB0    2 of 9 dots foreground
    dark shade 0xB2     6 of 9 dots foreground

so a shape's edge that cuts a cell part of the way becomes a shade, a
horizontal edge a half block, a vertical one a left or right half. A cell
needs one of its colours in 0-7 (the background); where every colour painted
is bright, their dark counterparts are tried too.

A pixel is 9 dots wide and 8 tall: a circle of r pixels' height is r * 8 / 9
columns wide (ASPECT).
"""
from cells import PALETTE

FULL, LOWER, LEFT, RIGHT, UPPER = 0xDB, 0xDC, 0xDD, 0xDE, 0xDF
LIGHT, DARK = 0xB0, 0xB2
SPACE = 0x20

ASPECT = 8 / 9  # columns per pixel of height, for round shapes
LIGHT_PART, DARK_PART = 2 / 9, 6 / 9

# The background colour a bright one gives way to.
DARKER = {8: 0, 9: 1, 10: 2, 11: 3, 12: 4, 13: 5, 14: 6, 15: 7}


def mixed(a, b, part):
    """A look: colour b over a, b covering part of it."""
    if part <= 0:
        return a
    if part >= 1:
        return b
    return ((a, 1 - part), (b, part))


def weight(a, b):
    """Squared distance of two colours, weighted roughly as the eye does."""
    dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db


def solid(k):
    if k < 8:
        return (SPACE, k << 4 | (7 if k == 0 else k))
    return (FULL, k)


def patterns(a, b, shades=True):
    """(character, attribute, part of a in each quarter TL TR BL BR, cost)
    for every cell showing colours a and b."""
    out = [(None, a, (1, 1, 1, 1), 0), (None, b, (0, 0, 0, 0), 0)]
    for f, g, flip in ((a, b, False), (b, a, True)):
        if g >= 8:
            continue
        def q(parts):
            return tuple(1 - p for p in parts) if flip else parts
        attr = g << 4 | f
        out.append((UPPER, attr, q((1, 1, 0, 0)), 0.02))
        out.append((LOWER, attr, q((0, 0, 1, 1)), 0.02))
        out.append((LEFT, attr, q((1, 0, 1, 0)), 0.04))
        out.append((RIGHT, attr, q((0, 1, 0, 1)), 0.04))
        if shades:
            out.append((LIGHT, attr, q((LIGHT_PART,) * 4), 0.045))
            out.append((DARK, attr, q((DARK_PART,) * 4), 0.045))
    return out


def mix_of(a, b, part):
    """The colour seen where part of a cell shows colour a, the rest b."""
    pa, pb = PALETTE[a], PALETTE[b]
    return tuple(pb[i] + (pa[i] - pb[i]) * part for i in range(3))


def cell(paint, col, row, nx=4, ny=4, shades=True):
    """(character, attribute) of the cell at column col, row row (0-based);
    without shades, only plain colours and half blocks."""
    quarters = []
    present = set()
    for qy in (0, 1):
        for qx in (0, 1):
            acc, n = [0.0, 0.0, 0.0], 0.0
            for sy in range(ny):
                for sx in range(nx):
                    x = col + (qx + (sx + 0.5) / nx) / 2
                    y = row * 2 + qy + (sy + 0.5) / ny
                    look = paint(x, y)
                    if isinstance(look, int):
                        look = ((look, 1.0),)
                    for k, wt in look:
                        present.add(k)
                        for i in range(3):
                            acc[i] += PALETTE[k][i] * wt
                        n += wt
            quarters.append(tuple(v / n for v in acc))
    if len(present) == 1:
        return solid(present.pop())
    mean = tuple(sum(q[i] for q in quarters) / 4 for i in range(3))
    # The colours painted here; where all are bright, their dark
    # counterparts too (two bright colours cannot share a cell).
    colours = sorted(present if min(present) < 8 else present | {DARKER[k] for k in present})
    best, best_e = None, None
    for i, a in enumerate(colours):
        for b in colours[i + 1:]:
            if a >= 8 and b >= 8:
                continue
            for ch, attr, pq, cost in patterns(a, b, shades):
                cq = [mix_of(a, b, p) for p in pq]
                cm = mix_of(a, b, sum(pq) / 4)
                e = sum(weight(quarters[j], cq[j]) for j in range(4))
                e += 2 * weight(mean, cm) + cost * 30000
                # A colour not painted here costs a little more.
                e += 40000 * ((a not in present) + (b not in present))
                if best_e is None or e < best_e:
                    best, best_e = (solid(attr) if ch is None else (ch, attr)), e
    return best


def draw(paint, cols, rows):
    return [[cell(paint, c, r) for c in range(cols)] for r in range(rows)]
