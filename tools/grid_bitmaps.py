#!/usr/bin/env python3
"""Draws the string grid's bitmaps (check boxes, radio buttons, tree-node glyphs, the filter
button) as PNG files into grid/ui/bitmaps, and writes them as one binary Qt resource into
grid/ui/grid_bitmaps_data.cpp, which the grid registers when its first instance is made (no
resource initialiser runs at program start). Every picture has the key colour (magenta) in its
corner pixels, which the grid draws transparent. Run it again after changing a picture; it needs
Qt's rcc."""
import os
import struct
import subprocess
import zlib

KEY = (255, 0, 255)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
GREY = (128, 128, 128)
LIGHT = (192, 192, 192)
BORDER = (28, 81, 128)
BLUE_BORDER = (0, 60, 116)
TICK = (33, 161, 33)
DISABLED = (200, 200, 200)
DOT = (33, 100, 200)
LEAF = (200, 160, 40)
LEAF_DARK = (120, 90, 10)


def canvas(w, h, fill=KEY):
    return [[fill for _ in range(w)] for _ in range(h)]


def rect(p, l, t, r, b, colour, fill=None):
    for y in range(t, b):
        for x in range(l, r):
            edge = x in (l, r - 1) or y in (t, b - 1)
            if edge:
                p[y][x] = colour
            elif fill is not None:
                p[y][x] = fill


def tick(p, ox, oy, colour):
    pts = [(0, 3), (1, 4), (2, 5), (3, 4), (4, 3), (5, 2), (6, 1)]
    for x, y in pts:
        for dy in (0, 1):
            p[oy + y + dy][ox + x] = colour


def circle(p, cx, cy, radius, colour, fill=None):
    for y in range(len(p)):
        for x in range(len(p[0])):
            d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
            if abs(d - radius) < 0.6:
                p[y][x] = colour
            elif fill is not None and d < radius:
                p[y][x] = fill


def check(size, checked, enabled):
    p = canvas(size, size)
    o = (size - 13) // 2
    rect(p, o, o, o + 13, o + 13, BORDER if enabled else GREY, WHITE if enabled else DISABLED)
    if checked:
        tick(p, o + 3, o + 3, TICK if enabled else GREY)
    return p


def radio(on, enabled):
    p = canvas(16, 16)
    circle(p, 8, 8, 6, BLUE_BORDER if enabled else GREY, WHITE if enabled else DISABLED)
    if on:
        circle(p, 8, 8, 2.5, DOT if enabled else GREY, DOT if enabled else GREY)
    return p


def leaf(open_):
    p = canvas(16, 16)
    rect(p, 2, 4, 14, 14, LEAF_DARK, LEAF)
    rect(p, 2, 2, 7, 5, LEAF_DARK, LEAF)
    if open_:
        for x in range(4, 15):
            p[8][x] = LEAF_DARK
    return p


def node(open_):
    p = canvas(9, 9)
    rect(p, 0, 0, 9, 9, GREY, WHITE)
    for x in range(2, 7):
        p[4][x] = BLACK
    if not open_:
        for y in range(2, 7):
            p[y][4] = BLACK
    p[8][0] = p[0][0] = KEY
    return p


def funnel():
    p = canvas(16, 16)
    for y in range(3, 9):
        for x in range(2 + (y - 3), 14 - (y - 3)):
            p[y][x] = BLACK
    for y in range(9, 14):
        p[y][7] = p[y][8] = BLACK
    return p


def write_png(path, pixels):
    h, w = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "grid", "ui", "bitmaps")
    os.makedirs(out, exist_ok=True)
    states = [(True, True), (False, True), (True, False), (False, False)]
    pictures = {}
    for i, (on, enabled) in enumerate(states):
        pictures["ESGCHK0%d" % (i + 1)] = check(20, on, enabled)
        pictures["ESGCHK0%d" % (i + 5)] = check(16, on, enabled)
        pictures["ESGRAD0%d" % (i + 1)] = radio(on, enabled)
        pictures["ESGRAD0%d" % (i + 5)] = radio(on, enabled)
    pictures["ESGLEAFCLOSE"] = leaf(False)
    pictures["ESGLEAFOPEN"] = leaf(True)
    pictures["XPNODEC"] = node(False)
    pictures["XPNODEO"] = node(True)
    pictures["ESGFILT"] = funnel()
    for name, pixels in pictures.items():
        write_png(os.path.join(out, name + ".png"), pixels)
    qrc = os.path.join(out, "grid_bitmaps.qrc")
    with open(qrc, "w") as f:
        f.write("<RCC>\n  <qresource prefix=\"/\">\n")
        for name in sorted(pictures):
            f.write("    <file alias=\"%s\">%s.png</file>\n" % (name, name))
        f.write("  </qresource>\n</RCC>\n")
    rcc = os.environ.get("RCC", "/usr/lib/qt6/libexec/rcc")
    data = subprocess.run([rcc, "--binary", "--no-compress", qrc], check=True, capture_output=True).stdout
    source = os.path.join(out, "..", "grid_bitmaps_data.cpp")
    with open(source, "w") as f:
        f.write("// Written by tools/grid_bitmaps.py: the grid's bitmaps as a binary Qt resource.\n\n")
        f.write("namespace components {\n\nextern const unsigned char kGridBitmapsResource[];\n")
        f.write("alignas(4) const unsigned char kGridBitmapsResource[] = {\n")
        for i in range(0, len(data), 16):
            f.write("    " + ", ".join("0x%02x" % b for b in data[i:i + 16]) + ",\n")
        f.write("};\n\n}  // namespace components\n")


if __name__ == "__main__":
    main()
