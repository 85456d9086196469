#!/usr/bin/env python3
"""Draws the application icon (a chip with the letter S) and writes sorvane.ico.

The icon holds two 16-colour images, 32x32 and 16x16. Run from any directory:
    python3 make_icon.py
"""
import os
import struct

# The standard 16-colour palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
TRANSPARENT = None
PIN = 7  # light grey
BODY = 4  # dark blue
EDGE = 8  # dark grey
LETTER = 11  # yellow

LETTER_S = [
    ".###.",
    "#...#",
    "#....",
    ".###.",
    "....#",
    "#...#",
    ".###.",
]


def draw(size):
    """Returns rows (top first) of palette indices or TRANSPARENT."""
    pins = size // 8
    pixels = [[TRANSPARENT] * size for _ in range(size)]
    for first in range(pins + pins // 2, size - 2 * pins, 2 * pins):
        for i in range(first, first + pins):
            for j in range(pins):
                pixels[j][i] = pixels[size - 1 - j][i] = PIN
                pixels[i][j] = pixels[i][size - 1 - j] = PIN
    for y in range(pins, size - pins):
        for x in range(pins, size - pins):
            border = y in (pins, size - pins - 1) or x in (pins, size - pins - 1)
            pixels[y][x] = EDGE if border else BODY
    scale = max(1, (size - 2 * pins) // 8)
    left = (size - len(LETTER_S[0]) * scale) // 2
    top = (size - len(LETTER_S) * scale) // 2
    for gy, row in enumerate(LETTER_S):
        for gx, cell in enumerate(row):
            if cell == "#":
                for dy in range(scale):
                    for dx in range(scale):
                        pixels[top + gy * scale + dy][left + gx * scale + dx] = LETTER
    return pixels


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def image_data(pixels):
    size = len(pixels)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    colour = b""
    mask = b""
    for row in reversed(pixels):
        nibbles = [0 if p is TRANSPARENT else p for p in row]
        colour += padded(bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2)))
        bits = bytearray(size // 8)
        for x, p in enumerate(row):
            if p is TRANSPARENT:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += padded(bytes(bits))
    return header + palette + colour + mask


def main():
    images = [image_data(draw(size)) for size in (32, 16)]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for size, data in zip((32, 16), images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "sorvane.ico")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
