#!/usr/bin/python3
"""Starts the Windows executable under Wine where it cannot show a window.

Environment: QORVI_EXE, QORVI_WINE_RUN (tools/win/wine-run.sh), QORVI_WINEPREFIX.
"""

import os
import subprocess
import unittest

# Start-up's status for a run operation that came back.
STARTUP_FAILED = 1
# Beyond it, wine-run.sh has given up on the program (its timeout reports 124).
RUN_LIMIT_SECONDS = "60"


def run_exe(*arguments):
    return subprocess.run(
        [os.environ["QORVI_WINE_RUN"], "--prefix", os.environ["QORVI_WINEPREFIX"],
         "--timeout", RUN_LIMIT_SECONDS, os.environ["QORVI_EXE"], *arguments],
        stdin=subprocess.DEVNULL, capture_output=True, check=False)


class StartupWithoutAWindowLayer(unittest.TestCase):
    def test_reports_the_failure_and_exits_non_zero(self):
        # Arguments are ignored, so a program given some behaves the same.
        for arguments in [(), ("--anything", "x")]:
            with self.subTest(arguments=arguments):
                result = run_exe(*arguments)
                self.assertEqual(result.returncode, STARTUP_FAILED, result.stderr)
                self.assertEqual(result.stdout, b"")
                lines = result.stderr.decode("utf-8").splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith("failed to run app: "), lines)
                self.assertGreater(len(lines[0]), len("failed to run app: "), lines)


class StartupWithoutAWebRuntime(unittest.TestCase):
    """The Windows layer finds no web view runtime in a fresh prefix."""

    def test_names_the_missing_runtime_and_never_enters_the_loop(self):
        result = run_exe()
        # Had it entered the loop with its window, it would have run into the time limit.
        self.assertEqual(result.returncode, STARTUP_FAILED, result.stderr)
        self.assertEqual(result.stdout, b"")
        lines = result.stderr.decode("utf-8").splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertTrue(lines[0].startswith("failed to run app: "), lines)
        self.assertIn("no WebView2 runtime is installed", lines[0])


if __name__ == "__main__":
    unittest.main()
