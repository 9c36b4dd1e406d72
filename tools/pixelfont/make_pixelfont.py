#!/usr/bin/python3
"""Builds the Zapling pixel TrueType font from the glyph table glyphs.txt.

Every lit pixel of the table becomes part of a square outline (runs of pixels are merged into
rectangles), so the font is drawn as outlines at any size. The result is the same bytes on
every run: the head table's dates are fixed.

    make_pixelfont.py OUT.ttf                write the font
    make_pixelfont.py --compare COMMITTED    build in memory and compare bytes with COMMITTED
"""

import io
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

HERE = os.path.dirname(os.path.abspath(__file__))
GLYPHS = os.path.join(HERE, "glyphs.txt")

UNITS_PER_EM = 1000
PIXEL = 100            # font units per pixel: a font height of 10 draws one pixel per screen pixel
ROWS = 9               # rows per glyph block: 7 of cap height, 2 below the baseline
CAP_ROWS = 7
ASCENT = 8 * PIXEL     # one empty row above the caps
DESCENT = 2 * PIXEL
FIXED_DATE = 3786825600  # head dates, seconds since 1904 (2024-01-01); fixed so output never changes
FAMILY = "Zapling Pixel"


def read_glyphs(path):
    glyphs = {}
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\n") for line in f]
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("char "):
            name = line[5:]
            ch = " " if name == "space" else name
            if len(ch) != 1:
                raise ValueError("bad glyph name at line %d" % (i + 1))
            rows = lines[i + 1:i + 1 + ROWS]
            if len(rows) != ROWS or any(len(r) != len(rows[0]) or set(r) - set(".#") for r in rows):
                raise ValueError("bad rows for glyph %r at line %d" % (ch, i + 1))
            glyphs[ch] = rows
            i += ROWS
        i += 1
    return glyphs


def rectangles(rows):
    """Horizontal runs of lit pixels, merged downward while the run below is identical."""
    runs = []
    for r, row in enumerate(rows):
        c = 0
        while c < len(row):
            if row[c] != "#":
                c += 1
                continue
            e = c
            while e < len(row) and row[e] == "#":
                e += 1
            runs.append([r, r + 1, c, e])
            c = e
    merged = []
    for run in runs:
        for m in merged:
            if m[1] == run[0] and m[2] == run[2] and m[3] == run[3]:
                m[1] = run[1]
                break
        else:
            merged.append(run)
    return merged


def draw(rows):
    pen = TTGlyphPen(None)
    for top, bottom, left, right in rectangles(rows):
        # Row 0 is the top of the caps; row CAP_ROWS - 1 sits on the baseline.
        y1 = (CAP_ROWS - top) * PIXEL
        y0 = (CAP_ROWS - bottom) * PIXEL
        x0, x1 = left * PIXEL, right * PIXEL
        # Clockwise outer contour (TrueType's fill direction).
        pen.moveTo((x0, y0))
        pen.lineTo((x0, y1))
        pen.lineTo((x1, y1))
        pen.lineTo((x1, y0))
        pen.closePath()
    return pen.glyph()


def build(glyph_path=GLYPHS):
    table = read_glyphs(glyph_path)
    if len(table) != 95:
        raise ValueError("expected the 95 printable ASCII glyphs, found %d" % len(table))

    order = [".notdef"] + ["uni%04X" % ord(ch) for ch in sorted(table)]
    cmap = {ord(ch): "uni%04X" % ord(ch) for ch in table}

    def left_bearing(rows):
        lit = [row.index("#") for row in rows if "#" in row]
        return min(lit) * PIXEL if lit else 0

    outlines, metrics = {}, {}
    notdef = [".####", ".#..#", ".#..#", ".#..#", ".#..#", ".#..#", ".####", ".....", "....."]
    outlines[".notdef"] = draw(notdef)
    metrics[".notdef"] = (6 * PIXEL, left_bearing(notdef))
    for ch, rows in table.items():
        name = "uni%04X" % ord(ch)
        outlines[name] = draw(rows)
        metrics[name] = ((len(rows[0]) + 1) * PIXEL, left_bearing(rows))

    fb = FontBuilder(UNITS_PER_EM, isTTF=True)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap(cmap)
    fb.setupGlyf(outlines)
    # Left side bearings follow the outlines (0 for glyphs that start in their first column).
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable({"familyName": FAMILY, "styleName": "Regular",
                       "uniqueFontIdentifier": FAMILY + " Regular 1.0",
                       "fullName": FAMILY + " Regular", "psName": "ZaplingPixel-Regular",
                       "version": "Version 1.000"})
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, sxHeight=5 * PIXEL, sCapHeight=CAP_ROWS * PIXEL,
                achVendID="ZAPL")
    fb.setupPost()
    fb.setupHead(unitsPerEm=UNITS_PER_EM, created=FIXED_DATE, modified=FIXED_DATE, fontRevision=1.0)
    fb.setupMaxp()

    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def main(argv):
    if len(argv) == 3 and argv[1] == "--compare":
        fresh = build()
        with open(argv[2], "rb") as f:
            committed = f.read()
        if fresh != committed:
            print("%s differs from the generator's output (regenerate it)" % argv[2], file=sys.stderr)
            return 1
        print("pixel font matches")
        return 0
    if len(argv) == 2 and not argv[1].startswith("--"):
        with open(argv[1], "wb") as f:
            f.write(build())
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
