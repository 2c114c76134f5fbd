#!/usr/bin/env python3
"""Hand corrections to the drafted pictures, cell by cell.

    tools/art-draft/fixes.py <dir-with-drafted-bins>

Each fix is (column, row, character, attribute) at 1-based screen positions.
After them the steps of the title's planet and ring against the black sky get
their corners softened.
"""
import os
import sys

from cells import Bin, FULL, LOWER, UPPER, LIGHT, soften_corners

FIXES = {
    'title.bin': [
        # The ring's left end meets the disc without a gap.
        (9, 10, FULL, 0x0E),
        # The disc's dark limb meets the ring behind it.
        (29, 7, UPPER, 0x16),
        (29, 8, FULL, 0x01),
        # The far end of the ring in its brown rim, no stray red.
        (34, 6, FULL, 0x06),
        (35, 6, FULL, 0x06),
        (36, 6, LOWER, 0x06),
        (28, 6, FULL, 0x06),
        (33, 7, LIGHT, 0x6E),
        # The rim unbroken where the ring's left end turns.
        (3, 9, LOWER, 0x06),
        # No lone shade cells in the sky, no half block of one colour.
        (31, 10, FULL, 0x01),
        (22, 5, FULL, 0x03),
        # A smaller highlight on the disc.
        (13, 5, LOWER, 0x0B),
        (16, 5, FULL, 0x0B),
        (12, 6, FULL, 0x0B),
        (15, 6, FULL, 0x0B),
    ],
    'header.bin': [],
    'closing.bin': [
        # Frond tips joined to their fronds.
        (6, 5, UPPER, 0x01),
        (8, 7, UPPER, 0x05),
        # No sliver of frond inside the sun.
        (22, 8, FULL, 0x0E),
    ],
}


def main():
    out = sys.argv[1]
    for name, fixes in FIXES.items():
        b = Bin(os.path.join(out, name))
        for column, row, ch, attr in fixes:
            b.put(column, row, ch, attr)
        if name == 'title.bin':
            soften_corners(b, 1, 3, 47, 12)
        b.save()


if __name__ == '__main__':
    main()
