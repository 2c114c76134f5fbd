"""The title's "zorv" logo: rows 3 to 6, columns 49 to 79.

Drawn by hand on a grid of half cells: two characters to a cell across, one
row to a half row down, so 62 x 8. The letters take rows 0 to 6, a light
upper edge and a fill that darkens downward; their drop shadow falls one
half row down and one half cell right.
"""
from cells import BLACK, BLUE, CYAN, LBLUE, LCYAN, WHITE, DGREY

LETTERS = {
    'z': ['#######',
          '#######',
          '....##.',
          '...##..',
          '..##...',
          '#######',
          '#######'],
    'o': ['.#####.',
          '#######',
          '##...##',
          '##...##',
          '##...##',
          '#######',
          '.#####.'],
    'r': ['##.###',
          '######',
          '##..##',
          '##....',
          '##....',
          '##....',
          '##....'],
    'v': ['##...##',
          '##...##',
          '##...##',
          '.##.##.',
          '.##.##.',
          '..###..',
          '...#...'],
}
GAP = 1

# The fill's colour by pixel row, top to bottom: light above, darkening
# down; the shadow one pixel right and down.
FILL = [LCYAN, LCYAN, LCYAN, CYAN, CYAN, BLUE, BLUE]
SHADOW = DGREY


def grid():
    """31 x 8 pixels, each a palette colour or None."""
    g = [[None] * 31 for _ in range(8)]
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
        sx, sy = bx + 1, by + 1
        if (sx, sy) in body or sx > 30 or sy > 7:
            continue
        # No shadow sharing a cell with the light fill: two light colours
        # cannot meet in one cell.
        partner = (sx, sy ^ 1)
        if partner in body and FILL[partner[1]] >= 8:
            continue
        g[sy][sx] = SHADOW
    for bx, by in body:
        g[by][bx] = FILL[by]
    return g


def cells():
    g = grid()
    out = []
    for r in range(4):
        line = []
        for x in range(31):
            top, bottom = g[2 * r][x], g[2 * r + 1][x]
            if top == bottom:
                line.append((0x20, 0x07) if top is None else (0xDB, top))
            elif bottom is None or (top is not None and bottom < 8):
                line.append((0xDF, (bottom or 0) << 4 | top))
            elif top is None or top < 8:
                line.append((0xDC, (top or 0) << 4 | bottom))
            else:
                raise ValueError('two light colours in one cell')
        out.append(line)
    return out
