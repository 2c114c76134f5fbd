#!/usr/bin/env python3
"""Draws drafts of the title and closing pictures over copies of the BIN
files in app/art, leaving frames, borders, panel, patterns, the closing
logo and the texts as they are. The drafts are then corrected by hand
(fixes.py).

    tools/art-draft/draft.py <output-dir> [title|closing ...]
"""
import os
import sys

import cells
import closing
import pixels
import raster
import title
import title_logo

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'app', 'art')


def draw_title(out):
    b = cells.Bin(os.path.join(ART, 'title.bin'))
    pic = pixels.draw(title.paint, title.WIDTH, title.HEIGHT)
    b.blit(1, 3, pic)
    for x, y, ch, colour in title.STARS:
        c, a = b.get(1 + x, 3 + y)
        if c == ord(' ') and a >> 4 == 0:
            b.put(1 + x, 3 + y, ch, colour)
    b.blit(49, 3, title_logo.cells())
    b.save(os.path.join(out, 'title.bin'))


def draw_closing(out):
    b = cells.Bin(os.path.join(ART, 'closing.bin'))
    b.blit(4, 2, raster.draw(closing.paint, closing.WIDTH, closing.HEIGHT, closing.COLOURS))
    for x, y, ch, attr in closing.STARS:
        if b.get(4 + x, 2 + y) == (ord(' '), 0x11):
            b.put(4 + x, 2 + y, ch, attr)
    b.save(os.path.join(out, 'closing.bin'))


def main():
    out = sys.argv[1]
    which = sys.argv[2:] or ['title', 'closing']
    os.makedirs(out, exist_ok=True)
    for name in which:
        {'title': draw_title, 'closing': draw_closing}[name](out)


if __name__ == '__main__':
    main()
