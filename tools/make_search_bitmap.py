#!/usr/bin/env python3
"""Draws the search box button's two 16-pixel images side by side into a 24-bit .bmp.

make_search_bitmap.py OUTPUT.bmp -- image 0 a magnifier (empty box), image 1 a clear cross
(the box holds text). Magenta (255, 0, 255) is the transparent colour.
"""
import math
import struct
import sys

KEY = (255, 0, 255)
BLUE = (49, 106, 197)
GREY = (110, 110, 110)


def magnifier(x, y):
    cx, cy, r = 6.5, 6.5, 4.2
    d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    if abs(d - r) < 1.0:
        return BLUE
    # The handle from the lens towards the lower right.
    if 9 <= x <= 14 and 9 <= y <= 14 and abs(x - y) <= 1:
        return BLUE
    return KEY


def cross(x, y):
    if 3 <= x <= 12 and 3 <= y <= 12 and (abs(x - y) <= 0 or abs(x + y - 15) <= 0):
        return GREY
    if 4 <= x <= 11 and 4 <= y <= 11 and (abs(x - y) == 1 or abs(x + y - 15) == 1):
        return GREY
    return KEY


def main(path):
    width, height = 32, 16
    row_bytes = (width * 3 + 3) & ~3
    pixels = bytearray()
    for y in reversed(range(height)):  # bottom-up rows
        row = bytearray()
        for x in range(width):
            r, g, b = magnifier(x, y) if x < 16 else cross(x - 16, y)
            row += bytes((b, g, r))
        row += b"\0" * (row_bytes - len(row))
        pixels += row
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    file_header = struct.pack("<2sIHHI", b"BM", 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    with open(path, "wb") as out:
        out.write(file_header + header + pixels)


if __name__ == "__main__":
    main(sys.argv[1])
