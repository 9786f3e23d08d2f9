#!/usr/bin/env python3
"""Draws Korvel's icon and writes it as a Windows .ico file (the build runs this; nothing is checked in
but the drawing below).

    make_icon.py OUTPUT.ico

The picture: a table-tennis table seen from above (dark green, white edge and centre line), a red paddle
with a wooden handle, and a white ball beside it. Every size is drawn from the same shapes (no scaling of
pixels), four samples a pixel each way, and stored as PNG, which Windows reads in icons from Vista on.
The output is the same byte for byte on every run.
"""
import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 64, 256)
SAMPLES = 4

TABLE = (0x1B, 0x5E, 0x20)
LINE = (0xF2, 0xF2, 0xF2)
PADDLE = (0xD3, 0x2F, 0x2F)
RUBBER_EDGE = (0x7F, 0x10, 0x10)
HANDLE = (0xB0, 0x7A, 0x45)
BALL = (0xFF, 0xFF, 0xFF)
BALL_SHADE = (0xC8, 0xC8, 0xC8)


def rounded_square(x, y, half, radius):
    """Whether (x, y) (centred coordinates) lies inside a square of half-side `half` with round corners."""
    dx = max(abs(x) - (half - radius), 0.0)
    dy = max(abs(y) - (half - radius), 0.0)
    return dx * dx + dy * dy <= radius * radius and abs(x) <= half and abs(y) <= half


def colour_at(u, v):
    """The colour at (u, v) in a unit square (0..1 each way, v downwards), or None where transparent."""
    x, y = u - 0.5, v - 0.5
    # The ball, top right, shaded on its lower side.
    bx, by, br = 0.70, 0.27, 0.12
    d = math.hypot(u - bx, v - by)
    if d <= br:
        return BALL_SHADE if (u - bx) + (v - by) > 0.6 * br else BALL
    # The paddle: a round blade, lower left, with its handle going down to the left.
    px, py, pr = 0.42, 0.56, 0.25
    d = math.hypot(u - px, v - py)
    if d <= pr:
        return RUBBER_EDGE if d > pr - 0.035 else PADDLE
    # The handle: a band from the blade towards the corner.
    hx, hy = u - px, v - py
    along = (-hx + hy) / math.sqrt(2)
    across = (hx + hy) / math.sqrt(2)
    if pr - 0.02 <= along <= pr + 0.26 and abs(across) <= 0.065:
        return HANDLE
    # The table under them.
    if rounded_square(x, y, 0.47, 0.10):
        if rounded_square(x, y, 0.47, 0.10) and not rounded_square(x, y, 0.42, 0.07):
            return LINE
        if abs(y) <= 0.012:
            return LINE
        return TABLE
    return None


def draw(size):
    rows = []
    for j in range(size):
        row = bytearray()
        for i in range(size):
            r = g = b = a = 0
            for sj in range(SAMPLES):
                for si in range(SAMPLES):
                    c = colour_at((i + (si + 0.5) / SAMPLES) / size, (j + (sj + 0.5) / SAMPLES) / size)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        a += 1
            n = SAMPLES * SAMPLES
            if a:
                row += bytes((r // a, g // a, b // a, (255 * a) // n))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    images = [png(s, draw(s)) for s in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(SIZES, images):
        dim = 0 if s >= 256 else s  # 0 stands for 256
        out += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    tmp = sys.argv[1] + ".tmp"
    with open(tmp, "wb") as f:
        f.write(out)
    import os
    os.replace(tmp, sys.argv[1])


if __name__ == "__main__":
    main()
