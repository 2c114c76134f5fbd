"""The text of a captured VGA text screen (mode 3: 720x400, 80x25 cells of
9x16 pixels), read back cell by cell against the VGA font that the headless
display draws with (console-data's default8x16), and where the hardware
cursor shows. Only printable ASCII is read: any other cell reads as "?"."""

import gzip

FONT = "/usr/share/consolefonts/default8x16.psf.gz"
COLUMNS, ROWS = 80, 25
CELL_WIDTH, CELL_HEIGHT = 9, 16
# The ninth column of a cell repeats the eighth only for the line-drawing
# characters; the font is eight columns wide.
GLYPH_WIDTH = 8
PSF1_MODE_512 = 0x01
UNICODE_END, UNICODE_SEQUENCE = 0xFFFF, 0xFFFE
# The console font is the VGA's with a few glyphs redrawn; these are the
# VGA's, as the display draws them (platform/display/embed_font.cpp).
VGA_SHAPES = {
    "0": bytes([0x00, 0x00, 0x3C, 0x66, 0xC3, 0xC3, 0xDB, 0xDB, 0xC3, 0xC3, 0x66, 0x3C, 0x00, 0x00,
                0x00, 0x00]),
    "@": bytes([0x00, 0x00, 0x00, 0x7C, 0xC6, 0xC6, 0xDE, 0xDE, 0xDE, 0xDC, 0xC0, 0x7C, 0x00, 0x00,
                0x00, 0x00]),
    "-": bytes([0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                0x00, 0x00]),
}


def _ascii_glyphs(path=FONT):
    """Each printable ASCII character's glyph (16 row bytes), keyed by the
    glyph: a PSF 1 font names its glyphs' characters in its Unicode table."""
    data = gzip.open(path).read()
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE_512 else 256
    table = data[4 + count * height:]
    by_glyph = {}
    glyph, in_sequence = 0, False
    for at in range(0, len(table) - 1, 2):
        code = table[at] | table[at + 1] << 8
        if code == UNICODE_END:
            glyph, in_sequence = glyph + 1, False
        elif code == UNICODE_SEQUENCE:
            in_sequence = True
        elif not in_sequence and 0x20 < code < 0x7F and glyph < count:
            if chr(code) not in VGA_SHAPES:
                rows = bytes(data[4 + glyph * height: 4 + (glyph + 1) * height])
                by_glyph.setdefault(rows, chr(code))
    by_glyph.update({rows: character for character, rows in VGA_SHAPES.items()})
    return by_glyph


_GLYPHS = None


def _cell_pixels(picture, column, row):
    """The cell's 8x16 glyph pixels (1-based column and row)."""
    _, _, rows = picture
    top, left = (row - 1) * CELL_HEIGHT, (column - 1) * CELL_WIDTH
    return [rows[top + y][left:left + GLYPH_WIDTH] for y in range(CELL_HEIGHT)]


def _shape(pixels, colour):
    """The cell as glyph row bytes, a bit set where it shows `colour`."""
    return bytes(sum(0x80 >> x for x, p in enumerate(line) if p == colour) for line in pixels)


def cell_text(picture, column, row):
    global _GLYPHS
    if _GLYPHS is None:
        _GLYPHS = _ascii_glyphs()
    pixels = _cell_pixels(picture, column, row)
    colours = {p for line in pixels for p in line}
    if len(colours) == 1:
        return " "
    if len(colours) == 2:
        for colour in colours:
            found = _GLYPHS.get(_shape(pixels, colour))
            if found:
                return found
    return "?"


def screen_rows(picture):
    """The 25 rows of the screen as text, 80 characters each."""
    return ["".join(cell_text(picture, c, r) for c in range(1, COLUMNS + 1))
            for r in range(1, ROWS + 1)]


def cursor_shown(picture, column, row):
    """Whether the cell holds nothing but the hardware cursor: an underline
    across the cell in its last scan lines (the normal shape), the rest one
    colour. A blinking cursor shows in about half the pictures."""
    pixels = _cell_pixels(picture, column, row)
    background = pixels[0][0]
    lit = [y for y, line in enumerate(pixels) if any(p != background for p in line)]
    whole = all(all(p != background for p in pixels[y]) for y in lit)
    return bool(lit) and whole and min(lit) >= CELL_HEIGHT - 4
