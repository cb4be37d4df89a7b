#!/usr/bin/python3
"""Embeds the window and tray icons as raw RGBA arrays in a C++ source file.

Usage: /usr/bin/python3 tools/icons/rgba_source.py --ico icons/icon.ico \
           --png icons/icon.png --out embedded_images.cpp

Runs at build time with only the standard library, so it carries its own
small ICO and PNG readers.  They accept exactly what draw_icons.py writes
(one 32-bit BMP image in the ICO; 8-bit RGBA non-interlaced PNG) and fail
loudly on anything else rather than embedding a wrong picture.
"""

import argparse

import brotli
import os
import struct
import sys
import zlib

WINDOW_SIZE = 128
TRAY_SIZE = 512
BYTES_PER_LINE = 20

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


class ImageError(Exception):
    pass


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode_png(data):
    """Returns (width, height, rgba bytes top row first)."""
    if data[:8] != PNG_SIGNATURE:
        raise ImageError("not a PNG file (bad signature)")
    pos = 8
    header = None
    idat = bytearray()
    seen_end = False
    while pos < len(data):
        if pos + 8 > len(data):
            raise ImageError("truncated PNG chunk header")
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc_bytes = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc_bytes) != 4:
            raise ImageError("truncated PNG chunk %r" % tag)
        if struct.unpack(">I", crc_bytes)[0] != zlib.crc32(tag + body) & 0xFFFFFFFF:
            raise ImageError("CRC mismatch in PNG chunk %r" % tag)
        pos += 12 + length
        if tag == b"IHDR":
            if length != 13:
                raise ImageError("bad IHDR length")
            header = struct.unpack(">IIBBBBB", body)
        elif tag == b"IDAT":
            idat += body
        elif tag == b"IEND":
            seen_end = True
            break
        elif not tag[0] & 0x20:
            raise ImageError("unsupported critical PNG chunk %r" % tag)
    if header is None:
        raise ImageError("PNG has no IHDR")
    if not seen_end:
        raise ImageError("PNG has no IEND (truncated?)")
    width, height, depth, ctype, comp, filt, interlace = header
    if depth != 8 or ctype != 6:
        raise ImageError("PNG must be 8-bit RGBA (got bit depth %d, colour "
                         "type %d)" % (depth, ctype))
    if comp != 0 or filt != 0:
        raise ImageError("unknown PNG compression/filter method")
    if interlace != 0:
        raise ImageError("interlaced PNG is not supported")
    if width == 0 or height == 0:
        raise ImageError("PNG has zero size")
    try:
        raw = zlib.decompress(bytes(idat))
    except zlib.error as e:
        raise ImageError("corrupt PNG image data: %s" % e)
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise ImageError("PNG image data has wrong length")
    out = bytearray(height * stride)
    prev = bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        row = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        if ftype == 1:
            for i in range(4, stride):
                row[i] = (row[i] + row[i - 4]) & 0xFF
        elif ftype == 2:
            for i in range(stride):
                row[i] = (row[i] + prev[i]) & 0xFF
        elif ftype == 3:
            for i in range(stride):
                left = row[i - 4] if i >= 4 else 0
                row[i] = (row[i] + ((left + prev[i]) >> 1)) & 0xFF
        elif ftype == 4:
            for i in range(stride):
                if i >= 4:
                    pred = _paeth(row[i - 4], prev[i], prev[i - 4])
                else:
                    pred = prev[i]
                row[i] = (row[i] + pred) & 0xFF
        elif ftype != 0:
            raise ImageError("bad PNG filter type %d on row %d" % (ftype, y))
        out[y * stride:(y + 1) * stride] = row
        prev = row
    return width, height, bytes(out)


def decode_ico(data):
    """Returns (width, height, rgba bytes top row first) of the only image."""
    if len(data) < 6 + 16 + 40:
        raise ImageError("ICO file too short")
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1:
        raise ImageError("not an ICO file")
    if count != 1:
        raise ImageError("ICO must hold exactly one image (has %d)" % count)
    w, h, _, _, _, bitcount, nbytes, offset = struct.unpack(
        "<BBBBHHII", data[6:22])
    if offset + nbytes > len(data):
        raise ImageError("ICO image runs past end of file")
    image = data[offset:offset + nbytes]
    if image[:8] == PNG_SIGNATURE:
        raise ImageError("ICO holds a PNG image; a 32-bit BMP is required")
    (size, width, height2, planes, bpp, compression) = struct.unpack(
        "<IiiHHI", image[:20])
    if size != 40 or bpp != 32 or compression != 0:
        raise ImageError("ICO image must be an uncompressed 32-bit BMP")
    height = height2 // 2
    if width <= 0 or height <= 0 or height2 != 2 * height:
        raise ImageError("bad ICO bitmap dimensions")
    if (w or 256) != width or (h or 256) != height:
        raise ImageError("ICO directory size disagrees with bitmap header")
    stride = width * 4
    pixels = image[40:40 + height * stride]
    if len(pixels) != height * stride:
        raise ImageError("ICO pixel data truncated")
    out = bytearray()
    for y in range(height - 1, -1, -1):
        row = pixels[y * stride:(y + 1) * stride]
        for x in range(0, stride, 4):
            b, g, r, a = row[x:x + 4]
            out += bytes((r, g, b, a))
    return width, height, bytes(out)


def clear_transparent(rgba):
    # Colour under alpha 0 is invisible but would differ between encoders;
    # zeroing it keeps the embedded bytes canonical.
    out = bytearray(rgba)
    for i in range(3, len(out), 4):
        if out[i] == 0:
            out[i - 3:i] = b"\0\0\0"
    return bytes(out)


def _array(name, dims, data):
    lines = ["const unsigned char %s[%s] = {" % (name, dims)]
    for i in range(0, len(data), BYTES_PER_LINE):
        chunk = data[i:i + BYTES_PER_LINE]
        lines.append(",".join("0x%02x" % v for v in chunk) + ",")
    lines.append("};")
    return "\n".join(lines)


def render(window_rgba, tray_rgba):
    # The tray image is a megabyte of pixels, most of them clear: stored as a Brotli stream it is
    # a few kilobytes of the executable, decoded once at start.
    tray_stream = brotli.compress(tray_rgba, quality=11, lgwin=22)
    return "\n".join([
        "// Generated from icons/icon.ico and icons/icon.png; do not edit.",
        '#include "app/embedded_images.hpp"',
        "namespace qorvi::app::embedded {",
        _array("window_icon_rgba", "%d * %d * 4" % (WINDOW_SIZE, WINDOW_SIZE),
               window_rgba),
        _array("tray_icon_brotli", "%d" % len(tray_stream), tray_stream),
        "const std::size_t tray_icon_brotli_size = sizeof tray_icon_brotli;",
        "}  // namespace qorvi::app::embedded",
        "",
    ])


def _load(path, decoder, expected, label):
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise ImageError("%s: cannot read: %s" % (path, e.strerror))
    try:
        width, height, rgba = decoder(data)
    except (ImageError, struct.error) as e:
        raise ImageError("%s: %s" % (path, e))
    if (width, height) != (expected, expected):
        raise ImageError("%s: %s must be %dx%d, got %dx%d"
                         % (path, label, expected, expected, width, height))
    return clear_transparent(rgba)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--ico", required=True, help="128x128 window icon")
    parser.add_argument("--png", required=True, help="512x512 tray icon")
    parser.add_argument("--out", required=True, help="C++ file to write")
    args = parser.parse_args(argv)
    try:
        window = _load(args.ico, decode_ico, WINDOW_SIZE, "window icon")
        tray = _load(args.png, decode_png, TRAY_SIZE, "tray icon")
    except ImageError as e:
        sys.stderr.write("rgba_source: error: %s\n" % e)
        return 1
    text = render(window, tray).encode("ascii")
    try:
        with open(args.out, "rb") as f:
            if f.read() == text:
                return 0  # untouched mtime keeps the build incremental
    except OSError:
        pass
    parent = os.path.dirname(os.path.abspath(args.out))
    os.makedirs(parent, exist_ok=True)
    tmp = args.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(text)
    os.replace(tmp, args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
