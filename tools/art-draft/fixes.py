#!/usr/bin/env python3
"""Hand corrections to the drafted pictures, cell by cell.

    tools/art-draft/fixes.py <dir-with-drafted-bins>

Each fix is (column, row, character, attribute) at 1-based screen positions.
The title's planet and ring are finished in their drawing (title.PLANET).
"""
import os
import sys

from cells import Bin, FULL, UPPER

FIXES = {
    'title.bin': [],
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
        b.save()


if __name__ == '__main__':
    main()
