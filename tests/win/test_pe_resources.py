#!/usr/bin/python3
"""Reads the Windows executable's header and resources back, field by field.

Environment: QORVI_EXE (the built .exe), QORVI_EMBEDDED_IMAGES (the generated source holding the
RGBA window icon the program embeds).
"""

import os
import re
import struct
import unittest
import xml.etree.ElementTree as ElementTree

import pefile

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ENGLISH_US = (0x09, 0x01)  # 1033
PRODUCT_NAME = "Qorvi音乐社区"
ICON_SIDE = 128
# BITMAPINFOHEADER, 32-bit colour rows, then a 1-bit mask of 16-byte rows.
ICON_BYTES = 40 + ICON_SIDE * ICON_SIDE * 4 + ICON_SIDE * ICON_SIDE // 8
MANIFEST_NS = "urn:schemas-microsoft-com:asm.v1"


def load_exe():
    return pefile.PE(os.environ["QORVI_EXE"])


def embedded_window_icon():
    """The window_icon_rgba array of the generated source, as bytes."""
    with open(os.environ["QORVI_EMBEDDED_IMAGES"], encoding="utf-8") as source:
        text = source.read()
    body = re.search(r"window_icon_rgba\[[^\]]*\]\s*=\s*\{([^}]*)\}", text).group(1)
    return bytes(int(value, 16) for value in re.findall(r"0x[0-9a-fA-F]{2}", body))


class PeResources(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pe = load_exe()
        cls.resources = {}
        for kind in cls.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            for item in kind.directory.entries:
                for lang in item.directory.entries:
                    cls.resources.setdefault((kind.id, item.id), []).append(lang)

    def data(self, kind, ident):
        (entry,) = self.resources[(kind, ident)]
        return self.pe.get_data(entry.data.struct.OffsetToData, entry.data.struct.Size)

    def test_header_is_x86_64_gui(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE["IMAGE_FILE_MACHINE_AMD64"])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS)
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem,
                         pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    def test_exactly_these_resources_each_once_in_english_us(self):
        expected = {(RT_ICON, 1), (RT_GROUP_ICON, 32512), (RT_VERSION, 1), (RT_MANIFEST, 1)}
        self.assertEqual(set(self.resources), expected)
        for key, langs in self.resources.items():
            with self.subTest(resource=key):
                self.assertEqual([(entry.data.lang, entry.data.sublang) for entry in langs],
                                 [ENGLISH_US])

    def test_icon_group_names_one_128_pixel_32_bit_image(self):
        expected = struct.pack("<HHH", 0, 1, 1) + struct.pack(
            "<BBBBHHIH", 128, 128, 0, 0, 1, 32, ICON_BYTES, 1)
        self.assertEqual(self.data(RT_GROUP_ICON, 32512), expected)

    def test_icon_pixels_are_the_window_icon(self):
        icon = self.data(RT_ICON, 1)
        self.assertEqual(len(icon), 67624)
        self.assertEqual(len(icon), ICON_BYTES)
        size, width, height, planes, bits = struct.unpack("<IiiHH", icon[:16])
        # The height counts the colour rows and the mask rows.
        self.assertEqual((size, width, height, planes, bits), (40, 128, 256, 1, 32))
        stride = ICON_SIDE * 4
        colour = icon[40:40 + ICON_SIDE * stride]
        rgba = bytearray()
        for row in reversed(range(ICON_SIDE)):
            line = colour[row * stride:(row + 1) * stride]
            for i in range(0, stride, 4):
                blue, green, red, alpha = line[i:i + 4]
                rgba += bytes((red, green, blue, alpha))
        window_icon = embedded_window_icon()
        self.assertEqual(len(window_icon), ICON_SIDE * ICON_SIDE * 4)
        self.assertEqual(bytes(rgba), window_icon)

    def test_version_fixed_part(self):
        fixed = self.pe.VS_FIXEDFILEINFO[0]
        self.assertEqual(self.pe.VS_VERSIONINFO[0].Key, b"VS_VERSION_INFO")
        expected = {
            "Signature": 0xFEEF04BD,
            "StrucVersion": 0x00010000,
            "FileVersionMS": 0x00010000, "FileVersionLS": 0,
            "ProductVersionMS": 0x00010000, "ProductVersionLS": 0,
            "FileFlagsMask": 0x3F, "FileFlags": 0,
            "FileOS": 0x00040004, "FileType": 1, "FileSubtype": 0,
            "FileDateMS": 0, "FileDateLS": 0,
        }
        for field, value in expected.items():
            with self.subTest(field=field):
                self.assertEqual(getattr(fixed, field), value)

    def test_version_strings_and_translation(self):
        blocks = {info.Key: info for info in self.pe.FileInfo[0]}
        self.assertEqual(sorted(blocks), [b"StringFileInfo", b"VarFileInfo"])
        (table,) = blocks[b"StringFileInfo"].StringTable
        self.assertEqual(table.LangID, b"000004b0")
        # Key order is part of what ships, so compare lists, not dictionaries.
        self.assertEqual(
            [(key.decode(), value.decode("utf-8")) for key, value in table.entries.items()],
            [("FileVersion", "1.0.0"), ("ProductVersion", "1.0.0"),
             ("FileDescription", PRODUCT_NAME), ("ProductName", PRODUCT_NAME)])
        (var,) = blocks[b"VarFileInfo"].Var
        self.assertEqual(var.entry, {b"Translation": "0x0000 0x04b0"})

    def test_manifest_bytes(self):
        manifest = self.data(RT_MANIFEST, 1)
        source = os.path.join(os.path.dirname(__file__), "..", "..", "resources", "qorvi.manifest")
        with open(source, "rb") as f:
            self.assertEqual(manifest, f.read(), "resource differs from resources/qorvi.manifest")
        self.assertEqual(len(manifest), 334)
        self.assertTrue(manifest.isascii())
        self.assertNotIn(b"\n", manifest)
        self.assertNotIn(b"\r", manifest)
        self.assertFalse(manifest.startswith(b"<?xml"))
        root = ElementTree.fromstring(manifest)
        self.assertEqual(root.tag, "{%s}assembly" % MANIFEST_NS)
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        (dependency,) = list(root)
        self.assertEqual(dependency.tag, "{%s}dependency" % MANIFEST_NS)
        (dependent,) = list(dependency)
        self.assertEqual(dependent.tag, "{%s}dependentAssembly" % MANIFEST_NS)
        (identity,) = list(dependent)
        self.assertEqual(identity.tag, "{%s}assemblyIdentity" % MANIFEST_NS)
        self.assertEqual(list(identity), [])
        self.assertEqual(identity.attrib, {
            "type": "win32",
            "name": "Microsoft.Windows.Common-Controls",
            "version": "6.0.0.0",
            "processorArchitecture": "*",
            "publicKeyToken": "6595b64144ccf1df",
            "language": "*",
        })
        for element in root.iter():
            with self.subTest(element=element.tag):
                self.assertFalse((element.text or "").strip())
                self.assertFalse((element.tail or "").strip())


if __name__ == "__main__":
    unittest.main()
