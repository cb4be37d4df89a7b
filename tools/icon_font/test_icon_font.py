#!/usr/bin/python3
"""Checks the icon font generator: the three glyphs at their code points, each drawn where the
title bar's buttons need it, the same font in all three formats, and the same bytes every run.

Run: /usr/bin/python3 tools/icon_font/test_icon_font.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

from fontTools.pens.areaPen import AreaPen
from fontTools.ttLib import TTFont

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "make_icon_font.py")
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, HERE)

import font_addresses  # noqa: E402
FORMATS = ("ttf", "woff", "woff2")
CODE_POINTS = {0xE650: "hide", 0xE651: "maximize", 0xEAF2: "close"}
# The font keeps no glyph names; its glyphs are known by their code points.
GLYPH_NAMES = {"uniE650": "hide", "uniE651": "maximize", "uniEAF2": "close"}


def build(folder):
    subprocess.run([sys.executable, "-B", TOOL, "--out", folder], check=True)
    return {f: os.path.join(folder, "iconfont." + f) for f in FORMATS}


class IconFont(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.files = build(os.path.join(cls.temp.name, "first"))
        cls.font = TTFont(cls.files["ttf"])

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def glyph_set(self):
        return self.font.getGlyphSet()

    def test_the_three_code_points_have_their_glyphs_and_nothing_else(self):
        cmap = self.font.getBestCmap()
        self.assertEqual(sorted(cmap), sorted(CODE_POINTS))
        self.assertEqual({GLYPH_NAMES[glyph] for glyph in cmap.values()}, set(CODE_POINTS.values()))

    def test_each_glyph_is_centred_on_the_line_box_and_inside_the_em(self):
        em = self.font["head"].unitsPerEm
        ascent, descent = self.font["hhea"].ascent, -self.font["hhea"].descent
        os2 = self.font["OS/2"]
        # Every platform takes the same line box: hhea, typo and win metrics agree.
        self.assertEqual((os2.sTypoAscender, -os2.sTypoDescender, os2.sTypoLineGap),
                         (ascent, descent, 0))
        self.assertEqual((os2.usWinAscent, os2.usWinDescent), (ascent, descent))
        self.assertTrue(os2.fsSelection & (1 << 7), "USE_TYPO_METRICS")
        middle = (ascent - descent) / 2
        glyf = self.font["glyf"]
        for name in GLYPH_NAMES:
            with self.subTest(name):
                glyph = glyf[name]
                self.assertEqual(self.font["hmtx"][name], (em, glyph.xMin))
                self.assertAlmostEqual((glyph.xMin + glyph.xMax) / 2, em / 2, delta=1)
                self.assertAlmostEqual((glyph.yMin + glyph.yMax) / 2, middle, delta=1)
                # Between 8 and 12 of the 16 px a button's glyph is tall or wide.
                width = (glyph.xMax - glyph.xMin) * 16 / em
                self.assertTrue(8 <= width <= 12, width)

    def test_the_glyphs_are_a_bar_a_square_outline_and_a_cross(self):
        shapes = {}
        cmap = self.font.getBestCmap()
        for code, meant in CODE_POINTS.items():
            name = cmap[code]
            glyph = self.font["glyf"][name]
            pen = AreaPen(self.glyph_set())
            self.glyph_set()[name].draw(pen)
            box = (glyph.xMax - glyph.xMin) * (glyph.yMax - glyph.yMin)
            # Clockwise outlines give a negative area here; filled share of the bounding box.
            shapes[meant] = (glyph.numberOfContours, round(-pen.value / box, 2),
                            glyph.xMax - glyph.xMin > 4 * (glyph.yMax - glyph.yMin))
        hide, maximize, close = shapes["hide"], shapes["maximize"], shapes["close"]
        self.assertEqual(hide, (1, 1.0, True))  # one filled bar, much wider than tall
        self.assertEqual(maximize[0], 2)  # outline and hole
        self.assertTrue(0.3 < maximize[1] < 0.6, maximize)
        self.assertEqual(close[0], 1)
        self.assertTrue(0.2 < close[1] < 0.5, close)

    def test_woff_and_woff2_hold_the_same_font(self):
        tables = ("cmap", "glyf", "hmtx", "hhea", "OS/2")
        for flavor in ("woff", "woff2"):
            with self.subTest(flavor):
                other = TTFont(self.files[flavor])
                self.assertEqual(other.flavor, flavor)
                for tag in tables:
                    self.assertEqual(other[tag].compile(other), self.font[tag].compile(self.font),
                                     tag)

    def test_each_file_is_a_few_kilobytes_at_most(self):
        for flavor, path in self.files.items():
            with self.subTest(flavor):
                self.assertLess(os.path.getsize(path), 4096)

    def test_every_run_writes_the_same_bytes(self):
        again = build(os.path.join(self.temp.name, "second"))
        for flavor in FORMATS:
            with self.subTest(flavor), open(self.files[flavor], "rb") as a, \
                    open(again[flavor], "rb") as b:
                self.assertEqual(a.read(), b.read())


class FontAddresses(unittest.TestCase):
    """What the program answers on the font host, read from the built style sheet."""

    HOST = "fonts.test:8443"

    def sheet(self, *urls, rest=""):
        return ("html{margin:0}@font-face{font-family:iconfont;src:" +
                ",".join(f"url({u}) format(\"x\")" for u in urls) + "}" + rest)

    def test_the_font_face_rules_addresses_on_the_host_one_per_format(self):
        sheet = self.sheet("//fonts.test:8443/t/c/f.woff2?t=1", "'//fonts.test:8443/t/c/f.woff?t=1'",
                           '"//fonts.test:8443/t/c/f.ttf?t=1"', "//elsewhere.test/g.otf",
                           rest=".x{background:url(//fonts.test:8443/bg.png)}")
        self.assertEqual(font_addresses.addresses(sheet, self.HOST), [
            ("/t/c/f.woff2?t=1", "/iconfont.woff2", "font/woff2"),
            ("/t/c/f.woff?t=1", "/iconfont.woff", "font/woff"),
            ("/t/c/f.ttf?t=1", "/iconfont.ttf", "font/ttf"),
        ])

    def test_a_sheet_the_program_could_not_answer_stops_the_build(self):
        woff2, woff, ttf = ("//fonts.test:8443/f.woff2", "//fonts.test:8443/f.woff",
                            "//fonts.test:8443/f.ttf")
        for name, sheet in [
            ("a format missing", self.sheet(woff2, woff)),
            ("a format twice", self.sheet(woff2, woff, ttf, "//fonts.test:8443/g.ttf")),
            ("a format the build does not make", self.sheet(woff2, woff, ttf,
                                                            "//fonts.test:8443/f.otf")),
            ("a fragment", self.sheet(woff2 + "#x", woff, ttf)),
            ("a quote inside", self.sheet(woff2, woff, "//fonts.test:8443/a\"b.ttf")),
            ("only another port", self.sheet("//fonts.test/f.woff2", "//fonts.test/f.woff",
                                             "//fonts.test/f.ttf")),
        ]:
            with self.subTest(name), self.assertRaises(ValueError):
                font_addresses.addresses(sheet, self.HOST)


if __name__ == "__main__":
    unittest.main()
