"""Turns a painted picture into text cells.

A picture is a function from a screen pixel (x, y), in the 8x16-pixel cells
of 80x25 text mode, to a look: a palette colour, or a light or dark shade of
one colour over another (looks()). Each cell is sampled in quarters; a cell
whose halves show one look gets it whole, two plain colours give a half
block (upper/lower, or left/right for a column edge), and a shade meeting
another look gives way to the colour it mostly shows.
"""

PALETTE = [
    (0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170),
    (170, 0, 0), (170, 0, 170), (170, 85, 0), (170, 170, 170),
    (85, 85, 85), (85, 85, 255), (85, 255, 85), (85, 255, 255),
    (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255),
]

BLACK, BLUE, GREEN, CYAN, RED, MAGENTA, BROWN, LGREY = range(8)
DGREY, LBLUE, LGREEN, LCYAN, LRED, LMAGENTA, YELLOW, WHITE = range(8, 16)

FULL, LOWER, LEFT, RIGHT, UPPER = 0xDB, 0xDC, 0xDD, 0xDE, 0xDF
LIGHT, DARK = 0xB0, 0xB2


# The cell of each shade look, by its RGB value.
SHADE_CELLS = {}


def key(c):
    return (round(c[0]), round(c[1]), round(c[2]))


def mix(a, b, t):
    """Colour a moved a fraction t of the way to b."""
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def smooth(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


class Bin:
    """An 80-column BIN image: character and attribute per cell."""

    def __init__(self, path):
        self.path = path
        self.data = bytearray(open(path, 'rb').read())

    def put(self, column, row, ch, attr):
        """Cell at 1-based (column, row)."""
        i = ((row - 1) * 80 + column - 1) * 2
        self.data[i] = ch if isinstance(ch, int) else ord(ch)
        self.data[i + 1] = attr

    def get(self, column, row):
        i = ((row - 1) * 80 + column - 1) * 2
        return self.data[i], self.data[i + 1]

    def blit(self, column, row, cells):
        for dy, line in enumerate(cells):
            for dx, (ch, attr) in enumerate(line):
                self.put(column + dx, row + dy, ch, attr)

    def text(self, column, row, s, attr):
        for i, ch in enumerate(s):
            self.put(column + i, row, ch, attr)

    def save(self, path=None):
        open(path or self.path, 'wb').write(self.data)


def level(v, looks):
    """The look for v in [0, 1] along a ramp of looks."""
    i = int(v * len(looks))
    return looks[min(max(i, 0), len(looks) - 1)]


def looks(*entries):
    """A ramp written out by hand: a palette colour, or (foreground,
    background, 'light' or 'dark') for a shade of one over the other."""
    out = []
    for s in entries:
        if isinstance(s, int):
            out.append(PALETTE[s])
        else:
            f, b, which = s
            c = mix(PALETTE[b], PALETTE[f], 0.25 if which == 'light' else 0.75)
            SHADE_CELLS[key(c)] = (LIGHT if which == 'light' else DARK, b << 4 | f)
            out.append(c)
    return out


def cell_of(look):
    """(character, attribute) of a whole cell in one look."""
    k = key(look)
    if k in SHADE_CELLS:
        return SHADE_CELLS[k]
    i = PALETTE.index(k)
    return (ord(' '), 0x07) if i == 0 else (FULL, i)


def solid_of(look):
    """The palette colour a look mostly shows."""
    k = key(look)
    if k in SHADE_CELLS:
        ch, attr = SHADE_CELLS[k]
        return attr >> 4 if ch == LIGHT else attr & 15
    return PALETTE.index(k)


def split(first, second, upper):
    """A cell showing palette colour first in its upper (or left) half and
    second in the other, or None when neither is a background colour. Black
    goes to the background where it can."""
    options = []
    if second < 8:
        options.append(((UPPER if upper else LEFT), second << 4 | first))
    if first < 8:
        options.append(((LOWER if upper else RIGHT), first << 4 | second))
    options.sort(key=lambda c: c[1] >> 4 != 0)
    return options[0] if options else None


def halves(paint, cx, cy, n=4):
    """The most common look in each quarter of the cell at (cx, cy) and the
    count of each look over the whole cell."""
    quarters, total = [], {}
    for qy in (0, 1):
        for qx in (0, 1):
            count = {}
            for sy in range(n * 2):
                for sx in range(n):
                    x = cx * 8 + qx * 4 + (sx + 0.5) * 4 / n
                    y = cy * 16 + qy * 8 + (sy + 0.5) * 8 / (n * 2)
                    k = key(paint(x, y))
                    count[k] = count.get(k, 0) + 1
                    total[k] = total.get(k, 0) + 1
            quarters.append(max(count, key=count.get))
    return quarters, total


def cell(paint, cx, cy):
    (tl, tr, bl, br), total = halves(paint, cx, cy)
    top = tl if tl == tr else max((tl, tr), key=total.get)
    bottom = bl if bl == br else max((bl, br), key=total.get)
    if top == bottom:
        # Left and right halves of a column edge.
        if tl == bl and tr == br and tl != tr:
            c = split(solid_of(tl), solid_of(tr), False)
            if c:
                return c
        return cell_of(top)
    a, b = solid_of(top), solid_of(bottom)
    if a == b:
        return cell_of(max((top, bottom), key=total.get))
    return split(a, b, True) or cell_of(max((top, bottom), key=total.get))


def draw(paint, width, height, allowed=None):
    """Rows of (character, attribute) for a picture painted in looks. Where
    allowed limits the attributes and a cell falls outside it, the darker of
    its two halves gives way to black."""
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            c = cell(paint, x, y)
            if allowed is not None and c[1] not in allowed and not (c[0] == 32 and c[1] < 16):
                c = fallback(c, allowed)
            row.append(c)
        rows.append(row)
    return rows


def shown(c):
    """Palette colours of the two halves of a cell (upper/left first)."""
    ch, attr = c
    f, b = attr & 15, attr >> 4
    return {FULL: (f, f), ord(' '): (b, b), UPPER: (f, b), LEFT: (f, b),
            LOWER: (b, f), RIGHT: (b, f)}.get(ch, (f, b))


def fallback(c, allowed):
    first, second = shown(c)
    brighter = max((first, second), key=lambda i: sum(PALETTE[i]))
    upper = c[0] in (UPPER, LOWER, FULL, ord(' '))
    for a, b in ((first, 0), (0, second)) if brighter == first else ((0, second), (first, 0)):
        t = split(a, b, upper) if a != b else ((FULL, a) if a else (32, 7))
        if t and t[1] in allowed:
            return t
    return (FULL, brighter) if brighter in allowed else (32, 7)
