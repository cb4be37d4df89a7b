"""The X tray icon in a real X tray (trayer), clicked the way a user clicks it. The test
desktop's bus has no item watcher, so the program must fall back to the X tray."""

import unittest

from harness import Desktop, wait_until


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return ox <= x and oy <= y and x + w <= ox + ow and y + h <= oy + oh


class IconInAnXTray(unittest.TestCase):
    def setUp(self):
        self.desktop = Desktop().start()
        self.addCleanup(self.desktop.close)
        d = self.desktop
        self.panel = d.start_x_tray()
        self.program = d.start_program()
        self.program.wait_state("shown")
        self.icon = wait_until(self.embedded_icon, 30, what="the icon in the tray")

    def embedded_icon(self):
        d = self.desktop
        panel = d.geometry(self.panel)
        found = d.windows("--onlyvisible", "--pid", str(self.program.proc.pid))
        for wid in found:
            if inside(d.geometry(wid), panel):
                x, y, w, h = d.geometry(wid)
                return x + w // 2, y + h // 2
        return None

    def open_menu(self):
        """Right-clicks the icon; returns the menu's geometry once it is on screen."""
        self.desktop.click(*self.icon, button=3)
        menu = wait_until(lambda: self.program.windows_of_type(
            "_NET_WM_WINDOW_TYPE_POPUP_MENU", only_visible=True), 30, what="the tray menu")[0]
        return self.desktop.geometry(menu)

    def wait_menu_closed(self):
        wait_until(lambda: not self.program.windows_of_type(
            "_NET_WM_WINDOW_TYPE_POPUP_MENU", only_visible=True), 30,
                   what="the tray menu to close")

    def choose(self, menu, fraction):
        """Clicks the menu at a fraction of its height: the first entry is near the top, the
        last near the bottom, the separator between."""
        x, y, w, h = menu
        self.desktop.click(x + w // 2, y + int(h * fraction))

    def test_menu_hides_and_quits_left_click_shows(self):
        d, program = self.desktop, self.program
        x, y, _, h = self.open_menu()
        # Opened above the pointer: its bottom-left corner where the click was.
        self.assertLessEqual(abs(x - self.icon[0]), 2)
        self.assertLessEqual(abs(y + h - self.icon[1]), 2)
        d.key("Escape")
        self.wait_menu_closed()
        self.assertIsNone(program.proc.poll())
        self.assertEqual(d.state(program.window), "shown")

        self.choose(self.open_menu(), 0.8)
        program.wait_state("withdrawn")
        self.wait_menu_closed()

        d.click(*self.icon)
        program.wait_state("shown")
        self.assertEqual(program.windows_of_type("_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                                 only_visible=True), [])

        self.choose(self.open_menu(), 0.2)
        self.assertEqual(program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
