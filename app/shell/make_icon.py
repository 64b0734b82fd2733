#!/usr/bin/env python3
"""Draws the program icon SERMON.ICO: an open book with a gold cross above
it on a deep blue tile, 32x32 and 16x16, 32-bit with alpha.

Run from this directory: python3 make_icon.py  (writes SERMON.ICO)."""
import struct


def draw(size):
    s = size / 32.0
    px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def inside_round_rect(x, y, r):
        x0, y0, x1, y1 = 1, 1, size - 2, size - 2
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    for y in range(size):
        for x in range(size):
            if inside_round_rect(x + 0.5, y + 0.5, 5 * s):
                shade = int(90 + 60 * (1 - y / size))
                px[y][x] = (25, 40, shade + 40, 255)
    # the open book: two pages meeting at the spine
    for y in range(size):
        for x in range(size):
            fx, fy = (x + 0.5) / s, (y + 0.5) / s
            spine = 16
            sag = abs(fx - spine) * 0.18
            top, bottom = 15 + sag * -1 + 2, 26 - sag
            if 5 <= fx <= 27 and top <= fy <= bottom:
                edge = fx < 6 or fx > 26 or fy > bottom - 1
                px[y][x] = (200, 190, 170, 255) if edge else (250, 246, 232, 255)
                if abs(fx - spine) < 0.6:
                    px[y][x] = (120, 100, 80, 255)
                elif int(fy) % 3 == 0 and 8 <= fx <= 24 and abs(fx - spine) > 2 and fy < bottom - 2:
                    px[y][x] = (150, 150, 165, 255)
    # the cross above the book
    for y in range(size):
        for x in range(size):
            fx, fy = (x + 0.5) / s, (y + 0.5) / s
            if (14.5 <= fx <= 17.5 and 3 <= fy <= 15) or (11 <= fx <= 21 and 6 <= fy <= 9):
                px[y][x] = (240, 190, 40, 255)
    return px


def dib(px):
    size = len(px)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = b''
    for y in reversed(range(size)):
        for (r, g, b, a) in px[y]:
            rows += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = b''
    for y in reversed(range(size)):
        bits = bytearray(mask_row)
        for x in range(size):
            if px[y][x][3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + rows + mask


def main():
    images = [dib(draw(32)), dib(draw(16))]
    sizes = [32, 16]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open('SERMON.ICO', 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main()
