#!/usr/bin/env python3
"""Shows a BIN file as the VGA does in text mode: 9x16 cells from the Linux
console's 8x16 font, the ninth dot repeated for 0xC0-0xDF and background
elsewhere, the 16 standard colours. Writes a PNG, optionally a part of the
screen magnified, so a drafted picture can be looked at closely.

    tools/art-draft/vga.py in.bin out.png [left top right bottom [zoom]]

left/top/right/bottom are 1-based cell columns and rows (inclusive).
"""
import gzip
import struct
import sys
import zlib

from cells import PALETTE

FONT = '/usr/share/consolefonts/default8x16.psf.gz'


def font():
    data = gzip.open(FONT).read()
    if data[:2] != b'\x36\x04':
        raise ValueError('not a PSF1 font')
    height = data[3]
    return [data[4 + i * height:4 + (i + 1) * height] for i in range(256)], height


def write_png(path, width, height, rows):
    """rows: list of bytes objects, RGB, width*3 long."""
    raw = b''.join(b'\x00' + r for r in rows)

    def chunk(kind, body):
        c = kind + body
        return struct.pack('>I', len(body)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0,
                                                                 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    open(path, 'wb').write(png)


def render(data, left=1, top=1, right=80, bottom=None, zoom=1):
    glyphs, h = font()
    rows_total = len(data) // 160
    bottom = bottom or rows_total
    out = []
    for r in range(top, bottom + 1):
        lines = [bytearray() for _ in range(h)]
        for c in range(left, right + 1):
            i = ((r - 1) * 80 + c - 1) * 2
            ch, attr = data[i], data[i + 1]
            fg, bg = PALETTE[attr & 15], PALETTE[(attr >> 4) & 7]
            g = glyphs[ch]
            for y in range(h):
                bits = g[y]
                for x in range(9):
                    if x < 8:
                        on = bits & (0x80 >> x)
                    else:
                        on = 0xC0 <= ch <= 0xDF and bits & 1
                    lines[y] += bytes(fg if on else bg) * zoom
        for line in lines:
            for _ in range(zoom):
                out.append(bytes(line))
    write_png_rows = out
    return (right - left + 1) * 9 * zoom, len(out), write_png_rows


def main():
    a = sys.argv[1:]
    data = open(a[0], 'rb').read()
    box = [int(v) for v in a[2:6]] if len(a) >= 6 else [1, 1, 80, len(data) // 160]
    zoom = int(a[6]) if len(a) >= 7 else 1
    w, h, rows = render(data, *box, zoom=zoom)
    write_png(a[1], w, h, rows)


if __name__ == '__main__':
    main()
