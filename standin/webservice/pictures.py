"""Small pictures for the sample catalogue: preview cards and tool logos.

Everything is drawn pixel by pixel into RGB rows and written as PNG with
``zlib`` and ``struct`` only, so the web service needs no imaging library.
"""

import colorsys
import math
import struct
import zlib

PREVIEW_SIZE = (266, 150)
LOGO_SIZE = 64

# 5 x 7 block letters, one string of five "#"/"." per row.
_GLYPHS = {
    "A": (".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"),
    "B": ("####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."),
    "C": (".####", "#....", "#....", "#....", "#....", "#....", ".####"),
    "D": ("####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."),
    "E": ("#####", "#....", "#....", "####.", "#....", "#....", "#####"),
    "F": ("#####", "#....", "#....", "####.", "#....", "#....", "#...."),
    "G": (".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."),
    "H": ("#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"),
    "I": ("#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"),
    "J": ("..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."),
    "K": ("#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"),
    "L": ("#....", "#....", "#....", "#....", "#....", "#....", "#####"),
    "M": ("#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"),
    "N": ("#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"),
    "O": (".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."),
    "P": ("####.", "#...#", "#...#", "####.", "#....", "#....", "#...."),
    "Q": (".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"),
    "R": ("####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"),
    "S": (".####", "#....", "#....", ".###.", "....#", "....#", "####."),
    "T": ("#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."),
    "U": ("#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."),
    "V": ("#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."),
    "W": ("#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"),
    "X": ("#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"),
    "Y": ("#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."),
    "Z": ("#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"),
    "0": (".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."),
    "1": ("..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."),
    "2": (".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"),
    "3": ("####.", "....#", "....#", ".###.", "....#", "....#", "####."),
    "4": ("...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."),
    "5": ("#####", "#....", "####.", "....#", "....#", "#...#", ".###."),
    "6": (".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."),
    "7": ("#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."),
    "8": (".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."),
    "9": (".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."),
}


def write_png(width, height, rows):
    """PNG bytes of an 8-bit RGB picture; ``rows`` holds ``height`` byte rows of ``3 * width``."""
    if len(rows) != height or any(len(row) != 3 * width for row in rows):
        raise ValueError("rows do not match the picture size")

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\x00" + bytes(row) for row in rows)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def _rgb(hue, saturation, value):
    return tuple(int(round(c * 255)) for c in colorsys.hsv_to_rgb(hue % 1.0, saturation, value))


def _hue_of(name):
    # A stable hue per name (str hashes are salted per process, so no hash()).
    return (zlib.crc32(name.encode("utf-8")) % 360) / 360.0


def _draw_text(rows, width, height, text, x, y, scale, colour):
    for char in text.upper():
        glyph = _GLYPHS.get(char)
        if glyph is not None:
            for gy, line in enumerate(glyph):
                for gx, bit in enumerate(line):
                    if bit != "#":
                        continue
                    for py in range(y + gy * scale, y + (gy + 1) * scale):
                        for px in range(x + gx * scale, x + (gx + 1) * scale):
                            if 0 <= px < width and 0 <= py < height:
                                rows[py][3 * px:3 * px + 3] = bytes(colour)
        x += 6 * scale


def _text_width(text, scale):
    return max(0, 6 * scale * len(text) - scale)


def preview_png(name, label=None):
    """A 266 x 150 preview card for the tool ``name``: a dusky gradient in the tool's own
    colour, a soft glow, a few light streaks, and the name in block letters."""
    width, height = PREVIEW_SIZE
    hue = _hue_of(name)
    dark = _rgb(hue + 0.55, 0.55, 0.10)
    light = _rgb(hue, 0.70, 0.55)
    glow = _rgb(hue + 0.05, 0.35, 1.0)
    cx, cy = width * (0.25 + 0.5 * ((hue * 7) % 1.0)), height * 0.38
    radius2 = (height * 0.55) ** 2
    streak = 0.35 + 0.3 * ((hue * 13) % 1.0)
    rows = []
    for y in range(height):
        row = bytearray(3 * width)
        fy = y / (height - 1)
        for x in range(width):
            t = 0.6 * (x / (width - 1)) + 0.4 * (1.0 - fy)
            r = dark[0] + (light[0] - dark[0]) * t
            g = dark[1] + (light[1] - dark[1]) * t
            b = dark[2] + (light[2] - dark[2]) * t
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if d2 < radius2:
                k = (1.0 - d2 / radius2) ** 2 * 0.8
                r += (glow[0] - r) * k
                g += (glow[1] - g) * k
                b += (glow[2] - b) * k
            # thin diagonal streaks, brighter near the glow
            if (x + 2 * y) % 37 < 2 and abs(x / width - streak) < 0.35:
                r, g, b = r + (255 - r) * 0.14, g + (255 - g) * 0.14, b + (255 - b) * 0.14
            row[3 * x] = int(r)
            row[3 * x + 1] = int(g)
            row[3 * x + 2] = int(b)
        rows.append(row)
    # a darker band at the bottom behind the name
    for y in range(height - 34, height):
        row = rows[y]
        for i in range(len(row)):
            row[i] = row[i] * 11 // 20
    text = (label or name)[:20]
    scale = 3 if _text_width(text, 3) <= width - 20 else 2
    ty = height - 17 - 7 * scale // 2
    _draw_text(rows, width, height, text, 12 + 1, ty + 1, scale, (0, 0, 0))
    _draw_text(rows, width, height, text, 12, ty, scale, (245, 245, 245))
    return write_png(width, height, rows)


def logo_png(name):
    """A 64 x 64 round badge in the tool's colour holding its first letter."""
    size = LOGO_SIZE
    hue = _hue_of(name)
    ring = _rgb(hue, 0.75, 0.85)
    fill = _rgb(hue, 0.65, 0.45)
    back = (43, 43, 43)
    centre = (size - 1) / 2.0
    rows = []
    for y in range(size):
        row = bytearray(3 * size)
        for x in range(size):
            d = math.hypot(x - centre, y - centre)
            colour = fill if d < 27 else ring if d < 31 else back
            row[3 * x:3 * x + 3] = bytes(colour)
        rows.append(row)
    letter = (name[:1] or "?").upper()
    scale = 5
    _draw_text(rows, size, size, letter, (size - 5 * scale) // 2 + 1, (size - 7 * scale) // 2, scale,
               (250, 250, 250))
    return write_png(size, size, rows)
