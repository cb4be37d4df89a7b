#!/usr/bin/python3
"""The program finds the web view runtime where a real install registers it, and says plainly
when it cannot: each registration variant in a private Wine prefix of its own, with the stand-in
runtime as the engine library.

Runs on a display with a window manager (with_desktop.sh --host). Environment: QORVI_EXE,
QORVI_WINE_RUN, QORVI_STANDIN (the stand-in library), QORVI_STANDIN_WORK (a folder for prefixes
and logs; its base prefix is made once and copied for each variant).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "standin"))

import desktop  # noqa: E402
import registrations  # noqa: E402
import session  # noqa: E402

STARTUP_FAILED = 1
CAPTION = "Qorvi音乐社区"
# Where a runtime's folder holds its engine.
ENGINE_LIBRARY = "\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"


def work(*parts):
    return os.path.join(os.environ["QORVI_STANDIN_WORK"], *parts)


class RuntimeRegistrations(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.wine_run = os.environ["QORVI_WINE_RUN"]
        cls.base = work("wine-prefix-base")
        session.Prefix(cls.base, None, cls.wine_run).create_base()

    def start(self, variant):
        prefix = session.Prefix(self.base, work("wine-prefix-" + variant.name), self.wine_run)
        prefix.make(variant, os.environ["QORVI_STANDIN"])
        self.addCleanup(prefix.stop)
        run = session.Session(self.wine_run, prefix, os.environ["QORVI_EXE"],
                              work("log-" + variant.name), variant.environment)
        self.addCleanup(run.kill)
        return prefix, run

    def test_the_runtime_is_found_where_each_install_registers_it(self):
        for variant in [v for v in registrations.VARIANTS if v.found]:
            with self.subTest(variant=variant.name):
                prefix, run = self.start(variant)
                loaded = run.wait_for("the stand-in to be loaded",
                                      lambda line: line.get("event") == "loaded")
                library = prefix.resolve(variant.found) + ENGINE_LIBRARY
                self.assertEqual(loaded["path"].lower(), library.lower())
                run.wait_for("the first navigation",
                             lambda line: line.get("call", "").endswith(".Navigate"))
                self.assertEqual(run.send({"do": "close_parent"}), [{"posted": True}])
                self.assertEqual(run.finish(), 0, run.stderr)
                self.assertEqual(run.stderr, b"")

    def test_a_runtime_that_cannot_be_used_stops_start_up_with_a_message_box(self):
        for variant in [v for v in registrations.VARIANTS if v.failure]:
            with self.subTest(variant=variant.name):
                _, run = self.start(variant)
                # A program without a console shows its failure; it ends once that is dismissed.
                box = desktop.wait_for_window("^" + CAPTION + "$")
                self.assertEqual(desktop.title(box), CAPTION)
                self.assertIsNone(run.process.poll(), "the program ended before the box closed")
                desktop.dismiss(box, run.process)
                self.assertEqual(run.finish(), STARTUP_FAILED, run.stderr)
                self.assertEqual(run.stdout, b"")
                lines = run.stderr.decode("utf-8").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("failed to run app: "), lines)
                self.assertIn(variant.failure, lines[0])
                # The user is told what to install.
                self.assertIn("WebView2 Runtime", lines[0])
                # Nothing of an unusable runtime was started.
                self.assertEqual([line for line in run.read() if "call" in line], [])


if __name__ == "__main__":
    unittest.main()
