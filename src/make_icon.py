"""Draws the program's Windows icon and writes it as phrase-coder.ico.

Usage: make_icon.py [OUTPUT.ico]   (default: phrase-coder.ico beside this script)

The picture: a blue rounded square holding three white bars, the window's
three file rows, the last one short like the code that a phrase gets. The ICO
holds one 48x48 image of 32 bits per pixel, stored the classic way (a DIB
rather than PNG) so every Windows version reads it. The output is the same
bytes on every run, so the committed icon can be checked against this script.
"""

import os
import struct
import sys

SIZE = 48
SAMPLES = 4  # per pixel and axis, for smooth edges

BACKGROUND = (0x1F, 0x6F, 0xD0)  # RGB
GLYPH = (0xFF, 0xFF, 0xFF)

# The rounded square: corners at 1..47 with radius 9.
SQUARE = (1.0, 1.0, 47.0, 47.0, 9.0)
# The bars: left, top, right, bottom; their ends are fully rounded.
BARS = [
    (11.0, 12.0, 37.0, 18.0),
    (11.0, 21.0, 37.0, 27.0),
    (11.0, 30.0, 26.0, 36.0),
]


def in_rounded_rect(x, y, left, top, right, bottom, radius):
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def coverage(px, py, shapes):
    """Share of the pixel's samples that fall inside any of the shapes."""
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if any(in_rounded_rect(x, y, *shape) for shape in shapes):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def pixels():
    """Rows top-down of (b, g, r, a), straight (not premultiplied) alpha."""
    bars = [(l, t, r, b, (b - t) / 2) for (l, t, r, b) in BARS]
    rows = []
    for py in range(SIZE):
        row = []
        for px in range(SIZE):
            alpha = coverage(px, py, [SQUARE])
            glyph = coverage(px, py, bars)
            rgb = [round(bg + (fg - bg) * glyph) for bg, fg in zip(BACKGROUND, GLYPH)]
            row.append((rgb[2], rgb[1], rgb[0], round(255 * alpha)))
        rows.append(row)
    return rows


def ico_bytes(rows):
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((SIZE + 31) // 32) * 4  # 1 bit a pixel, rows padded to 32 bits
    for row in reversed(rows):  # a DIB stores the bottom row first
        for b, g, r, a in row:
            colour += bytes((b, g, r, a))
        bits = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:  # set bits are transparent for readers that ignore alpha
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits

    # The height counts the colour image and the mask together.
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask

    icondir = struct.pack("<HHH", 0, 1, 1)
    offset = len(icondir) + 16
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), offset)
    return icondir + entry + image


def main():
    if len(sys.argv) > 2:
        sys.exit("usage: make_icon.py [OUTPUT.ico]")
    out = sys.argv[1] if len(sys.argv) == 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "phrase-coder.ico")
    with open(out, "wb") as f:
        f.write(ico_bytes(pixels()))


if __name__ == "__main__":
    main()
