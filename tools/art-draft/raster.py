"""Turns a painted picture into text cells, the way the cells will look.

A picture is painted as a function from a point to an RGB colour, in
half-block pixels: x counts cell columns, y counts half rows, so a cell is
one pixel wide and two tall (its left and right halves are half a pixel
wide). Painting with smooth edges (coverage between 0 and 1) is what gives
anti-aliasing: every cell is sampled in its four quarters and takes, among
all the cells the screen can show (a solid colour, a half block of two
colours, a light or dark shade of one colour over another, background 0-7
only), the one that looks closest, quarter by quarter.

Shade fractions are those of the VGA's 9-dot cells: the light shade lights
2 of 9 dots, the dark shade 6 of 9, the ninth column always background.
"""
import math

from cells import PALETTE

FULL, LOWER, LEFT, RIGHT, UPPER = 0xDB, 0xDC, 0xDD, 0xDE, 0xDF
LIGHT, DARK = 0xB0, 0xB2
SPACE = 0x20

LIGHT_PART, DARK_PART = 2 / 9, 6 / 9


def mix(a, b, t):
    """Colour a moved a fraction t of the way to b."""
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t)


# The palette colours each painted look is made of, by its RGB value: a
# cell is only ever drawn with the colours its picture shows there.
MADE_OF = {tuple(p): (i,) for i, p in enumerate(PALETTE)}


def key(p):
    return (round(p[0], 3), round(p[1], 3), round(p[2], 3))


def shade(fg, bg, part):
    p = key(mix(PALETTE[bg], PALETTE[fg], part))
    MADE_OF[p] = (fg, bg)
    return p


def light(fg, bg):
    """The look of a light shade of palette colour fg over bg."""
    return shade(fg, bg, LIGHT_PART)


def dark(fg, bg):
    return shade(fg, bg, DARK_PART)


def c(i):
    return PALETTE[i]


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def clamp(v, lo=0.0, hi=1.0):
    return min(max(v, lo), hi)


# Ordered dither thresholds for a 4x4 block of cells, in [0, 1).
BAYER = [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]]


def bayer(col, row):
    return (BAYER[row % 4][col % 4] + 0.5) / 16


def ramp(v, looks, col=None, row=None, spread=1.0):
    """The look at v in [0, 1] along a ramp; with a cell given, the step is
    dithered across the cells so that neighbouring steps interleave."""
    n = len(looks)
    p = v * (n - 1)
    if col is not None:
        p += (bayer(col, row) - 0.5) * spread
    i = int(math.floor(p + 0.5))
    return looks[min(max(i, 0), n - 1)]


def is_solid(look):
    return tuple(round(v) for v in look) in SOLIDS


SOLIDS = set(PALETTE)


def field(f, looks, x, y, spread=0.6):
    """The look of a smooth field f(x, y) in [0, 1] along a ramp, decided
    once for each cell (a shade fills its cell) and dithered from cell to
    cell; where the cell's quarters fall on plain colours of the ramp, each
    quarter takes its own, so a boundary between plain colours runs at
    half-block resolution."""
    col, row = int(math.floor(x)), int(math.floor(y)) // 2
    n = len(looks)
    d = (bayer(col, row) - 0.5) * spread

    def index(v):
        return min(max(int(math.floor(v * (n - 1) + d + 0.5)), 0), n - 1)

    ic = index(f(col + 0.5, row * 2 + 1.0))
    ih = index(f(math.floor(x * 2) / 2 + 0.25, math.floor(y) + 0.5))
    if ih != ic and is_solid(looks[ih]) and is_solid(looks[ic]):
        return looks[ih]
    return looks[ic]


def weight(a, b):
    """Squared distance of two colours, weighted roughly as the eye does."""
    dr, dg, db = a[0] - b[0], a[1] - b[1], a[2] - b[2]
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db


def candidates(fgs, bgs):
    """(character, attribute, quarter colours TL TR BL BR, cost) of every
    cell that can be shown with the given colours."""
    out = []
    for k in fgs:
        q = (c(k),) * 4
        if k < 8:
            out.append((SPACE, k << 4 | (7 if k == 0 else k), q, 0))
        else:
            out.append((FULL, k, q, 0))
    for f in fgs:
        for b in bgs:
            if f == b:
                continue
            F, B = c(f), c(b)
            out.append((UPPER, b << 4 | f, (F, F, B, B), 1))
            out.append((LOWER, b << 4 | f, (B, B, F, F), 1))
            out.append((LEFT, b << 4 | f, (F, B, F, B), 2))
            out.append((RIGHT, b << 4 | f, (B, F, B, F), 2))
            lq, dq = light(f, b), dark(f, b)
            out.append((LIGHT, b << 4 | f, (lq,) * 4, 3))
            out.append((DARK, b << 4 | f, (dq,) * 4, 6))
    return out


def quarters(paint, col, row, n=4, used=None):
    """The average colour of each quarter of a cell (TL, TR, BL, BR). Where a
    shade meets a plain colour in one cell, the shade gives way to the
    colour it mostly shows: a shape's edge over a shaded background becomes
    a clean half block."""
    samples = []
    for qy in (0, 1):
        for qx in (0, 1):
            q = []
            for sy in range(n):
                for sx in range(n):
                    x = col + (qx + (sx + 0.5) / n) * 0.5
                    y = row * 2 + qy + (sy + 0.5) / n
                    q.append(key(paint(x, y)))
            samples.append(q)
    looks = set(p for q in samples for p in q)
    shades = [p for p in looks if len(MADE_OF[p]) == 2]
    solids = [p for p in looks if len(MADE_OF[p]) == 1]
    if shades and solids:
        swap = {}
        for p in shades:
            fg, bg = MADE_OF[p]
            # A light shade mostly shows its background, a dark one its foreground.
            lightness = sum((p[i] - PALETTE[bg][i]) ** 2 for i in range(3)) < sum(
                (p[i] - PALETTE[fg][i]) ** 2 for i in range(3))
            swap[p] = PALETTE[bg] if lightness else PALETTE[fg]
        samples = [[swap.get(p, p) for p in q] for q in samples]
    out = []
    for q in samples:
        if used is not None:
            for p in q:
                used.update(MADE_OF[key(p)])
        m = len(q)
        out.append((sum(p[0] for p in q) / m, sum(p[1] for p in q) / m, sum(p[2] for p in q) / m))
    return out


def best(q, cands, bias=1.0):
    """The candidate closest to the sampled quarters; a small cost for
    texture keeps flat areas solid where a shade is no better."""
    best_c, best_e = None, None
    for ch, attr, cq, cost in cands:
        e = (weight(q[0], cq[0]) + weight(q[1], cq[1]) + weight(q[2], cq[2]) +
             weight(q[3], cq[3]))
        # The cell's average counts too: shades are seen as their mix.
        m = ((q[0][0] + q[1][0] + q[2][0] + q[3][0]) / 4, (q[0][1] + q[1][1] + q[2][1] + q[3][1]) / 4,
             (q[0][2] + q[1][2] + q[2][2] + q[3][2]) / 4)
        cm = ((cq[0][0] + cq[1][0] + cq[2][0] + cq[3][0]) / 4,
              (cq[0][1] + cq[1][1] + cq[2][1] + cq[3][1]) / 4,
              (cq[0][2] + cq[1][2] + cq[2][2] + cq[3][2]) / 4)
        e += 4 * weight(m, cm) + cost * 400 * bias
        if best_e is None or e < best_e:
            best_c, best_e = (ch, attr), e
    return best_c


def draw(paint, cols, rows, colours, n=4, where=None):
    """Rows of (character, attribute) for a picture cols x rows cells.
    colours: the palette colours the picture may use. where(col, row), when
    given, limits the cells converted (others are None)."""
    allowed = set(colours)
    cache = {}
    out = []
    for r in range(rows):
        line = []
        for col in range(cols):
            if where is not None and not where(col, r):
                line.append(None)
                continue
            used = set()
            q = quarters(paint, col, r, n, used)
            fgs = sorted(used & allowed)
            bgs = [k for k in fgs if k < 8] or [0]
            k = (tuple(fgs), tuple(bgs))
            if k not in cache:
                cache[k] = candidates(fgs, bgs)
            line.append(best(q, cache[k]))
        out.append(line)
    return out


def preview(paint, cols, rows, path, scale=8):
    """The painted picture itself, before it becomes cells: scale screen
    pixels to a half-block pixel."""
    from vga import write_png
    out = []
    for py in range(rows * 2 * scale):
        line = bytearray()
        for px in range(cols * scale):
            p = paint((px + 0.5) / scale, (py + 0.5) / scale)
            line += bytes(int(min(max(v, 0), 255)) for v in p)
        out.append(bytes(line))
    write_png(path, cols * scale, rows * 2 * scale, out)


def steps(*pairs):
    """A ramp with wide plain colours and narrow shades between them:
    (look, width) pairs, widths in steps."""
    out = []
    for look, n in pairs:
        out.extend([look] * n)
    return out


def coverage(inside, col, y, nx=8, ny=4):
    """The part of the pixel at cell column col, half row y, where inside()."""
    n = 0
    for sx in range(nx):
        for sy in range(ny):
            n += bool(inside(col + (sx + 0.5) / nx, y + (sy + 0.5) / ny))
    return n / (nx * ny)


def main_colour(look):
    """The palette colour a look mostly shows."""
    made = MADE_OF[key(look)]
    if len(made) == 1:
        return made[0]
    fg, bg = made
    return bg if key(look) == key(light(fg, bg)) else fg


def rim(inside, look_of, behind, x, y):
    """A shape's look at (x, y) with its rim shaded a cell at a time: a cell
    the shape only partly covers, its two halves alike, takes a shade of the
    shape's colour and the colour behind (a palette colour, or a function
    giving the look behind at a point), light or dark by how much of the
    cell the shape covers; elsewhere the shape's own look where inside(),
    else None."""
    col, half = math.floor(x), math.floor(y)
    top = half - half % 2
    here = coverage(inside, col, half)
    other = coverage(inside, col, top + 1 if half == top else top)
    mean = (here + other) / 2
    if 0.12 < mean < 0.88 and abs(here - other) < 0.6:
        a = main_colour(look_of(col + 0.5, top + 1.0))
        b = behind if isinstance(behind, int) else main_colour(behind(col + 0.5, top + 1.0))
        if a != b:
            if b < 8:
                return dark(a, b) if mean > 0.55 else light(a, b)
            if a < 8:
                return light(b, a) if mean > 0.55 else dark(b, a)
    return look_of(x, y) if inside(x, y) else None
