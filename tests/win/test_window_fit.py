#!/usr/bin/python3
"""The real Windows program's window on a screen smaller than the window it asks for, read back
from the X server: on 1366 × 768, and on 1920 × 1080 at 150 % (where the 1520 × 780 logical
client area is 2280 × 1170 physical pixels), the whole window lies on the screen.
Environment: as test_web_view, and QORVI_SCREEN (the display, WIDTHxHEIGHTxDEPTH) and
QORVI_TEST_DPI (the prefix's display DPI, 96 when unset).
"""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin"))

import desktop  # noqa: E402
import registrations  # noqa: E402
import session  # noqa: E402
from test_web_view import TITLE, work  # noqa: E402


def geometry(window):
    """The window's position and size as the X server has them."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)],
                         capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in out.split())
    return [int(values[name]) for name in ("X", "Y", "WIDTH", "HEIGHT")]


class WindowFit(unittest.TestCase):
    def test_the_whole_window_is_on_screen(self):
        width, height = [int(n) for n in os.environ["QORVI_SCREEN"].split("x")[:2]]
        dpi = int(os.environ.get("QORVI_TEST_DPI", "96"))
        name = "fit-%dx%d-%d" % (width, height, dpi)
        prefix = session.Prefix(work("wine-prefix-base"), work("wine-prefix-" + name),
                                os.environ["QORVI_WINE_RUN"])
        prefix.create_base()
        variant = next(v for v in registrations.VARIANTS if v.name == "per_user")
        prefix.make(variant, os.environ["QORVI_STANDIN"])
        with open(os.path.join(prefix.path, "user.reg"), "a", encoding="utf-8") as out:
            out.write('\n[Control Panel\\\\Desktop] 1700000000\n"LogPixels"=dword:%08x\n' % dpi)
        run = session.Session(os.environ["QORVI_WINE_RUN"], prefix, os.environ["QORVI_EXE"],
                              work("log-" + name), variant.environment)
        self.addCleanup(prefix.stop)
        self.addCleanup(run.kill)
        run.wait_for("the page painted", lambda l: l.get("event") == "navigation_completed")
        state = run.send({"do": "inspect_parent"})[0]
        self.assertEqual(state["dpi"], dpi)
        window = desktop.wait_for_window("^" + TITLE + "$")
        x, y, w, h = geometry(window)
        self.assertTrue(0 <= x and 0 <= y and x + w <= width and y + h <= height,
                        "window %s on a %dx%d screen" % ([x, y, w, h], width, height))
        # As large as the screen's work area allows, and as the program sees it.
        left, top, right, bottom = state["frame"]
        self.assertEqual([left, top, right - left, bottom - top], [x, y, w, h])
        self.assertLessEqual([right - left, bottom - top],
                             [state["work_area"][2] - state["work_area"][0],
                              state["work_area"][3] - state["work_area"][1]])
        self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
        self.assertEqual(run.finish(), 0, run.stderr)


if __name__ == "__main__":
    unittest.main()
