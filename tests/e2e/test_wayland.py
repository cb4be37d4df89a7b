"""The program as a native Wayland client of GNOME's compositor (tests/support/wayland_desktop.py),
at the monitor scales of 1, 2 and 1.5. Where the window is comes from the screen cast's frames: the
framed site paints one colour, and the window is that colour's box with the page's 2 px rim
around it. Positions are the monitor's pixels; sizes the page knows are logical ones."""

import contextlib
import re
import subprocess
import unittest

import harness as h
import wayland_desktop as wl

START_W, START_H = 1520, 780
MIN_W, MIN_H = 1102, 638
RIM = 2  # the page's see-through rim around the community frame, in logical pixels
POPUP_COLOUR = (0x20, 0x30, 0x40)
# Toolkit complaints, which the program must never cause.
COMPLAINT = re.compile(r"\b(Gtk|Gdk|GLib|GLib-GObject|GLib-GIO)-(CRITICAL|WARNING)\b")

WHOLE_FRAME_LINK = """<a id="go" href="#"
 style="position:fixed;inset:0;display:block">whole frame</a>
""" + h.SIGN_IN_OPENER

# Over the whole frame and painting nothing, so the frame keeps the site's colour.
KEY_INPUT = """<input id="keys" style="position:fixed;inset:0;width:100%;height:100%;border:0;
 padding:0;outline:none;background:transparent;color:transparent;caret-color:transparent">
<script>
document.getElementById('keys').addEventListener('keydown', (e) => report('key', {key: e.key}));
</script>"""


class Session(unittest.TestCase):
    """One desktop, site and program run per test, at the class's scale."""

    scale = 1
    # Every edge and corner, as (name, press point from the window's corner, pointer travel,
    # change of x y w h), all in logical pixels.
    edges = [
        ("right", lambda w, hgt: (w - 1, hgt // 2), (60, 0), (0, 0, 60, 0)),
        ("left", lambda w, hgt: (1, hgt // 2), (-60, 0), (-60, 0, 60, 0)),
        ("bottom", lambda w, hgt: (w // 2, hgt - 1), (0, 40), (0, 0, 0, 40)),
        ("top", lambda w, hgt: (w // 2, 1), (0, -40), (0, -40, 0, 40)),
        ("top-left", lambda w, hgt: (1, 1), (40, 30), (40, 30, -40, -30)),
        ("top-right", lambda w, hgt: (w - 2, 1), (-40, 30), (0, 30, -40, -30)),
        ("bottom-left", lambda w, hgt: (1, hgt - 2), (40, -30), (40, 0, -40, -30)),
        # The window's last pixel: one further in would be the frame's corner, where the page
        # gets no press.
        ("bottom-right", lambda w, hgt: (w - 1, hgt - 1), (-40, -30), (0, 0, -40, -30)),
    ]

    def start(self, extra="", other=None):
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        self.desktop = stack.enter_context(wl.WaylandDesktop(self.scale))
        self.site = stack.enter_context(h.CommunitySite(extra=extra))
        self.program = self.desktop.start_program()
        h.wait_until(lambda: self.site.report("load"), 60,
                     what="the framed site to load (is the program built with "
                          f"-DQORVI_COMMUNITY_URL={h.SITE_ORIGIN}?)")
        # A window of 1520 x 780 covers the middle of a 1920 x 1080 monitor wherever it is put.
        self.inside = (self.desktop.width // 2, self.desktop.height // 2)
        size = self.px(START_W, START_H)
        return self.wait_window(lambda w: self.close_to(w[2:], size), "the first show")

    def tearDown(self):
        program = getattr(self, "program", None)
        if program is not None:
            self.assertIsNone(COMPLAINT.search(program.stderr), program.stderr)

    def px(self, *logical):
        return tuple(v * self.scale for v in logical)

    # --- where the window is ------------------------------------------------------------

    def window(self, shot=None):
        """(x, y, width, height) of the window, from the frame's colour around a point known to
        be inside it; None when the frame is not there."""
        d = self.desktop
        shot = shot or d.pixels()
        # Frames come in logical pixels, and are searched in those.
        width, height = shot[0], shot[1]
        x, y = int(self.inside[0] / self.scale), int(self.inside[1] / self.scale)
        if not h.near(h.pixel(shot, x, y), h.SITE_COLOUR):
            return None

        def reach(x, y, dx, dy):
            while 0 <= x + dx < width and 0 <= y + dy < height and h.near(
                    h.pixel(shot, x + dx, y + dy), h.SITE_COLOUR):
                x, y = x + dx, y + dy
            return x, y
        left, top = reach(x, y, -1, 0)[0], reach(x, y, 0, -1)[1]
        right, bottom = reach(x, y, 1, 0)[0], reach(x, y, 0, 1)[1]
        found = tuple(round(v * self.scale) for v in (
            left - RIM, top - RIM, right - left + 1 + 2 * RIM, bottom - top + 1 + 2 * RIM))
        self.inside = (found[0] + found[2] // 2, found[1] + found[3] // 2)
        return found

    def wait_window(self, test, what):
        seen = []

        def matches():
            seen.append(self.window())
            return seen[-1] is not None and test(seen[-1]) and seen[-1]
        try:
            return h.wait_until(matches, 30, interval=0.2, what=what)
        except AssertionError:
            self.fail(f"{what}: the window is at {seen[-1] if seen else None}")

    def close_to(self, got, expected, tolerance=1):
        """Whether each value is within tolerance logical pixels, and a fractional scale's
        rounding, of the one expected."""
        tolerance = tolerance * self.scale + (self.scale != int(self.scale))
        return all(abs(a - b) <= tolerance for a, b in zip(got, expected))

    def wait_geometry(self, expected, what, tolerance=1):
        return self.wait_window(lambda got: self.close_to(got, expected, tolerance), what)

    def at(self, logical_x, logical_y, window=None):
        """A point of the window given in its logical pixels from its top-left corner."""
        x, y, w, hgt = window or self.window()
        return (x + logical_x * self.scale if logical_x >= 0 else x + w + logical_x * self.scale,
                y + logical_y * self.scale if logical_y >= 0 else y + hgt + logical_y * self.scale)

    def drag(self, start, travel):
        dx, dy = self.px(*travel)
        self.desktop.drag(*start, dx, dy, follow=self.window)

    def maximised(self):
        return (0, 0, self.desktop.width, self.desktop.height)

    def launch_token(self, focus_taken=False):
        """Another program's window comes over the program's; the user clicks it, as on a
        launcher, which gets the token that the program is started with. With focus_taken, the
        other window is waited for to have the keyboard focus, too."""
        other = self.desktop.start_another_window()
        d = self.desktop
        h.wait_until(lambda: h.near(d.pixel(d.pixels(), *self.inside), other.COLOUR),
                     30, what="the other window on top")
        self.desktop.click(*self.inside)
        (token,) = other.wait_for("token")
        if focus_taken:
            other.wait_for("active")
        return token

    def second_start(self, token=None):
        env = dict(self.desktop.env)
        if token:
            env["XDG_ACTIVATION_TOKEN"] = token
        second = subprocess.run([self.program.binary], env=env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(second.stderr, b"")
        self.assertEqual(second.returncode, 0)


class Window(Session):
    """What depends on the monitor's scale: sizes and moves."""

    # --- the cases ------------------------------------------------------------------------

    def test_page_shows_with_the_site_in_its_frame(self):
        x, y, w, hgt = self.start()
        self.assertEqual((w, hgt), self.px(START_W, START_H))
        shot = self.desktop.pixels()
        # The rim is see-through: what is behind the window shows there.
        behind, rim = (self.desktop.pixel(shot, x + i, y + hgt // 2)
                       for i in (-3 * self.scale, 0))
        self.assertTrue(h.near(rim, behind, 4) and not h.near(rim, h.SITE_COLOUR), (rim, behind))
        # The page's own title bar lies over the frame, and the frame is the site's.
        report, _ = self.site.report("load")
        self.assertIs(report["dark"], True)
        self.assertEqual(report["globals"], [])

    def test_drag_areas_move_and_a_double_press_maximises_and_restores(self):
        start = self.start()
        cases = [
            ("left drag area", lambda w: (w // 8, 28), (120, 70)),
            ("right group's strip", lambda w: (w - 134, 20), (-90, 40)),
        ]
        for name, where, travel in cases:
            with self.subTest(name):
                x, y, w, hgt = self.window()
                self.drag(self.at(*where(w // self.scale)), travel)
                dx, dy = self.px(*travel)
                self.wait_geometry((x + dx, y + dy, w, hgt), f"move by the {name}")
        moved = self.window()
        self.desktop.double_click(*self.at(START_W // 8, 28))
        self.wait_geometry(self.maximised(), "a double press maximises")
        self.desktop.double_click(*self.px(wl.SCREEN_W // 8, 28))
        self.wait_window(lambda w: self.close_to(w[2:], start[2:]),
                         "a second double press restores")
        self.assertTrue(self.close_to(self.window()[2:], moved[2:]))


class WindowAtScale2(Window):
    scale = 2


class WindowAtScale150(Window):
    """A fractional scale: the compositor scales the program's double-size drawing down."""

    scale = 1.5


class Edges(Session):
    """The edge bands, which the program works out in the monitor's pixels."""

    def test_edges_and_corners_resize_never_below_the_minimum(self):
        self.start()
        for edge, where, travel, change in self.edges:
            with self.subTest(edge):
                start = self.window()
                w, hgt = start[2] // self.scale, start[3] // self.scale
                self.drag(self.at(*where(w, hgt), start), travel)
                self.wait_geometry(tuple(a + b for a, b in zip(start, self.px(*change))),
                                   f"resize from the {edge}")
        with self.subTest("bottom-right corner past the minimum"):
            x, y, w, hgt = self.window()
            lw, lh = w // self.scale, hgt // self.scale
            self.drag(self.at(lw - 1, lh - 1), (-(lw - 300), -(lh - 200)))
            self.wait_geometry((x, y, *self.px(MIN_W, MIN_H)), "shrink stops at the minimum")


class EdgesAtScale2(Edges):
    scale = 2


class EdgesAtScale150(Edges):
    scale = 1.5


class Desktop(Session):
    """The rest, which the scale does not change."""

    def test_buttons_maximise_restore_minimise_without_a_tray_and_close(self):
        start = self.start()
        self.desktop.click(*self.at(-64, 30))
        self.wait_geometry(self.maximised(), "the maximise button")
        self.desktop.click(*self.at(-64, 30))
        self.wait_geometry(start, "the restore button")
        # No tray host on a stock GNOME desktop: hide minimises, or the window would be lost.
        middle = self.inside
        self.desktop.click(*self.at(-100, 30))
        d = self.desktop
        h.wait_until(lambda: not h.near(d.pixel(d.pixels(), *middle), h.SITE_COLOUR),
                     30, what="the hide button to minimise the window")
        # Only the desktop can bring a window back on Wayland, when the start comes with its
        # token.
        self.second_start(self.launch_token())
        self.wait_geometry(start, "the window back from a second start")
        self.desktop.click(*self.at(-28, 30))
        self.assertEqual(self.program.wait_exit(30), 0, self.program.stderr)

    def test_second_start_raises_the_window_and_gives_it_the_keyboard(self):
        self.start(extra=KEY_INPUT)
        d = self.desktop
        d.click(*self.inside)  # into the frame's input
        # The desktop's keyboard appears with its first key, which may go nowhere.
        h.wait_until(lambda: self.site.reports_of("key"), 30, what="the first key in the frame",
                     poll=lambda: d.key(wl.KEY_A))
        self.second_start(self.launch_token(focus_taken=True))
        self.wait_window(lambda w: True, "the window raised above the other")
        d.key(wl.KEY_B)
        h.wait_until(lambda: [r for r in self.site.reports_of("key") if r["key"] == "b"], 30,
                     what="the key typed after the second start to reach the frame")

    def test_sign_in_popup_shares_the_session_and_closes(self):
        with h.OtherSite() as other:
            self.start(extra=WHOLE_FRAME_LINK % other.origin)
            self.desktop.click(*self.inside)
            seen = h.wait_until(lambda: other.report("popup"), 30, what="the popup's page")
            self.assertEqual((seen["width"], seen["height"]), (520, 600))
            self.assertIs(seen["opener"], True)
            self.assertEqual(seen["globals"], [])
            h.wait_until(lambda: self.count(POPUP_COLOUR) > 0, 30, what="the popup on screen")
            message, _ = h.wait_until(lambda: self.site.report("message"), 30,
                                      what="the popup's message to the frame")
            self.assertEqual((message["data"], message["fromPopup"]), ("signed-in", True))
            after = h.wait_until(
                lambda: [c for p, c in self.site.snapshot() if p == "/after-popup"], 30,
                what="the frame's request after the popup")
            self.assertEqual(after[0].get(h.OtherSite.COOKIE), "yes")
            other.release()  # the popup's page closes itself
            h.wait_until(lambda: self.count(POPUP_COLOUR) == 0, 30, what="the popup to close")
            self.assertTrue(self.program.running(), self.program.stderr)
            self.assertIsNotNone(self.window())

    def count(self, colour):
        """Pixels of that colour on the monitor, on a grid of every eighth logical one."""
        shot = self.desktop.pixels()
        return sum(h.near(h.pixel(shot, x, y), colour, 4)
                   for y in range(0, shot[1], 8) for x in range(0, shot[0], 8))


if __name__ == "__main__":
    unittest.main()
