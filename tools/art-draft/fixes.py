#!/usr/bin/env python3
"""Hand corrections to the drafted pictures, cell by cell.

    tools/art-draft/fixes.py <dir-with-drafted-bins>

Each fix is (column, row, character, attribute) at 1-based screen positions.
"""
import os
import sys

from cells import Bin, FULL, UPPER

FIXES = {
    'title.bin': [],
    'closing.bin': [],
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
