#!/usr/bin/env python3
"""Draws Corvale's icon: a rounded tile with an open ring (a 'C') around three sound bars.

Writes corvale-<size>.png for each size and corvale.ico holding all of them (32-bit RGBA),
beside this script. Needs only the Python standard library.
"""
import math
import os
import struct
import zlib

SIZES = (128, 96, 64, 48, 32)
SUPERSAMPLE = 4
HERE = os.path.dirname(os.path.abspath(__file__))


def inside_rounded_square(x, y, radius):
    # Unit square [0,1]^2 with rounded corners.
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def shade(x, y):
    """Colour (r, g, b, a) of the point (x, y) of the unit square, y downwards."""
    if not (0 <= x <= 1 and 0 <= y <= 1) or not inside_rounded_square(x, y, 0.2):
        return (0, 0, 0, 0)
    t = (x + y) / 2
    background = (int(28 + 20 * t), int(120 - 60 * t), int(140 + 40 * t), 255)
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    angle = math.degrees(math.atan2(dy, dx))
    # The ring, open towards the right like a 'C'.
    if 0.30 <= r <= 0.40 and abs(angle) > 40:
        return (245, 240, 225, 255)
    # Three bars of a level meter inside the ring.
    for i, height in enumerate((0.22, 0.34, 0.16)):
        left = 0.36 + i * 0.1
        if left <= x <= left + 0.065 and abs(y - 0.5) <= height / 2:
            return (250, 200, 80, 255)
    return background


def render(size):
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    r, g, b, a = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3]:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(alpha)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def ico(images):
    # ICONDIR, then one ICONDIRENTRY per image, then the PNG images themselves.
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        out += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def main():
    images = []
    for size in SIZES:
        data = png(size, render(size))
        with open(os.path.join(HERE, f"corvale-{size}.png"), "wb") as f:
            f.write(data)
        images.append((size, data))
    with open(os.path.join(HERE, "corvale.ico"), "wb") as f:
        f.write(ico(images))


if __name__ == "__main__":
    main()
