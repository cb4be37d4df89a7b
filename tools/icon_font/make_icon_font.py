#!/usr/bin/python3
"""Builds the title bar's icon font from the outlines below and writes it in the three formats
the page's style sheet names: iconfont.woff2, iconfont.woff and iconfont.ttf.

The glyphs are drawn for the title bar's buttons: 16 px glyphs, centred in a 36 x 60 button
whose line height is 60 px. The font's ascent and descent put the middle of the line box at the
glyphs' centre, so each icon sits in the middle of its button. Output is the same bytes on every
run (fixed timestamps, no names of the machine).

Usage: /usr/bin/python3 tools/icon_font/make_icon_font.py --out DIR
"""

import argparse
import math
import os

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib import TTFont, sfnt

# One pixel of the 16 px design is 64 font units.
UNITS_PER_EM = 1024
PX = UNITS_PER_EM // 16
ASCENT, DESCENT = 896, 128
# The line box's middle, where every icon's centre goes, and the advance's middle.
CENTRE_X, CENTRE_Y = UNITS_PER_EM // 2, (ASCENT - DESCENT) // 2
# 2001-01-01, seconds since 1904: a fixed date keeps the output the same on every build.
TIMESTAMP = 3061152000

# The outlines, in pixels of the 16 px design from the glyph's centre, y up. Outer contours run
# clockwise and holes counter-clockwise, as TrueType fills them. Like the system's own caption
# buttons: a 10 px bar, square and cross drawn with 1.25 px lines.
SIDE = 10.0
STROKE = 1.25


def rectangle(left, bottom, right, top):
    """Clockwise."""
    return [(left, bottom), (left, top), (right, top), (right, bottom)]


def cross(half_side, stroke):
    """Two bars along the diagonals of a square, their ends cut square, as one clockwise
    contour: each arm's two corners, then the corner where it meets the next arm."""
    d = stroke / 2
    length = half_side * math.sqrt(2) - d  # the outer corners of each end reach the square
    counter_clockwise = []
    for quarter in range(4):
        angle = math.radians(45 + 90 * quarter)
        ux, uy = math.cos(angle), math.sin(angle)  # along the arm
        nx, ny = -uy, ux  # its left
        counter_clockwise += [
            (length * ux - d * nx, length * uy - d * ny),
            (length * ux + d * nx, length * uy + d * ny),
            (d * ux + d * nx, d * uy + d * ny),
        ]
    return counter_clockwise[::-1]


GLYPHS = [
    # code point, glyph name, contours
    (0xE650, "hide", [rectangle(-SIDE / 2, -STROKE / 2, SIDE / 2, STROKE / 2)]),
    (0xE651, "maximize", [
        rectangle(-SIDE / 2, -SIDE / 2, SIDE / 2, SIDE / 2),
        rectangle(-SIDE / 2 + STROKE, -SIDE / 2 + STROKE,
                  SIDE / 2 - STROKE, SIDE / 2 - STROKE)[::-1],
    ]),
    (0xEAF2, "close", [cross(SIDE / 2, STROKE)]),
]


def draw(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        points = [(round(CENTRE_X + x * PX), round(CENTRE_Y + y * PX)) for x, y in contour]
        pen.moveTo(points[0])
        for point in points[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.glyph()


def build():
    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupHead(unitsPerEm=UNITS_PER_EM, created=TIMESTAMP, modified=TIMESTAMP)
    names = [".notdef"] + [name for _, name, _ in GLYPHS]
    builder.setupGlyphOrder(names)
    builder.setupCharacterMap({code: name for code, name, _ in GLYPHS})
    glyphs = {".notdef": TTGlyphPen(None).glyph()}
    glyphs.update({name: draw(contours) for _, name, contours in GLYPHS})
    builder.setupGlyf(glyphs)
    glyf = builder.font["glyf"]
    builder.setupHorizontalMetrics(
        {name: (UNITS_PER_EM, getattr(glyf[name], "xMin", 0)) for name in names})
    builder.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    # Names for Windows' platform only, and no glyph names: the font stays small.
    builder.setupNameTable({"familyName": "Qorvi Title Bar", "styleName": "Regular",
                            "fullName": "Qorvi Title Bar", "psName": "QorviTitleBar"}, mac=False)
    builder.setupOS2(version=4, sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                     usWinAscent=ASCENT, usWinDescent=DESCENT,
                     # REGULAR and USE_TYPO_METRICS: every platform takes the same line box.
                     fsSelection=(1 << 6) | (1 << 7), achVendID="QRVI")
    builder.setupPost(keepGlyphNames=False)
    return builder.font


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", required=True, help="folder for the three font files")
    out = parser.parse_args().out
    os.makedirs(out, exist_ok=True)
    ttf = os.path.join(out, "iconfont.ttf")
    build().save(ttf)
    # The woff's tables stay uncompressed (as the format allows): the program's table compresses
    # them better, beside a woff2 that is compressed already.
    sfnt.ZLIB_COMPRESSION_LEVEL = 0
    for flavor in ("woff", "woff2"):
        font = TTFont(ttf, recalcTimestamp=False)
        font.flavor = flavor
        font.save(os.path.join(out, "iconfont." + flavor))


if __name__ == "__main__":
    main()
