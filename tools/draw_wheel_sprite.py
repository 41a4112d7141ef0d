#!/usr/bin/env python3
"""Draws content/sprites/steering_wheel.png: a white rim, three spokes and a hub on a transparent
ground, with a red mark at the top so that the player sees the wheel turn. Run it again after a
change; it needs nothing beyond Python's standard library."""
import math
import struct
import sys
import zlib

SIZE = 256
SUPER = 4  # samples per pixel along each axis


def coverage(px, py):
    """(alpha, red) of the shape at a point in 0..SIZE, centre at the middle."""
    x, y = px - SIZE / 2, py - SIZE / 2
    r = math.hypot(x, y)
    if 100 <= r <= 122:  # the rim
        # the mark: the top of the rim, within 14 degrees of straight up
        up = abs(math.degrees(math.atan2(x, -y))) <= 14
        return True, up
    if r <= 30:  # the hub
        return True, False
    if r <= 104:
        for angle in (90, 270, 180):  # spokes right, left and down (0 is up, clockwise)
            a = math.radians(angle)
            dx, dy = math.sin(a), -math.cos(a)
            along = x * dx + y * dy
            across = abs(-x * dy + y * dx)
            if along > 0 and across <= 9:
                return True, False
    return False, False


def main(path):
    rows = []
    for j in range(SIZE):
        row = bytearray([0])  # filter type 0
        for i in range(SIZE):
            hits = reds = 0
            for sj in range(SUPER):
                for si in range(SUPER):
                    inside, red = coverage(i + (si + 0.5) / SUPER, j + (sj + 0.5) / SUPER)
                    hits += inside
                    reds += inside and red
            a = hits / SUPER ** 2
            if hits:
                red_share = reds / hits
                rgb = (255, int(255 * (1 - red_share) + 60 * red_share), int(255 * (1 - red_share) + 40 * red_share))
            else:
                rgb = (255, 255, 255)
            row += bytes((*rgb, int(round(255 * a))))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "content/sprites/steering_wheel.png")
