#!/usr/bin/env python3
"""Draws the program icon (a speech bubble holding a quill stroke) into an .ico file.

make_icon.py OUTPUT.ico -- 16, 32 and 48 pixel images, 32-bit with alpha.
"""
import math
import struct
import sys


def pixel(size, x, y):
    """RGBA of one pixel of the icon at the given size (supersampled 4x4)."""
    acc = [0.0, 0.0, 0.0, 0.0]
    n = 4
    for sy in range(n):
        for sx in range(n):
            u = (x + (sx + 0.5) / n) / size
            v = (y + (sy + 0.5) / n) / size
            acc = [a + b for a, b in zip(acc, sample(u, v))]
    return tuple(int(round(c / (n * n))) for c in acc)


def sample(u, v):
    # A rounded bubble from (0.06, 0.08) to (0.94, 0.78) with a tail at the lower left.
    inside = rounded_rect(u, v, 0.06, 0.08, 0.94, 0.78, 0.18)
    tail = triangle(u, v, (0.22, 0.70), (0.44, 0.74), (0.16, 0.94))
    if not (inside or tail):
        return (0, 0, 0, 0)
    # Vertical gradient from light to deep blue.
    t = max(0.0, min(1.0, (v - 0.08) / 0.86))
    top, bottom = (92, 160, 230), (30, 96, 178)
    r, g, b = (int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
    # A white quill stroke: a slanted, tapering band across the bubble.
    ca, sa = math.cos(math.radians(35)), math.sin(math.radians(35))
    along = (u - 0.28) * ca + (0.64 - v) * sa
    d = (u - 0.28) * sa - (0.64 - v) * ca
    width = 0.085 * max(0.0, min(1.0, along / 0.40))
    if 0.0 <= along <= 0.58 and abs(d) < width:
        return (255, 255, 255, 255)
    return (r, g, b, 255)


def rounded_rect(u, v, x0, y0, x1, y1, radius):
    if not (x0 <= u <= x1 and y0 <= v <= y1):
        return False
    cx = min(max(u, x0 + radius), x1 - radius)
    cy = min(max(v, y0 + radius), y1 - radius)
    return (u - cx) ** 2 + (v - cy) ** 2 <= radius ** 2


def triangle(u, v, a, b, c):
    def side(p, q):
        return (q[0] - p[0]) * (v - p[1]) - (q[1] - p[1]) * (u - p[0])
    s1, s2, s3 = side(a, b), side(b, c), side(c, a)
    return (s1 >= 0 and s2 >= 0 and s3 >= 0) or (s1 <= 0 and s2 <= 0 and s3 <= 0)


def image(size):
    rows = []
    for y in reversed(range(size)):  # bottom-up
        row = b""
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    and_mask = bytes(mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
