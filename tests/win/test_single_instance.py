#!/usr/bin/python3
"""Second starts of the Windows program under Wine, with the stand-in runtime, on a display with a
window manager: the real program runs in a private prefix, and the same program started again in
that prefix (the same session) hands over to it and ends.

A second start has a stand-in log of its own: the stand-in is loaded only when a web environment
is made, so an empty log says the second start never made one. A real X tray (trayer) shows the
tray icons, which Wine docks into it as windows of its explorer: while a second start runs, the
tray and the screen are watched for a second icon or main window.
Environment: QORVI_EXE, QORVI_WINE_RUN, QORVI_STANDIN, QORVI_STANDIN_WORK.
"""

import json
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin"))

import desktop  # noqa: E402
import registrations  # noqa: E402
import session  # noqa: E402

TITLE = "Qorvi音乐社区"
LABEL = "halvenro"
ORIGIN = "https://qorvi.localhost"
ENVIRONMENT_CALL = "Library.CreateWebViewEnvironmentWithOptionsInternal"


def work(*parts):
    return os.path.join(os.environ["QORVI_STANDIN_WORK"], *parts)


def window_request(operation, callback):
    return json.dumps({"cmd": "vessa", "callback": callback, "error": callback + 1,
                       "__vessaModule": "Window",
                       "message": {"cmd": "manage", "data": {"label": LABEL,
                                                             "cmd": {"type": operation}}}})


def is_call(method):
    return lambda line: line.get("call", "").endswith("." + method)


def tray_icons():
    """The icons docked in the X tray: Wine's explorer embeds one window per icon."""
    found = subprocess.run(["xdotool", "search", "--class", "trayer"], capture_output=True,
                           text=True, check=False).stdout.split()
    docked = set()
    for panel in found:
        tree = subprocess.run(["xwininfo", "-tree", "-id", panel], capture_output=True,
                              text=True, check=False).stdout
        docked.update(re.findall(r'^\s*(0x[0-9a-f]+) .*\("explorer\.exe" "explorer\.exe"\)', tree,
                                 re.MULTILINE))
    return len(docked)


class SecondStart(unittest.TestCase):
    """One running program; each test starts it again in the same prefix."""

    @classmethod
    def setUpClass(cls):
        variant = next(v for v in registrations.VARIANTS if v.name == "per_user")
        cls.prefix = session.Prefix(work("wine-prefix-base"), work("wine-prefix-single"),
                                    os.environ["QORVI_WINE_RUN"])
        cls.prefix.create_base()
        cls.prefix.make(variant, os.environ["QORVI_STANDIN"])
        cls.environment = dict(variant.environment)
        cls.tray = subprocess.Popen(["trayer", "--edge", "top", "--distance", "400",
                                     "--distancefrom", "top", "--align", "center", "--widthtype",
                                     "request", "--height", "32", "--SetPartialStrut", "false"])
        desktop.wait_for_window("^panel$")
        cls.first = session.Session(os.environ["QORVI_WINE_RUN"], cls.prefix,
                                    os.environ["QORVI_EXE"], work("log-single-first"),
                                    cls.environment)
        cls.first.wait_for("the first navigation", is_call("Navigate"))
        script = cls.first.calls("CoreWebView2.AddScriptToExecuteOnDocumentCreated")[0]["args"][0]
        cls.token = re.search(r"const prefix = '([0-9a-f]+)'", script).group(1)
        cls.window = desktop.wait_for_window("^" + TITLE + "$")
        deadline = time.monotonic() + session.WAIT_SECONDS
        while tray_icons() != 1 and time.monotonic() < deadline:
            time.sleep(0.1)
        cls.next_callback = 5000
        cls.starts = 0

    @classmethod
    def tearDownClass(cls):
        cls.first.kill()
        cls.prefix.stop()
        cls.tray.kill()
        cls.tray.wait()

    def start_again(self):
        """Starts the program a second time in the running one's prefix; the ended run."""
        SecondStart.starts += 1
        second = session.Session(os.environ["QORVI_WINE_RUN"], self.prefix,
                                 os.environ["QORVI_EXE"],
                                 work("log-single-second-%d" % self.starts), self.environment)
        # While it runs, the most icons in the tray and main windows on the screen at any moment.
        second.most_icons = second.most_windows = 0
        while second.process.poll() is None:
            second.most_icons = max(second.most_icons, tray_icons())
            second.most_windows = max(second.most_windows, len(desktop.search("^" + TITLE + "$")))
            time.sleep(0.05)
        # The run's own guard ends a start that never ends by itself, with a status that is not 0.
        second.finish()
        return second

    def ask_first(self, operation):
        """A window request to the running program through its page bridge, answered."""
        SecondStart.next_callback += 2
        callback = SecondStart.next_callback
        self.first.send({"do": "message", "source": ORIGIN + "/",
                         "text": self.token + window_request(operation, callback)})
        return self.first.wait_for(
            "the answer to callback %d" % callback,
            lambda l: is_call("ExecuteScript")(l) and '"_%d"' % callback in l["args"][0])

    def state(self):
        return self.first.send({"do": "inspect_parent"})[0]

    def assert_handed_over(self, second):
        # Ended by itself with 0 and nothing to say, never a second tray icon meanwhile.
        self.assertEqual((second.process.returncode, second.stderr, second.most_icons),
                         (0, b"", 1))
        # Its stand-in was never loaded: no web environment, so no profile opened.
        self.assertEqual(second.read(), [])
        # The running one still answers, and still holds the only environment made.
        self.ask_first("isVisible")
        self.assertEqual(len(self.first.calls(ENVIRONMENT_CALL)), 1)
        self.assertIsNone(self.first.process.poll())

    def test_10_a_second_start_ends_with_0_and_one_window_remains(self):
        self.assertEqual(tray_icons(), 1)
        second = self.start_again()
        self.assert_handed_over(second)
        self.assertEqual(second.most_windows, 1)  # never a second main window meanwhile
        self.assertEqual(desktop.search("^" + TITLE + "$"), [self.window])
        self.assertEqual(tray_icons(), 1)

    def test_20_a_second_start_shows_a_window_hidden_by_its_button(self):
        self.ask_first("hide")
        self.assertFalse(self.state()["visible"])
        second = self.start_again()
        self.assert_handed_over(second)
        state = self.state()
        self.assertTrue(state["visible"], state)
        self.assertEqual(self.first.calls("Controller.put_IsVisible")[-1]["args"], [True])
        self.assertEqual(desktop.wait_for_window("^" + TITLE + "$"), self.window)

    def test_30_a_second_start_restores_a_minimised_window_and_raises_it(self):
        desktop.run("windowminimize", "--sync", str(self.window))
        self.first.wait_for("the window minimised", lambda l: is_call("put_IsVisible")(l)
                            and l["args"] == [False] and self.state()["minimized"])
        # Another window is active: the raise has to be allowed by the second start.
        self.first.send({"do": "open_other"})
        other = desktop.wait_for_window("^stand-in other window$")
        desktop.run("windowactivate", "--sync", str(other))
        try:
            second = self.start_again()
            self.assert_handed_over(second)
            state = self.state()
            self.assertTrue(state["visible"] and not state["minimized"], state)
            self.assertTrue(state["foreground"], state)
        finally:
            self.first.send({"do": "close_other"})

    def test_40_a_lookalike_window_that_does_not_answer_as_ours_is_passed_over(self):
        # Same class and title as the program's main window, on top and active, but only a
        # window of the stand-in's (as another program's would be): it does not answer.
        self.ask_first("hide")
        self.first.send({"do": "open_other", "class": "QorviWindow", "title": TITLE})
        try:
            lookalike = desktop.wait_for_window("^" + TITLE + "$")
            desktop.run("windowactivate", "--sync", str(lookalike))
            second = self.start_again()
            self.assert_handed_over(second)
            state = self.state()
            self.assertTrue(state["visible"], state)
        finally:
            self.first.send({"do": "close_other"})


if __name__ == "__main__":
    unittest.main()
