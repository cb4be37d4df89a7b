#!/usr/bin/python3
"""Checks the committed icons and the build-time RGBA embedder.

Run: /usr/bin/python3 tools/icons/test_icons.py
"""

import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ICONS = os.path.normpath(os.path.join(HERE, "..", "..", "icons"))
sys.dont_write_bytecode = True  # keep the source tree free of caches
sys.path.insert(0, HERE)

import draw_icons  # noqa: E402
import rgba_source  # noqa: E402
import thumbnail_glyphs  # noqa: E402

import brotli  # noqa: E402

PNG_FILES = (("32x32.png", 32), ("128x128.png", 128),
             ("128x128@2x.png", 256), ("icon.png", 512))
ALL_FILES = tuple(n for n, _ in PNG_FILES) + ("icon.ico", "icon.icns")


def read(name, folder=ICONS):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def pixel(rgba, size, x, y):
    i = (y * size + x) * 4
    return tuple(rgba[i:i + 4])


class PngFiles(unittest.TestCase):
    def test_size_and_colour_type(self):
        for name, size in PNG_FILES:
            with self.subTest(name):
                data = read(name)
                w, h, depth, ctype, _, _, interlace = struct.unpack(
                    ">IIBBBBB", data[16:29])
                self.assertEqual((w, h, depth, ctype, interlace),
                                 (size, size, 8, 6, 0))
                self.assertEqual(rgba_source.decode_png(data)[:2], (size, size))

    def test_pixels(self):
        for name, size in PNG_FILES:
            with self.subTest(name):
                rgba = rgba_source.decode_png(read(name))[2]
                last = size - 1
                for x, y in ((0, 0), (last, 0), (0, last), (last, last)):
                    self.assertEqual(pixel(rgba, size, x, y), (0, 0, 0, 0))
                for i in range(3, len(rgba), 4):
                    if rgba[i] == 0:
                        self.assertEqual(rgba[i - 3:i], b"\0\0\0", i // 4)
                k = size // 4
                for cx, cy in ((0, 0), (size - k, 0), (0, size - k),
                               (size - k, size - k)):
                    block = [pixel(rgba, size, cx + x, cy + y)[3]
                             for y in range(k) for x in range(k)]
                    self.assertTrue(any(0 < a < 255 for a in block),
                                    "hard edge at corner %r" % ((cx, cy),))

                lo, hi = int(size * 0.3), int(size * 0.7)
                centre = [pixel(rgba, size, x, y)
                          for y in range(lo, hi) for x in range(lo, hi)]
                self.assertTrue(all(p[3] == 255 for p in centre))
                white = sum(p == (255, 255, 255, 255) for p in centre)
                self.assertGreater(white, len(centre) // 10, "mark missing")

                r, g, b, a = pixel(rgba, size, size // 5, size // 5)
                self.assertTrue(a == 255 and r > 200 and g > b,
                                "top left not orange: %r" % ((r, g, b),))
                r, g, b, a = pixel(rgba, size, size * 4 // 5, size * 4 // 5)
                self.assertTrue(a == 255 and b > r > g,
                                "bottom right not violet: %r" % ((r, g, b),))


class IcoFile(unittest.TestCase):
    def setUp(self):
        self.data = read("icon.ico")

    def test_layout(self):
        d = self.data
        self.assertEqual(len(d), 22 + 67624)
        fields = (
            ("<HHH", 0, (0, 1, 1)),
            ("<BBBBHHII", 6, (128, 128, 0, 0, 1, 32, 67624, 22)),
            ("<IiiHHIIiiII", 22, (40, 128, 256, 1, 32, 0, 65536, 0, 0, 0, 0)),
        )
        for fmt, offset, expected in fields:
            with self.subTest(offset=offset):
                self.assertEqual(struct.unpack_from(fmt, d, offset), expected)

    def test_pixels_match_png_and_mask(self):
        _, _, ico = rgba_source.decode_ico(self.data)
        _, _, png = rgba_source.decode_png(read("128x128.png"))
        self.assertEqual(ico, png)
        mask = self.data[22 + 40 + 65536:]
        self.assertEqual(len(mask), 128 * 16)
        for y in range(128):
            row = mask[(127 - y) * 16:(128 - y) * 16]
            for x in range(128):
                bit = bool(row[x >> 3] & (0x80 >> (x & 7)))
                self.assertEqual(bit, png[(y * 128 + x) * 4 + 3] == 0, (x, y))


class IcnsFile(unittest.TestCase):
    def test_entries(self):
        d = read("icon.icns")
        self.assertEqual(d[:4], b"icns")
        self.assertEqual(struct.unpack(">I", d[4:8])[0], len(d))
        found, pos = {}, 8
        while pos < len(d):
            tag, length = struct.unpack(">4sI", d[pos:pos + 8])
            found[tag] = d[pos + 8:pos + length]
            pos += length
        self.assertEqual(pos, len(d))
        for tag, name in ((b"ic07", "128x128.png"), (b"ic08", "128x128@2x.png")):
            self.assertEqual(found.get(tag), read(name), tag)


class Reproducible(unittest.TestCase):
    def test_redraw_matches_committed_bytes(self):
        tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, tmp)
        draw_icons.build(tmp)
        for name in ALL_FILES:
            with self.subTest(name):
                self.assertTrue(read(name, tmp) == read(name),
                                "%s differs from a fresh drawing; rerun "
                                "draw_icons.py" % name)


class PngDecoder(unittest.TestCase):
    def test_every_filter_type_round_trips(self):
        rng = random.Random(7)
        w, h = 9, 6
        rgba = bytes(rng.randrange(256) for _ in range(w * h * 4))
        for ftype in range(5):
            with self.subTest(filter=ftype):
                png = draw_icons.encode_png(w, h, rgba, filter_type=ftype)
                self.assertEqual(rgba_source.decode_png(png), (w, h, rgba))


class ClearTransparent(unittest.TestCase):
    def test_only_alpha_zero_pixels_are_cleared(self):
        cases = (
            (b"\x10\x20\x30\x00", b"\0\0\0\0"),
            (b"\x10\x20\x30\x01", b"\x10\x20\x30\x01"),
            (b"\xff\xff\xff\xff\x05\x06\x07\x00",
             b"\xff\xff\xff\xff\0\0\0\0"),
        )
        for given, expected in cases:
            with self.subTest(given=given):
                self.assertEqual(rgba_source.clear_transparent(given), expected)


def _with_ihdr(png, **changes):
    w, h, depth, ctype, comp, filt, inter = struct.unpack(">IIBBBBB", png[16:29])
    vals = dict(depth=depth, ctype=ctype, inter=inter)
    vals.update(changes)
    body = struct.pack(">IIBBBBB", w, h, vals["depth"], vals["ctype"],
                       comp, filt, vals["inter"])
    crc = struct.pack(">I", zlib.crc32(b"IHDR" + body) & 0xFFFFFFFF)
    return png[:16] + body + crc + png[33:]


class Embedder(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tmp)
        self.out = os.path.join(self.tmp, "out", "embedded_images.cpp")

    def run_tool(self, ico, png):
        return subprocess.run(
            [sys.executable, os.path.join(HERE, "rgba_source.py"),
             "--ico", ico, "--png", png, "--out", self.out],
            capture_output=True, text=True)

    def write(self, name, data):
        path = os.path.join(self.tmp, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_output(self):
        ico, png = os.path.join(ICONS, "icon.ico"), os.path.join(ICONS, "icon.png")
        res = self.run_tool(ico, png)
        self.assertEqual(res.returncode, 0, res.stderr)
        with open(self.out) as f:
            text = f.read()
        lines = text.splitlines()
        self.assertEqual(lines[:4], [
            "// Generated from icons/icon.ico and icons/icon.png; do not edit.",
            '#include "app/embedded_images.hpp"',
            "namespace qorvi::app::embedded {",
            "const unsigned char window_icon_rgba[128 * 128 * 4] = {"])
        self.assertEqual(lines[-2:], [
            "const std::size_t tray_icon_brotli_size = sizeof tray_icon_brotli;",
            "}  // namespace qorvi::app::embedded"])
        split = next(i for i, line in enumerate(lines)
                     if line.startswith("const unsigned char tray_icon_brotli["))

        def values(body):
            return bytes(int(v, 16) for v in "".join(body).split(",") if v)

        self.assertEqual(values(lines[4:split - 1]),
                         rgba_source.decode_ico(read("icon.ico"))[2])
        # The tray image as one Brotli stream, whole and of the size it declares.
        stream = values(lines[split + 1:-3])
        self.assertEqual(lines[split], "const unsigned char tray_icon_brotli[%d] = {" % len(stream))
        self.assertEqual(brotli.decompress(stream),
                         rgba_source.clear_transparent(rgba_source.decode_png(read("icon.png"))[2]))

        os.utime(self.out, (1000000000, 1000000000))
        self.assertEqual(self.run_tool(ico, png).returncode, 0)
        self.assertEqual(os.stat(self.out).st_mtime, 1000000000,
                         "unchanged output was rewritten")

    def test_rejects_bad_input(self):
        ico = os.path.join(ICONS, "icon.ico")
        good = read("icon.png")
        idat = good.index(b"IDAT")
        flipped = bytearray(good)
        flipped[idat + 50] ^= 0xFF
        cases = (
            ("wrong size", ico, read("128x128.png"), "512x512"),
            ("corrupted", ico, bytes(flipped), "CRC"),
            ("truncated", ico, good[:len(good) // 2], "truncated"),
            ("not png", ico, b"GIF89a" + good[6:], "signature"),
            ("rgb", ico, _with_ihdr(good, ctype=2), "RGBA"),
            ("interlaced", ico, _with_ihdr(good, inter=1), "interlaced"),
            ("ico given png", os.path.join(ICONS, "icon.png"), good, "ICO"),
            ("wrong ico size", self.write("small.ico", draw_icons.encode_ico(
                32, draw_icons.draw(32))), good, "128x128"),
        )
        for label, ico_path, png_data, message in cases:
            with self.subTest(label):
                res = self.run_tool(ico_path, self.write("in.png", png_data))
                self.assertNotEqual(res.returncode, 0)
                self.assertIn(message, res.stderr)
                self.assertFalse(os.path.exists(self.out))


class ThumbnailGlyphs(unittest.TestCase):
    """The taskbar thumbnail buttons' glyphs the Windows build draws."""

    @classmethod
    def setUpClass(cls):
        cls.images = {(glyph, size): thumbnail_glyphs.draw(glyph, size)
                      for glyph in thumbnail_glyphs.GLYPHS for size in thumbnail_glyphs.SIZES}

    def alpha(self, glyph, size):
        return self.images[glyph, size][3::4]

    def test_every_glyph_at_every_small_icon_size_on_a_clear_ground(self):
        # SM_CXSMICON at 100, 125, 150, 200, 250 and 300 %.
        self.assertEqual(thumbnail_glyphs.SIZES, (16, 20, 24, 32, 40, 48))
        for (glyph, size), rgba in self.images.items():
            with self.subTest(glyph=glyph, size=size):
                self.assertEqual(len(rgba), size * size * 4)
                for x, y in ((0, 0), (size - 1, 0), (0, size - 1), (size - 1, size - 1)):
                    self.assertEqual(pixel(rgba, size, x, y)[3], 0)
                # A solid mark of a good part of the tile, not a speck or a block.
                solid = sum(1 for a in rgba[3::4] if a == 255) / (size * size)
                self.assertGreater(solid, 0.1)
                self.assertLess(solid, 0.6)

    def test_painted_in_the_icon_sets_gradient(self):
        for (glyph, size), rgba in self.images.items():
            for y in range(size):
                for x in range(size):
                    r, g, b, a = pixel(rgba, size, x, y)
                    if a == 0:
                        continue
                    expected = draw_icons.gradient((x + y + 1.0) / (2.0 * size))
                    for have, want in zip((r, g, b), expected):
                        self.assertLessEqual(abs(have - want), 1, (glyph, size, x, y))

    def test_each_glyph_is_its_own_and_previous_mirrors_next(self):
        for size in thumbnail_glyphs.SIZES:
            with self.subTest(size=size):
                shapes = {glyph: self.alpha(glyph, size) for glyph in thumbnail_glyphs.GLYPHS}
                self.assertEqual(len(set(shapes.values())), len(shapes))
                previous, following = shapes["previous"], shapes["next"]
                for y in range(size):
                    row = following[y * size:(y + 1) * size]
                    mirrored = previous[y * size:(y + 1) * size][::-1]
                    for have, want in zip(row, mirrored):
                        self.assertLessEqual(abs(have - want), 1)
                # Play points right: more of it left of the middle than right of it.
                play = shapes["play"]
                left = sum(play[y * size + x] for y in range(size) for x in range(size // 2))
                right = sum(play[y * size + x] for y in range(size) for x in range(size // 2, size))
                self.assertGreater(left, right)

    def test_the_source_holds_exactly_these_pixels_the_same_every_build(self):
        text = thumbnail_glyphs.source()
        self.assertEqual(text, thumbnail_glyphs.source())
        body = re.search(r"thumbnail_glyph_brotli\[\d+\] = \{(.*?)\};", text, re.S).group(1)
        stream = bytes(int(v) for v in body.split(",") if v.strip())
        pixels = b"".join(self.images[glyph, size] for glyph in thumbnail_glyphs.GLYPHS
                          for size in thumbnail_glyphs.SIZES)
        self.assertEqual(brotli.decompress(stream), pixels)
        self.assertIn("thumbnail_glyph_pixel_bytes = %d;" % len(pixels), text)
        self.assertIn("thumbnail_glyph_sizes[6] = {16, 20, 24, 32, 40, 48};", text)


if __name__ == "__main__":
    unittest.main()
