"""The tray item over the test desktop's private session bus, driven the way a tray host drives
it; the test plays the desktop's item watcher and host itself."""

import os
import sys
import unittest

import gi

gi.require_version("Gio", "2.0")
from gi.repository import GLib  # noqa: E402

from harness import TITLE, Desktop, ItemHost, call, pump  # noqa: E402

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tools", "icons"))
import rgba_source  # noqa: E402

QUIT, HIDE = "关闭窗口", "显示/隐藏"


def expected_icon_argb():
    """The tray picture as the build embeds it, re-laid as ARGB words, big-endian."""
    with open(os.path.join(REPO, "icons", "icon.png"), "rb") as f:
        _, _, rgba = rgba_source.decode_png(f.read())
    rgba = rgba_source.clear_transparent(rgba)
    argb = bytearray(len(rgba))
    argb[0::4], argb[1::4], argb[2::4], argb[3::4] = rgba[3::4], rgba[0::4], rgba[1::4], rgba[2::4]
    return bytes(argb)


def end_program(program):
    if program.running():
        program.kill()


class ItemOnTheSessionBus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(poll=pump).start()
        cls.bus = cls.desktop.bus()
        cls.watcher = cls.desktop.start_item_watcher()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        # The tests share the desktop and its watcher: one that fails with the watcher stopped,
        # or with its program still up, must not leave the next without a tray or with an item
        # too many.
        self.addCleanup(self.restart_watcher)

    def restart_watcher(self):
        if not self.watcher.running:
            self.watcher.start()

    def start_item(self):
        """Starts the program; returns it, a host for its item and the menu's ids by title."""
        queries, registered = self.watcher.host_queries, len(self.watcher.registrations)
        program = self.desktop.start_program()
        self.addCleanup(end_program, program)
        sender, service = self.watcher.wait_registration(registered + 1)
        # Answered before any later call of ours is sent, so the item knows it is drawn.
        self.watcher.wait_host_query(queries + 1)
        self.assertRegex(service, r"^org\.kde\.StatusNotifierItem-\d+-\d+$")
        owner = call(self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", "GetNameOwner", GLib.Variant("(s)", (service,)))
        self.assertEqual(owner[0], sender)
        host = ItemHost(self.bus, service)
        props = host.properties()
        self.menu = props["Menu"]
        children = host.menu_layout(self.menu)[2]
        ids = {child[1]["label"]: child[0] for child in children if "label" in child[1]}
        return program, host, props, children, ids

    def click(self, host, item_id):
        host.click_menu(self.menu, item_id)

    def test_item_look_menu_and_window_control_across_a_watcher_restart(self):
        program, host, props, children, ids = self.start_item()
        for name, value in (("Category", "ApplicationStatus"), ("Id", "com.halvenro.pc"),
                            ("Status", "Active"), ("Title", TITLE), ("IconName", ""),
                            ("ToolTip", ("", [], "", "")), ("ItemIsMenu", False)):
            with self.subTest(property=name):
                self.assertEqual(props[name], value)

        self.assertEqual(len(props["IconPixmap"]), 1)
        width, height, pixels = props["IconPixmap"][0]
        pixels = bytes(pixels)
        self.assertEqual((width, height, len(pixels)), (512, 512, 1048576))
        self.assertEqual(pixels[0], 0, "the top-left corner is transparent")
        self.assertEqual(pixels, expected_icon_argb())

        self.assertEqual([(c[1].get("type", "standard"), c[1].get("label")) for c in children],
                         [("standard", QUIT), ("separator", None), ("standard", HIDE)])

        program.wait_state("shown")
        self.click(host, ids[HIDE])
        program.wait_state("withdrawn")
        self.click(host, ids[HIDE])
        program.wait_state("shown")

        # These leave the window alone: a toggle sent right after them still flips it from
        # where it was.
        for method in ("ContextMenu", "SecondaryActivate"):
            for before, after in (("shown", "withdrawn"), ("withdrawn", "shown")):
                with self.subTest(method=method, window=before):
                    host.invoke(method)
                    self.click(host, ids[HIDE])
                    program.wait_state(after)

        self.click(host, ids[HIDE])
        program.wait_state("withdrawn")
        host.invoke("Activate")
        program.wait_state("shown")

        # With no watcher the item is drawn nowhere, so hiding minimises instead.
        queries, registered = self.watcher.host_queries, len(self.watcher.registrations)
        self.watcher.stop()
        self.click(host, ids[HIDE])
        program.wait_state("iconic")
        self.watcher.start()
        _, service = self.watcher.wait_registration(registered + 1)
        self.assertEqual(service, host.service)
        self.watcher.wait_host_query(queries + 1)
        self.click(host, ids[HIDE])
        program.wait_state("withdrawn")

        self.click(host, ids[QUIT])  # raises unless the item replied before ending
        self.assertEqual(program.wait_exit(), 0)

    def test_quit_with_the_window_shown(self):
        program, host, _, _, ids = self.start_item()
        program.wait_state("shown")
        self.click(host, ids[QUIT])
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
