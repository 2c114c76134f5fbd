"""The title's "zorv" logo: rows 3 to 6, columns 49 to 79.

Drawn by hand on a grid of half cells: two to a cell across, one to a half
row down, so 62 x 8. Four bold lowercase letters seven pixels tall, their
strokes two columns wide and two pixels high; the fill runs from white at
the top through light cyan and cyan to blue, a colour to each row of cells,
and a dark grey drop shadow falls one pixel down and one column right.
"""
from cells import BLUE, CYAN, LCYAN, WHITE, DGREY
import pixels

LETTERS = {
    'z': ['##############',
          '##############',
          '........######',
          '......######..',
          '..######......',
          '##############',
          '##############'],
    'o': ['..##########..',
          '##############',
          '####......####',
          '####......####',
          '####......####',
          '##############',
          '..##########..'],
    'r': ['####..######',
          '############',
          '######......',
          '####........',
          '####........',
          '####........',
          '####........'],
    'v': ['####......####',
          '####......####',
          '.####....####.',
          '.####....####.',
          '..####..####..',
          '..####..####..',
          '....######....'],
}
GAP = 2  # half cells between letters
WIDTH, HEIGHT = 62, 8

# The fill's colour by pixel row: one colour to a row of cells.
FILL = [WHITE, WHITE, LCYAN, LCYAN, CYAN, CYAN, BLUE]
SHADOW = DGREY
BLACK = 0


def grid():
    """62 x 8 half cells, each a palette colour."""
    g = [[BLACK] * WIDTH for _ in range(HEIGHT)]
    body = set()
    x = 0
    for ch in 'zorv':
        rows = LETTERS[ch]
        for y, line in enumerate(rows):
            for i, p in enumerate(line):
                if p == '#':
                    body.add((x + i, y))
        x += len(rows[0]) + GAP
    for bx, by in body:
        sx, sy = bx + 2, by + 1
        if sx < WIDTH and sy < HEIGHT:
            g[sy][sx] = SHADOW
    for bx, by in body:
        g[by][bx] = FILL[by]
    # A bright fill and the shadow cannot share a cell: there the fill wins.
    for cy in range(0, HEIGHT, 2):
        for cx in range(0, WIDTH, 2):
            q = [(cx + dx, cy + dy) for dy in (0, 1) for dx in (0, 1)]
            if any(g[y][x] == SHADOW for x, y in q) and any(g[y][x] > 8 for x, y in q):
                for x, y in q:
                    if g[y][x] == SHADOW:
                        g[y][x] = BLACK
    return g


def cells():
    g = grid()

    def paint(x, y):
        return g[int(y)][int(x * 2)]

    return [[pixels.cell(paint, c, r, 1, 1, shades=False) for c in range(31)] for r in range(4)]
