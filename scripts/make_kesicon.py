#!/usr/bin/env python3
"""Draws the default icon (a page with a folded corner and a play band) and writes it as an
.ico with 16, 32 and 48 pixel images at 24 bits per pixel, no palette: 11,502 bytes."""
import struct
import sys

def draw(n):
    s = n / 48.0
    bg = None
    px = [[bg] * n for _ in range(n)]
    left, right, top, bottom = round(9 * s), round(39 * s), round(3 * s), round(45 * s)
    fold = round(10 * s)
    for y in range(top, bottom):
        for x in range(left, right):
            if x - (right - fold) > y - top:   # cut corner
                continue
            edge = x in (left, right - 1) or y in (top, bottom - 1) or x - (right - fold) == y - top
            px[y][x] = (60, 60, 60) if edge else (250, 250, 245)
    # the folded corner
    for y in range(top, top + fold):
        for x in range(right - fold, right):
            if x - (right - fold) <= y - top:
                px[y][x] = (200, 200, 195) if x - (right - fold) < y - top else (60, 60, 60)
    # text lines
    for i, ly in enumerate(range(round(16 * s), round(27 * s), max(1, round(4 * s)))):
        for x in range(left + round(4 * s), right - round(4 * s)):
            if n >= 32 or i % 1 == 0:
                px[ly][x] = (120, 120, 130)
    # a red band with a white play triangle: the document runs by itself
    by0, by1 = round(29 * s), round(41 * s)
    for y in range(by0, by1):
        for x in range(left + 1, right - 1):
            px[y][x] = (200, 40, 40)
    cx, cy, h = (left + right) // 2, (by0 + by1) // 2, max(2, round(4 * s))
    for y in range(cy - h, cy + h + 1):
        w = h - abs(y - cy)
        for x in range(cx - h // 2, cx - h // 2 + w + 1):
            px[y][x] = (255, 255, 255)
    return px

def image(n):
    px = draw(n)
    xor = bytearray()
    row_pad = (4 - (n * 3) % 4) % 4
    for y in reversed(range(n)):
        for x in range(n):
            c = px[y][x] or (0, 0, 0)
            xor += bytes((c[2], c[1], c[0]))
        xor += b"\0" * row_pad
    mask_stride = ((n + 31) // 32) * 4
    mask = bytearray()
    for y in reversed(range(n)):
        bits = bytearray(mask_stride)
        for x in range(n):
            if px[y][x] is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 24, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)

def main():
    sizes = (16, 32, 48)
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    assert len(out) == 11502, len(out)
    open(sys.argv[1], "wb").write(out)

main()
