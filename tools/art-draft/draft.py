#!/usr/bin/env python3
"""Draws first drafts of the title, banner and closing pictures over copies
of the BIN files in app/art, leaving their frames, borders, panel, patterns
and texts as they are. The drafts are then corrected by hand (fixes.py).

    tools/art-draft/draft.py <output-dir> [title|header|closing ...]
"""
import os
import sys

import cells
import closing
import logo
import title

ART = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'app', 'art')

def draw_title(out):
    b = cells.Bin(os.path.join(ART, 'title.bin'))
    pic = cells.draw(title.paint, title.WIDTH, title.HEIGHT)
    b.blit(1, 3, pic)
    for x, y, ch, attr in title.planet_cells():
        b.put(1 + x, 3 + y, ch, attr)
    for x, y, ch, colour in title.STARS:
        c, a = b.get(1 + x, 3 + y)
        if c == ord(' ') and a >> 4 == 0:
            b.put(1 + x, 3 + y, ch, colour)
    b.blit(49, 3, logo.title_logo())
    b.save(os.path.join(out, 'title.bin'))


def draw_header(out):
    b = cells.Bin(os.path.join(ART, 'header.bin'))
    b.blit(5, 2, logo.banner_logo())
    b.save(os.path.join(out, 'header.bin'))


def draw_closing(out):
    b = cells.Bin(os.path.join(ART, 'closing.bin'))
    b.blit(4, 2, closing.picture())
    b.blit(41, 1, logo.closing_logo())
    b.save(os.path.join(out, 'closing.bin'))


def main():
    out = sys.argv[1]
    which = sys.argv[2:] or ['title', 'header', 'closing']
    os.makedirs(out, exist_ok=True)
    for name in which:
        {'title': draw_title, 'header': draw_header, 'closing': draw_closing}[name](out)


if __name__ == '__main__':
    main()
