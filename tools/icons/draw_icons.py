#!/usr/bin/python3
"""Draws the Qorvi app icon at every size the app ships and writes icons/.

Each size is rendered from the same vector description with its own tuning
(corner radius, stroke weight) rather than resampled from another size, so
small icons stay crisp.  Output is deterministic: pure float maths, a fixed
PNG filter heuristic and fixed zlib settings.

Usage: /usr/bin/python3 tools/icons/draw_icons.py [--out DIR]
"""

import argparse
import math
import os
import struct
import sys
import zlib

ORANGE = (0xFD, 0xAB, 0x48)
PINK = (0xFD, 0x36, 0x83)
VIOLET = (0x60, 0x07, 0xEB)

# Per-size tuning, lengths as fractions of the side.  Small sizes get heavier
# stems and beam so the note does not dissolve into the gradient, and the
# large tray source gets tighter corners to match the platform look.
SIZES = {
    32: {"corner": 0.20, "stem": 0.085, "beam": 0.125, "head": 1.06},
    128: {"corner": 0.20, "stem": 0.062, "beam": 0.105, "head": 1.00},
    256: {"corner": 0.15, "stem": 0.058, "beam": 0.100, "head": 1.00},
    512: {"corner": 0.10, "stem": 0.056, "beam": 0.098, "head": 1.00},
}

# The mark: a pair of beamed eighth notes, fractions of the side.  Each stem's
# right edge meets the upper right of its tilted note head.
HEADS = ((0.365, 0.690), (0.655, 0.630))
HEAD_A, HEAD_B, HEAD_TILT = 0.102, 0.074, math.radians(-22.0)
STEM_RIGHT = (0.452, 0.742)
STEM_TOP = (0.245, 0.185)

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def _lerp(a, b, t):
    return a + (b - a) * t


def gradient(t):
    """Colour at position t in [0, 1] along the top-left to bottom-right axis."""
    t = min(1.0, max(0.0, t))
    if t < 0.5:
        lo, hi, u = ORANGE, PINK, t / 0.5
    else:
        lo, hi, u = PINK, VIOLET, (t - 0.5) / 0.5
    return tuple(_lerp(lo[i], hi[i], u) for i in range(3))


def _coverage(d):
    # d is a signed distance in pixels; a half-pixel ramp either side of the
    # boundary gives analytic anti-aliasing equivalent to box filtering a
    # straight edge.
    return min(1.0, max(0.0, 0.5 - d))


def _sd_round_square(px, py, size, radius):
    half = size / 2.0
    qx = abs(px - half) - (half - radius)
    qy = abs(py - half) - (half - radius)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


def _sd_ellipse(px, py, cx, cy, a, b, tilt):
    # First-order distance (implicit value over gradient length): exact on
    # the boundary, which is all the one-pixel anti-aliasing ramp needs.
    dx, dy = px - cx, py - cy
    c, s = math.cos(tilt), math.sin(tilt)
    u, v = dx * c + dy * s, -dx * s + dy * c
    k = math.hypot(u / a, v / b)
    g = math.hypot(u / (a * a), v / (b * b))
    if g == 0.0:
        return -min(a, b)
    return (k - 1.0) * k / g


def _sd_convex(px, py, pts):
    # Max of edge half-plane distances; pts are clockwise in screen space.
    d = -1e9
    n = len(pts)
    for i in range(n):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % n]
        ex, ey = x1 - x0, y1 - y0
        length = math.hypot(ex, ey)
        d = max(d, ((px - x0) * ey - (py - y0) * ex) / length)
    return d


def mark_shapes(size):
    """The note as pixel-space primitives for one size.  Stem edges are
    snapped to whole pixels so the verticals stay crisp at every size."""
    tune = SIZES[size]
    stem_w = max(2.0, round(tune["stem"] * size))
    beam_t = tune["beam"] * size
    a, b = HEAD_A * size * tune["head"], HEAD_B * size * tune["head"]
    heads = [(hx * size, hy * size, a, b) for hx, hy in HEADS]
    stems = []
    for right, top, (hx, hy) in zip(STEM_RIGHT, STEM_TOP, HEADS):
        x1 = float(round(right * size))
        # Starting inside the beam hides the stem's flat top under its slant.
        stems.append((x1 - stem_w, top * size + beam_t / 2.0, x1, hy * size))
    l0, r1 = stems[0][0], stems[1][2]
    t0, t1 = STEM_TOP[0] * size, STEM_TOP[1] * size
    beam = [(l0, t0), (r1, t1), (r1, t1 + beam_t), (l0, t0 + beam_t)]
    return heads, stems, beam


def _sd_mark(px, py, shapes):
    heads, stems, beam = shapes
    d = _sd_convex(px, py, beam)
    for x0, y0, x1, y1 in stems:
        d = min(d, _sd_convex(px, py, [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]))
    for cx, cy, a, b in heads:
        d = min(d, _sd_ellipse(px, py, cx, cy, a, b, HEAD_TILT))
    return d


def draw(size):
    """Returns the icon at `size` as straight-alpha RGBA bytes, top row first."""
    radius = SIZES[size]["corner"] * size
    shapes = mark_shapes(size)
    out = bytearray(size * size * 4)
    for y in range(size):
        py = y + 0.5
        for x in range(size):
            px = x + 0.5
            alpha = _coverage(_sd_round_square(px, py, size, radius))
            a = int(alpha * 255.0 + 0.5)
            if a == 0:
                continue  # bytearray is already 0,0,0,0 there
            base = gradient((px + py) / (2.0 * size))
            m = _coverage(_sd_mark(px, py, shapes))
            i = (y * size + x) * 4
            out[i] = int(_lerp(base[0], 255.0, m) + 0.5)
            out[i + 1] = int(_lerp(base[1], 255.0, m) + 0.5)
            out[i + 2] = int(_lerp(base[2], 255.0, m) + 0.5)
            out[i + 3] = a
    return bytes(out)


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def filter_row(ftype, row, prev, bpp=4):
    if ftype == 0:
        return bytes(row)
    out = bytearray(len(row))
    for i, v in enumerate(row):
        a = row[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if ftype == 1:
            pred = a
        elif ftype == 2:
            pred = b
        elif ftype == 3:
            pred = (a + b) >> 1
        else:
            pred = _paeth(a, b, c)
        out[i] = (v - pred) & 0xFF
    return bytes(out)


def _chunk(tag, data):
    return (struct.pack(">I", len(data)) + tag + data
            + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))


def encode_png(width, height, rgba, filter_type=None):
    """8-bit RGBA, non-interlaced.  filter_type None picks per row by the
    usual minimum-sum-of-absolute-differences heuristic."""
    stride = width * 4
    prev = bytes(stride)
    raw = bytearray()
    for y in range(height):
        row = rgba[y * stride:(y + 1) * stride]
        if filter_type is None:
            best = None
            for ft in range(5):
                cand = filter_row(ft, row, prev)
                score = sum(v if v < 128 else 256 - v for v in cand)
                if best is None or score < best[0]:
                    best = (score, ft, cand)
            ft, data = best[1], best[2]
        else:
            ft, data = filter_type, filter_row(filter_type, row, prev)
        raw.append(ft)
        raw += data
        prev = row
    ihdr = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (PNG_SIGNATURE + _chunk(b"IHDR", ihdr)
            + _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + _chunk(b"IEND", b""))


def encode_ico(size, rgba):
    """A single 32-bit BMP-format image; the AND mask marks alpha == 0."""
    stride = size * 4
    xor = bytearray()
    for y in range(size - 1, -1, -1):
        row = rgba[y * stride:(y + 1) * stride]
        for x in range(0, stride, 4):
            r, g, b, a = row[x:x + 4]
            xor += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(size):
            if rgba[(y * size + x) * 4 + 3] == 0:
                bits[x >> 3] |= 0x80 >> (x & 7)
        mask += bits
    bih = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                      len(xor), 0, 0, 0, 0)
    image = bih + bytes(xor) + bytes(mask)
    dim = 0 if size >= 256 else size
    entry = struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(image), 6 + 16)
    return struct.pack("<HHH", 0, 1, 1) + entry + image


def encode_icns(entries):
    body = b"".join(tag + struct.pack(">I", len(data) + 8) + data
                    for tag, data in entries)
    return b"icns" + struct.pack(">I", len(body) + 8) + body


def build(out_dir):
    """Draws every size and writes all icon files into out_dir."""
    images = {size: draw(size) for size in SIZES}
    pngs = {size: encode_png(size, size, images[size]) for size in SIZES}
    files = {
        "32x32.png": pngs[32],
        "128x128.png": pngs[128],
        "128x128@2x.png": pngs[256],
        "icon.png": pngs[512],
        "icon.ico": encode_ico(128, images[128]),
        "icon.icns": encode_icns([(b"ic07", pngs[128]), (b"ic08", pngs[256])]),
    }
    os.makedirs(out_dir, exist_ok=True)
    for name, data in sorted(files.items()):
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(data)
    return files


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    default_out = os.path.normpath(os.path.join(here, "..", "..", "icons"))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=default_out,
                        help="directory to write into (default: icons/)")
    args = parser.parse_args(argv)
    for name, data in sorted(build(args.out).items()):
        print("%s: %d bytes" % (os.path.join(args.out, name), len(data)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
