"""End-to-end checks of the program on a private X desktop with a loopback community site."""

import contextlib
import os
import socket
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

import harness as h

START_W, START_H = 1520, 780
MIN_W, MIN_H = 1102, 638
# Negative checks (the window did NOT move / hide) wait for nothing by the clock: after the
# forbidden action an allowed one goes through the same channel, and once its effect shows, the
# forbidden one has had its turn.


def hide_button(x, y, w, hgt):
    return x + w - 100, y + 30


def maximise_button(x, y, w, hgt):
    return x + w - 64, y + 30


def close_button(x, y, w, hgt):
    return x + w - 28, y + 30


class Session(unittest.TestCase):
    """Each test gets its own desktop, site and program run, all stopped even on failure."""

    post_texts = False

    def frame_extra(self):
        """More of the framed site's page, for tests that need it to do something."""
        return ""

    def prepare_desktop(self):
        """Anything the desktop needs before the program starts."""

    def start(self):
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        self.desktop = stack.enter_context(h.Desktop())
        self.prepare_desktop()
        self.site = stack.enter_context(h.CommunitySite(post_texts=self.post_texts,
                                                        extra=self.frame_extra()))
        self.program = stack.enter_context(h.Program(self.desktop))
        self.win = self.program.wait_for_window()
        return self.program

    def wait_page_ready(self):
        # The frame only reports once the shell's own page has laid it out, so from then on the
        # title bar's areas are in place under the pointer.
        h.wait_until(lambda: self.site.report("load"), 60,
                     what="the framed site to load (is the program built with "
                          f"-DQORVI_COMMUNITY_URL={h.SITE_ORIGIN}?)")

    def geometry(self):
        return self.desktop.geometry(self.win)

    def wait_geometry(self, expected, what, tolerance=1):
        def matches():
            got = self.geometry()
            return all(abs(a - b) <= tolerance for a, b in zip(got, expected))
        try:
            h.wait_until(matches, 30, what=what)
        except AssertionError:
            self.fail(f"{what}: geometry {self.geometry()}, expected {expected}")

    def wait_maximized(self, state, what):
        h.wait_until(lambda: self.desktop.is_maximized(self.win) == state, 30, what=what)

    def click_at(self, where):
        self.desktop.click(*where(*self.geometry()))


class FirstShow(Session):
    def test_window_identity_placement_and_first_paint(self):
        self.start()
        d = self.desktop
        # Waited for: the window manager may unmap the window for a moment while it settles it.
        h.wait_until(lambda: d.find_windows("^" + h.TITLE + "$", only_visible=True) == [self.win],
                     10, what="exactly one visible window carrying the title")
        instance, klass = d.wm_class(self.win)
        self.assertEqual(instance, h.WM_CLASS)
        self.assertEqual(klass, h.WM_CLASS)  # what the desktop entry's StartupWMClass names
        self.assertEqual(d.frame_extents(self.win), (0, 0, 0, 0), "window manager drew a frame")
        centred = ((h.SCREEN_W - START_W) // 2, (h.SCREEN_H - START_H) // 2, START_W, START_H)
        self.wait_geometry(centred, "centred start-up size")
        self.assertFalse(d.is_maximized(self.win))

        self.wait_page_ready()
        x, y, w, hgt = self.geometry()
        probes = [(x + w // 2, y + hgt // 2), (x + w // 4, y + 3 * hgt // 4),
                  (x + 3 * w // 4, y + hgt // 3)]

        def framed_site_on_screen():
            shot = d.pixels()
            return all(h.near(h.pixel(shot, px, py), h.SITE_COLOUR) for px, py in probes) and shot

        try:
            shot = h.wait_until(framed_site_on_screen, 30, interval=0.5,
                                what="the framed site's colour inside the window")
        finally:
            d.screenshot(os.path.join(h.artifacts_dir(), "first-show.png"))
        # Outside the window the bare root shows; the page must not have spilled past its edges.
        self.assertFalse(h.near(h.pixel(shot, max(x - 20, 0), max(y - 20, 0)), h.SITE_COLOUR))


# The title bar's glyphs: code point, button (its left edge from the window's right edge).
GLYPHS = (("\ue650", "hide", 118), ("\ue651", "maximise", 82), ("\ueaf2", "close", 46))
BUTTON_W, BUTTON_H = 36, 60


class ConnectionRecorder:
    """A listener that answers nothing and records every connection made to it."""

    def __init__(self, port):
        self.port = port
        self.peers = []
        self._socket = socket.create_server(("127.0.0.1", port))
        self._thread = threading.Thread(target=self._accept, daemon=True)
        self._thread.start()

    def _accept(self):
        while True:
            try:
                connection, peer = self._socket.accept()
            except OSError:
                return  # closed
            self.peers.append(peer)
            connection.close()

    def close(self):
        self._socket.close()
        self._thread.join(5)


def ink_of(pixels, covered):
    """The pixels that `covered` counts as ink, relative to their bounding box's top-left corner,
    and that box's size; nothing when there is no ink."""
    points = {(x, y) for (x, y), colour in pixels.items() if covered(colour)}
    if not points:
        return None
    left, top = min(x for x, _ in points), min(y for _, y in points)
    width = max(x for x, _ in points) - left + 1
    height = max(y for _, y in points) - top + 1
    return {(x - left, y - top) for x, y in points}, (width, height), (left, top)


def likeness(a, b):
    """How well two ink shapes agree, 0 to 1: the smaller of the shares of each one's pixels
    within a pixel of the other's (two renderers' anti-aliasing may differ by that much)."""
    def near(point, shape):
        x, y = point
        return any((x + dx, y + dy) in shape for dx in (-1, 0, 1) for dy in (-1, 0, 1))
    if max(abs(p - q) for p, q in zip(a[1], b[1])) > 2:
        return 0.0
    return min(sum(near(p, b[0]) for p in a[0]) / len(a[0]),
               sum(near(p, a[0]) for p in b[0]) / len(b[0]))


def reference_glyph(font, char):
    """The glyph as FreeType draws it from the built font at 16 px, through ImageMagick."""
    data = subprocess.run(["/usr/bin/convert", "-density", "72", "-background", "black", "-fill",
                           "white", "-font", font, "-pointsize", "16", "label:" + char, "-depth",
                           "8", "ppm:-"], stdout=subprocess.PIPE, check=True, timeout=30).stdout
    w, hgt, rgb = h._parse_ppm(data)
    pixels = {(x, y): h.pixel((w, hgt, rgb), x, y) for x in range(w) for y in range(hgt)}
    return ink_of(pixels, lambda colour: colour[0] >= 128)


class TitleBarGlyphs(Session):
    """The buttons show the program's own glyphs though no font host can serve one: where the
    style sheet's host is, a listener records any connection, and none may come."""

    def prepare_desktop(self):
        host = os.environ.get("QORVI_ICONFONT_HOST", "")
        self.assertRegex(host, r"^127\.0\.0\.1:\d+$",
                         "QORVI_ICONFONT_HOST names the build's icon-font host (CTest sets it), "
                         "which must be a loopback port: build with "
                         "-DQORVI_ICONFONT_HOST=127.0.0.1:47832")
        self.font_host = ConnectionRecorder(int(host.split(":")[1]))
        self.addCleanup(self.font_host.close)
        # The listener records a connection: the one the test makes itself.
        socket.create_connection(("127.0.0.1", self.font_host.port), timeout=5).close()
        h.wait_until(lambda: len(self.font_host.peers) == 1, 10, what="the listener's record")

    @staticmethod
    def program_binary():
        return os.path.abspath(os.environ["QORVI_BIN"])

    def button_ink(self, shot, right):
        x, y, w, _ = self.geometry()
        pixels = {(dx, dy): h.pixel(shot, x + w - right + dx, y + dy)
                  for dx in range(BUTTON_W) for dy in range(4, BUTTON_H - 2)}
        # Over the framed site's colour the glyph is drawn at 70 % white: ink where a pixel is
        # at least half way there.
        full = sum(0.7 * (255 - c) for c in h.SITE_COLOUR)
        return ink_of(pixels, lambda colour: sum(abs(a - b) for a, b in zip(colour, h.SITE_COLOUR))
                      >= full / 2)

    def test_each_button_shows_its_own_glyph_from_the_programs_font(self):
        # The built font beside the program, unless named.
        font = os.environ.get("QORVI_ICON_FONT_TTF") or os.path.join(
            os.path.dirname(os.path.dirname(self.program_binary())), "generated", "icon-font",
            "iconfont.ttf")
        references = {name: reference_glyph(font, char) for char, name, _ in GLYPHS}
        for name, shape in references.items():
            self.assertIsNotNone(shape, f"the built font draws no {name} glyph")
        self.start()
        self.wait_page_ready()
        self.desktop.move_pointer(0, 0)  # no button is hovered
        found = {}

        def glyphs_on_screen():
            shot = self.desktop.pixels()
            found.clear()
            for _, name, right in GLYPHS:
                ink = self.button_ink(shot, right)
                found[name] = ink and {other: round(likeness(ink, ref), 2)
                                       for other, ref in references.items()}
                found[name + " at"] = ink and (ink[2][0] + ink[1][0] / 2,
                                               ink[2][1] + ink[1][1] / 2)
            return all(found[name] and found[name][name] >= 0.9 for _, name, _ in GLYPHS)

        try:
            h.wait_until(glyphs_on_screen, 30, interval=0.5, what="the three glyphs")
        except AssertionError:
            self.fail(f"the buttons' glyphs against the font's: {found}")
        finally:
            self.desktop.screenshot(os.path.join(h.artifacts_dir(), "title-bar-glyphs.png"))
        for _, name, _ in GLYPHS:
            with self.subTest(button=name):
                # Its own glyph and no other: three different glyphs.
                self.assertEqual(max(found[name], key=found[name].get), name, found)
                self.assertTrue(all(v < 0.9 for k, v in found[name].items() if k != name), found)
                # In the middle of the 36 x 60 button, as the line height centres it.
                cx, cy = found[name + " at"]
                self.assertLessEqual(abs(cx - BUTTON_W / 2), 1.5, found)
                self.assertLessEqual(abs(cy - BUTTON_H / 2), 1.5, found)
        self.assertEqual(len(self.font_host.peers), 1,
                         "something asked the font host for the font: " + repr(self.font_host.peers))


class FramedSite(Session):
    post_texts = True

    def test_frame_gets_dark_preference_and_neither_globals_nor_a_say(self):
        self.start()
        self.wait_page_ready()
        before = self.geometry()
        pages = self.site.page_requests()
        self.assertEqual(pages[0][0], "/?appver=1.0.1", "address the frame loads")

        report, _ = self.site.report("load")
        self.assertIs(report["dark"], True, "frame sees prefers-color-scheme: dark")
        self.assertEqual(report["globals"], [], "shell's globals leaked into the frame")

        posted, _ = h.wait_until(lambda: self.site.report("posted"), 30,
                                 what="the frame to post its requests")
        self.assertIsNone(posted["error"], "frame could not reach the message handler")
        self.assertEqual(posted["posted"], 9)
        self.assertFalse(self.desktop.is_maximized(self.win))

        # The frame's texts went to the shell before its report; the page's own maximise button
        # sends its request through the same message handler after them, and the window manager
        # carries it out as it would a hide or a move. Once it shows, so would they.
        self.click_at(maximise_button)
        self.wait_maximized(True, "the page's own maximise after the frame's texts")
        self.assertTrue(self.program.running(), self.program.stderr)
        self.assertEqual(self.desktop.map_state(self.win), "IsViewable",
                         "a hide request from the frame was obeyed")
        self.click_at(maximise_button)
        self.wait_maximized(False, "restore")
        self.wait_geometry(before, "the place and size from before the frame's texts")


class Buttons(Session):
    def test_hide_button_unmaps_and_keeps_running(self):
        self.start()
        self.wait_page_ready()
        self.click_at(hide_button)
        h.wait_until(lambda: self.desktop.map_state(self.win) == "IsUnMapped", 10,
                     what="the window to be unmapped")
        # A call to the program's bus name is answered on its main loop, after anything the hide
        # left queued there: the window is still hidden then.
        h.call(self.desktop.bus(), h.WM_CLASS, "/" + h.WM_CLASS.replace(".", "/"),
               "org.gtk.Actions", "List")
        self.assertEqual(self.desktop.map_state(self.win), "IsUnMapped")
        # A second start asks the running program, on its main loop, to show its window; once the
        # window shows, the program came round after the hide and was still there to answer.
        with h.Program(self.desktop) as second:
            self.assertEqual(second.wait_exit(60), 0,
                             "the second start ran on its own: " + second.stderr)
        h.wait_until(lambda: self.desktop.map_state(self.win) == "IsViewable", 30,
                     what="the hidden window to show for the second start")
        self.assertTrue(self.program.running(), self.program.stderr)

    def test_maximise_button_toggles_then_close_button_exits_zero(self):
        self.start()
        self.wait_page_ready()
        start = self.geometry()
        self.click_at(maximise_button)
        self.wait_maximized(True, "maximise")
        self.wait_geometry((0, 0, h.SCREEN_W, h.SCREEN_H), "maximised geometry")
        self.click_at(maximise_button)
        self.wait_maximized(False, "restore")
        self.wait_geometry(start, "restored geometry")
        self.click_at(close_button)
        self.assertEqual(self.program.wait_exit(30), 0, self.program.stderr)

    def test_window_manager_close_exits_zero(self):
        self.start()
        self.wait_page_ready()
        self.desktop.xdotool("windowactivate", "--sync", self.win)
        # openbox answers Alt+F4 with WM_DELETE_WINDOW, the same request a title bar would send.
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(30), 0, self.program.stderr)


class Pointer(Session):
    def test_drag_areas_move_buttons_do_not_and_double_click_maximises(self):
        self.start()
        self.wait_page_ready()
        d = self.desktop
        # (where to press, relative to the window) for both drag areas
        drags = [
            ("left drag area", lambda w, hgt: (w // 8, 28), (120, 70)),
            ("right group's strip", lambda w, hgt: (w - 134, 20), (-90, 40)),
        ]
        for name, at, (dx, dy) in drags:
            with self.subTest(name):
                x, y, w, hgt = self.geometry()
                px, py = at(w, hgt)
                d.drag(x + px, y + py, dx, dy, follow=self.win)
                self.wait_geometry((x + dx, y + dy, w, hgt), f"move by {name}", tolerance=2)

        x, y, w, hgt = self.geometry()
        bx, by = maximise_button(x, y, w, hgt)
        d.drag(bx, by, -200, 150)
        # A drag from the drag area goes through the same page script and shell as the press on
        # the button did; once the window has followed it by exactly its travel, the button's
        # press moved nothing.
        d.drag(x + w // 8, y + 28, 60, 40, follow=self.win)
        self.wait_geometry((x + 60, y + 40, w, hgt), "move by the drag area only", tolerance=2)
        self.assertFalse(d.is_maximized(self.win))

        x, y, w, hgt = self.geometry()
        d.double_click(x + w // 8, y + 28)
        self.wait_maximized(True, "double click maximises")
        d.double_click(h.SCREEN_W // 8, 28)
        self.wait_maximized(False, "second double click restores")

    def test_tap_on_drag_area_leaves_window_behind_the_pointer(self):
        self.start()
        self.wait_page_ready()
        d = self.desktop
        start = self.geometry()
        x, y, w, hgt = start
        # Press and release come together, as from a touchpad tap; a move the shell asks for
        # once the button is already up would glue the window to the pointer.
        d.click(x + w // 8, y + 28)
        # The pointer wanders off only once a move asked for after the release would have begun.
        time.sleep(1)
        for i in range(1, 11):
            d.move_pointer(x + w // 8 + 30 * i, y + 28 + 20 * i)
            time.sleep(0.05)
        # The maximise button's request goes the way the tap's went, through the page script and
        # the shell to the window manager. Once the window is maximised, the tap's has had its
        # turn; had it begun a move, the window would have come along with the pointer, and the
        # click would have found no button under it.
        self.click_at(maximise_button)
        self.wait_maximized(True, "the maximise button after the tap")
        self.click_at(maximise_button)
        self.wait_maximized(False, "restore")
        self.wait_geometry(start, "the window where it was before the tap")

    def test_edge_press_resizes_down_to_the_minimum(self):
        self.start()
        self.wait_page_ready()
        d = self.desktop
        # (edge, press point relative to the window, pointer travel, expected change of x y w h)
        cases = [
            ("right", lambda w, hgt: (w - 1, hgt // 2), (100, 0), (0, 0, 100, 0)),
            ("left", lambda w, hgt: (1, hgt // 2), (-100, 0), (-100, 0, 100, 0)),
            ("bottom", lambda w, hgt: (w // 2, hgt - 1), (0, 60), (0, 0, 0, 60)),
        ]
        for edge, at, (dx, dy), change in cases:
            with self.subTest(edge):
                start = self.geometry()
                px, py = at(*start[2:])
                d.drag(start[0] + px, start[1] + py, dx, dy, follow=self.win)
                self.wait_geometry(tuple(a + b for a, b in zip(start, change)),
                                   f"resize from the {edge} edge")

        with self.subTest("bottom-right corner past the minimum"):
            x, y, w, hgt = self.geometry()
            d.drag(x + w - 1, y + hgt - 1, -(w - 200), -(hgt - 150), follow=self.win)
            self.wait_geometry((x, y, MIN_W, MIN_H), "shrink stops at the minimum")


class TopEdge(Session):
    def test_top_edge_and_corners_resize_even_where_drag_areas_reach(self):
        self.start()
        self.wait_page_ready()
        d = self.desktop
        # (where, press point relative to the window, pointer travel, expected change of x y w h).
        # The title bar's drag areas reach the top edge: the left one under the top-left corner
        # and along the first quarter, the right group's strip under the top-right corner. The two
        # drag-area presses are far apart: the test desktop's double-click time is a second, and
        # two presses a pixel apart within it would be a double click, which maximises.
        cases = [
            ("top edge", lambda w: (w // 2, 1), (0, -40), (0, -40, 0, 40)),
            ("top-left corner", lambda w: (1, 1), (-80, -30), (-80, -30, 80, 30)),
            ("top-right corner", lambda w: (w - 2, 1), (80, 30), (0, 30, 80, -30)),
            ("drag area just inside the band", lambda w: (w // 8, 4), (0, -30), (0, -30, 0, 30)),
            ("drag area just outside the band", lambda w: (w // 5, 5), (60, 40), (60, 40, 0, 0)),
        ]
        for where, at, (dx, dy), change in cases:
            with self.subTest(where):
                start = self.geometry()
                px, py = at(start[2])
                d.drag(start[0] + px, start[1] + py, dx, dy, follow=self.win)
                self.wait_geometry(tuple(a + b for a, b in zip(start, change)),
                                   f"drag from the {where}")


class Cookies(Session):
    def test_framed_site_cookie_survives_a_kill(self):
        self.start()
        site = self.site
        h.wait_until(lambda: any(site.carried_cookie(c) for _, c in site.snapshot()), 60,
                     what="the site's cookie on a later request")
        env = self.desktop.env
        profile = os.path.join(env["XDG_DATA_HOME"], h.WM_CLASS)
        # The kill comes as soon as the cookie is in the profile's store, as an abrupt end of a
        # user's session might.
        h.wait_until(lambda: stored_cookie_names(os.path.join(profile, "cookies.sqlite"))
                     & set(h.COOKIES), 60, what="the site's cookie in the profile's store")
        self.program.kill()
        self.assertTrue(os.path.isdir(profile) and os.listdir(profile),
                        "nothing stored under XDG_DATA_HOME/com.halvenro.pc")
        self.assertTrue(os.path.isdir(os.path.join(env["XDG_CACHE_HOME"], h.WM_CLASS)),
                        "no cache under XDG_CACHE_HOME/com.halvenro.pc")

        seen = len(site.snapshot())

        def first_page_request():
            return next((c for p, c in site.snapshot()[seen:] if p == "/?appver=1.0.1"), None)

        with h.Program(self.desktop) as again:
            again.wait_for_window()
            cookies = h.wait_until(lambda: first_page_request() is not None, 60,
                                   what="the second run to load the site") and first_page_request()
        self.assertTrue(site.carried_cookie(cookies),
                        f"second run's first page request carried {cookies}")


def stored_cookie_names(path):
    """Names of the cookies in the profile's cookie store, read while the program runs."""
    with contextlib.closing(sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)) as db:
        return {name for (name,) in db.execute("SELECT name FROM moz_cookies")}


class StartupFailure(unittest.TestCase):
    def test_unreachable_display_is_reported(self):
        with tempfile.TemporaryDirectory(prefix="qorvi-e2e-") as root:
            env = h.private_home(root)
            env["DISPLAY"] = f":{h.free_display_number()}"
            result = subprocess.run([os.environ["QORVI_BIN"]], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    timeout=60)
        stderr = result.stderr.decode(errors="replace")
        self.assertTrue(stderr.startswith("failed to run app: "), stderr)
        self.assertGreater(len(stderr.strip()), len("failed to run app:"), "no description")
        self.assertNotEqual(result.returncode, 0)



# A link over the whole frame, so a click anywhere in it is the user's gesture on it.
WHOLE_FRAME_LINK = ('<a id="go" href="%s" target="%s" '
                    'style="position:fixed;inset:0;display:block"></a>')


class OtherOrigin(Session):
    """The framed site with a second loopback origin to send windows to."""

    def setUp(self):
        self.other = h.OtherSite().__enter__()
        self.addCleanup(self.other.__exit__, None, None, None)

    def frame_centre(self):
        x, y, w, hgt = self.geometry()
        return x + w // 2, y + hgt // 2

    def wait_hidden(self):
        # Hidden, or minimised where no tray icon could bring it back: unmapped either way.
        h.wait_until(lambda: self.desktop.map_state(self.win) == "IsUnMapped", 30,
                     what="the main window's page to answer its hide button")


class NewWindows(OtherOrigin):
    """Sign-in popups: windows of their own beside the main one, sharing its session."""

    def frame_extra(self):
        link = WHOLE_FRAME_LINK % ("#", "_self")
        return link + h.SIGN_IN_OPENER % self.other.origin

    def open_popup(self):
        """Clicks into the frame and returns the popup's window once it is on screen."""
        before = set(self.desktop.find_windows("^" + h.TITLE + "$", only_visible=True))
        self.desktop.click(*self.frame_centre())

        def popup():
            now = set(self.desktop.find_windows("^" + h.TITLE + "$", only_visible=True))
            new = now - before - {self.win}
            return new.pop() if len(new) == 1 else None
        return h.wait_until(popup, 30, what="the popup window")

    def wait_gone(self, wid, what):
        h.wait_until(lambda: wid not in self.desktop.find_windows("", only_visible=True), 30,
                     what=what)

    def test_sign_in_popup_shares_the_session_writes_to_its_opener_and_closes(self):
        self.start()
        self.wait_page_ready()
        popup = self.open_popup()
        # A window of the desktop's own kind, of the size its opener asked for.
        self.assertEqual(self.desktop.wm_class(popup)[1], h.WM_CLASS)
        self.assertNotEqual(self.desktop.frame_extents(popup), (0, 0, 0, 0),
                            "popup has no window-manager decorations")
        seen = h.wait_until(lambda: self.other.report("popup"), 30, what="the popup's page")
        self.assertEqual((seen["width"], seen["height"]), (520, 600))
        self.assertIs(seen["opener"], True)
        self.assertEqual(seen["globals"], [], "shell's globals injected into the popup")

        message, _ = h.wait_until(lambda: self.site.report("message"), 30,
                                  what="the popup's message to the frame")
        self.assertEqual(message["data"], "signed-in")
        self.assertEqual(message["origin"], self.other.origin)
        self.assertIs(message["fromPopup"], True)
        after = h.wait_until(lambda: [c for p, c in self.site.snapshot() if p == "/after-popup"],
                             30, what="the frame's request after the popup")
        self.assertEqual(after[0].get(h.OtherSite.COOKIE), "yes",
                         "cookie set in the popup missing from the frame's requests")

        # What the popup posted was not acted on.
        self.assertEqual(self.desktop.map_state(self.win), "IsViewable")

        self.other.release()  # the popup's page now calls window.close()
        self.wait_gone(popup, "the popup to close itself")
        self.assertTrue(self.program.running(), self.program.stderr)
        # The main window's page still has its say.
        self.click_at(hide_button)
        self.wait_hidden()

    def test_closing_a_popup_keeps_the_program_closing_the_main_window_ends_it(self):
        self.start()
        self.wait_page_ready()
        popup = self.open_popup()
        self.desktop.xdotool("windowactivate", "--sync", popup)
        self.desktop.key("alt+F4")
        self.wait_gone(popup, "the popup to close")
        # Another popup from the frame goes through the same shell; once it shows, the first
        # one's close has had its turn. This one stays open.
        self.open_popup()
        self.assertTrue(self.program.running(), self.program.stderr)
        self.assertEqual(self.desktop.map_state(self.win), "IsViewable")
        self.click_at(close_button)
        self.assertEqual(self.program.wait_exit(30), 0, self.program.stderr)


class TopLevelNavigation(OtherOrigin):
    def frame_extra(self):
        return WHOLE_FRAME_LINK % (self.other.origin + "/elsewhere", "_top")

    def prepare_desktop(self):
        self.opened = self.desktop.install_default_browser()

    def test_frame_cannot_take_the_main_window_away(self):
        self.start()
        opened = self.opened
        self.wait_page_ready()
        self.desktop.click(*self.frame_centre())
        # The address goes to the desktop's browser instead of replacing the application.
        h.wait_until(lambda: opened() == [self.other.origin + "/elsewhere"], 30,
                     what="the address to reach the default browser")
        # The shell decides on the document's response, the moment it hands the address on. A
        # document let through would take the page's place: the hide button would find no page
        # to answer it, or, pressed just before, the document's script would have reported by
        # the time the window is hidden.
        self.click_at(hide_button)
        self.wait_hidden()
        self.assertTrue(self.program.running(), self.program.stderr)
        self.assertIsNone(self.other.report("elsewhere-shown"),
                          "the main window showed the address as well")
        # The browser starts as from the desktop: on the session bus the engine's processes are
        # kept from, and without the variables the program set for its engine alone.
        seen = opened.environment()
        self.assertEqual(seen.get("DBUS_SESSION_BUS_ADDRESS"),
                         self.desktop.env["DBUS_SESSION_BUS_ADDRESS"])
        for name in ("WEBKIT_DISABLE_DMABUF_RENDERER", "GLIBC_TUNABLES"):
            self.assertNotIn(name, seen)

class FullScreen(Session):
    """The site's own full screen (a video's button) covers the whole screen and gives the window
    back exactly as it was, whichever way it ends."""

    def frame_extra(self):
        # A click asks for full screen, or leaves it, as a player's button does.
        return """<script>
addEventListener('click', () => {
  if (document.fullscreenElement) document.exitFullscreen();
  else document.documentElement.requestFullscreen();
});
</script>"""

    def test_site_full_screen_covers_the_screen_and_gives_the_window_back(self):
        self.start()
        self.wait_page_ready()
        d = self.desktop
        screen = (0, 0, h.SCREEN_W, h.SCREEN_H)
        # (how full screen ends, whether the window was maximised before)
        for leave, maximised in (("page", False), ("Escape", False), ("Escape", True)):
            with self.subTest(leave=leave, maximised=maximised):
                if maximised:
                    self.click_at(maximise_button)
                    self.wait_maximized(True, "maximise before full screen")
                before = self.geometry()
                x, y, w, hgt = before
                d.click(x + w // 2, y + hgt // 2)
                self.wait_geometry(screen, "full screen over the whole screen")
                if leave == "page":
                    d.click(h.SCREEN_W // 2 + 1, h.SCREEN_H // 2 + 1)
                else:
                    d.key("Escape")
                self.wait_geometry(before, f"the window back after {leave}")
                self.assertEqual(d.is_maximized(self.win), maximised)


class OneAddressPerClick(Session):
    """Top-level navigations the frame asks for reach the desktop's browser only as the user's
    click on a link, once per click."""

    def setUp(self):
        self.targets = h.NavigationTargets().__enter__()
        self.addCleanup(self.targets.__exit__, None, None, None)

    def frame_extra(self):
        t = self.targets.origin
        return (WHOLE_FRAME_LINK % (t + "/first", "_top")) + """<script>
let clicks = 0;
document.getElementById('go').addEventListener('click', () => {
  if (++clicks > 1) return;
  // A second address a moment after the same click.
  setTimeout(() => { top.location.href = '%(t)s/second'; }, 300);
  // And one long after it, once the test says so. A top-level navigation under way stops the
  // frame's loads, so a failed look is tried again.
  const go = () => fetch('%(t)s/go').then((r) => r.status, () => 0);
  (async () => {
    while ((await go()) !== 200) await new Promise((r) => setTimeout(r, 100));
    top.location.href = '%(t)s/late';
  })();
});
</script>""" % {"t": t}

    def prepare_desktop(self):
        self.opened = self.desktop.install_default_browser()

    def test_scripted_navigations_reach_no_browser_a_click_on_a_link_does(self):
        self.start()
        self.wait_page_ready()
        first = self.targets.origin + "/first"
        centre = (lambda x, y, w, hgt: (x + w // 2, y + hgt // 2))
        self.click_at(centre)
        h.wait_until(lambda: self.opened() == [first], 30, what="the clicked link in the browser")
        h.wait_until(lambda: "/second" in self.targets.answered(), 30,
                     what="the frame's second address after the click")
        self.targets.release()
        h.wait_until(lambda: "/late" in self.targets.answered(), 30,
                     what="the frame's address long after the click")
        # The same link clicked again goes through the same channel; once it is there, the
        # scripted ones have had their turn.
        self.click_at(centre)
        h.wait_until(lambda: len(self.opened()) >= 2, 30, what="the second click's address")
        self.assertEqual(self.opened(), [first, first])
        self.assertTrue(self.program.running(), self.program.stderr)


if __name__ == "__main__":
    unittest.main()
