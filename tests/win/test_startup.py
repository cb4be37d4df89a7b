#!/usr/bin/python3
"""Starts the Windows executable under Wine, where no web view runtime is installed.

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


# What the Windows layer reports when the prefix has no web view runtime registered.
MISSING_RUNTIME = "no WebView2 runtime is installed, and the window's web view needs one"


class StartupWithoutAWebRuntime(unittest.TestCase):
    """The program finds no web view runtime in a fresh prefix."""

    def test_names_the_missing_runtime_and_never_enters_the_loop(self):
        # Arguments are ignored, so a program given some behaves the same.
        for arguments in [(), ("--anything", "x")]:
            with self.subTest(arguments=arguments):
                result = run_exe(*arguments)
                # Had it entered the loop with its window, it would have run into the time limit.
                self.assertEqual(result.returncode, STARTUP_FAILED, result.stderr)
                self.assertEqual(result.stdout, b"")
                self.assertEqual(result.stderr.decode("utf-8").splitlines(),
                                 ["failed to run app: " + MISSING_RUNTIME])


if __name__ == "__main__":
    unittest.main()
