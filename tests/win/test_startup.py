#!/usr/bin/python3
"""Starts the Windows executable under Wine, where no web view runtime is installed.

Environment: QORVI_EXE, QORVI_WINE_RUN (tools/win/wine-run.sh), QORVI_WINEPREFIX (a prefix of
its own: its programs run on this test's private display), QORVI_NOTICE_WATCH
(failure_notice_watch.exe: reads the failure box and presses OK).
"""

import os
import subprocess
import tempfile
import time
import unittest

# Start-up's status for a run operation that came back.
STARTUP_FAILED = 1
# Beyond it, wine-run.sh has given up on the program (its timeout reports 124).
RUN_LIMIT_SECONDS = "60"

INSTALL_HINT = ("install the Microsoft Edge WebView2 Runtime (Evergreen) from "
                "https://developer.microsoft.com/microsoft-edge/webview2/")
# What the Windows layer reports when the prefix has no web view runtime registered.
MISSING_RUNTIME = ("no WebView2 runtime is installed, and the window's web view needs one: "
                   + INSTALL_HINT)
EMPTY_OVERRIDE = 'C:\\windows\\temp\\no-runtime-here'


# The private display the programs run on, with a window manager, as a user's desktop.
DESKTOP = {}


def start_desktop():
    with tempfile.TemporaryFile() as report:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(report.fileno()), "-screen", "0",
                                 "1280x800x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=[report.fileno()], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        DESKTOP["xvfb"] = xvfb
        for _ in range(400):
            report.seek(0)
            number = report.read().decode().strip()
            if number or xvfb.poll() is not None:
                break
            time.sleep(0.05)
        if not number:
            raise RuntimeError("Xvfb did not start")
    DESKTOP["env"] = {"DISPLAY": ":" + number}
    DESKTOP["wm"] = subprocess.Popen(["openbox"], env={**os.environ, **DESKTOP["env"]},
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Only once it names its check window on the root does it manage the screen; a box shown
    # before that would be placed later, under the watcher's feet.
    for _ in range(400):
        check = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                               env={**os.environ, **DESKTOP["env"]}, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL, timeout=20)
        if b"window id" in check.stdout or DESKTOP["wm"].poll() is not None:
            break
        time.sleep(0.05)
    else:
        raise RuntimeError("openbox did not take the screen")
    if DESKTOP["wm"].poll() is not None:
        raise RuntimeError(f"openbox ended with status {DESKTOP['wm'].returncode}")
    subprocess.run([os.environ["QORVI_WINE_RUN"], "--prefix", os.environ["QORVI_WINEPREFIX"],
                    "--create"], env={**os.environ, **DESKTOP["env"]}, check=True)


def stop_desktop():
    # The prefix's server outlives the programs by a few seconds; it goes before its display.
    subprocess.run(["timeout", "30", "wineserver", "-w"],
                   env={**os.environ, "WINEPREFIX": os.environ["QORVI_WINEPREFIX"]}, check=False)
    for name in ["wm", "xvfb"]:
        if name in DESKTOP:
            DESKTOP[name].terminate()
            DESKTOP[name].wait(timeout=30)


def wine(program, *arguments, extra_env=None):
    return subprocess.Popen(
        [os.environ["QORVI_WINE_RUN"], "--prefix", os.environ["QORVI_WINEPREFIX"],
         "--timeout", RUN_LIMIT_SECONDS, program, *arguments],
        stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
        env={**os.environ, **DESKTOP.get("env", {}), **(extra_env or {})})


def run_with_watcher(arguments, extra_env):
    """Runs the program and, beside it, the watcher that reads and dismisses its box."""
    watcher = wine(os.environ["QORVI_NOTICE_WATCH"], RUN_LIMIT_SECONDS)
    program = wine(os.environ["QORVI_EXE"], *arguments, extra_env=extra_env)
    out, err = program.communicate()
    seen, _ = watcher.communicate()
    lines = seen.decode("utf-8").splitlines()
    notice = dict(line.split("=", 1) for line in lines if "=" in line)
    return program.returncode, out, err, watcher.returncode, notice


class StartupWithoutAWebRuntime(unittest.TestCase):
    """The program finds no web view runtime it can use and says so, on stderr and in a box."""

    @classmethod
    def setUpClass(cls):
        start_desktop()

    @classmethod
    def tearDownClass(cls):
        stop_desktop()

    def test_names_what_is_missing_and_never_enters_the_loop(self):
        cases = [
            ("nothing installed", (), {}, MISSING_RUNTIME),
            # Arguments are ignored, so a program given some behaves the same.
            ("arguments", ("--anything", "x"), {}, MISSING_RUNTIME),
            ("override naming an empty folder", (),
             {"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": EMPTY_OVERRIDE},
             f'WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names "{EMPTY_OVERRIDE}", '
             "which holds no WebView2 runtime"),
        ]
        for name, arguments, extra_env, description in cases:
            with self.subTest(name):
                status, out, err, watched, notice = run_with_watcher(arguments, extra_env)
                line = "failed to run app: " + description
                # Had it entered the loop with its window, it would have run into the time limit.
                self.assertEqual(status, STARTUP_FAILED, err)
                self.assertEqual(out, b"")
                self.assertEqual(err.decode("utf-8").splitlines(), [line])
                # The same words in a box of its own, which a user without a console sees.
                self.assertEqual(watched, 0, "no failure box appeared")
                self.assertEqual(notice, {"text": line, "owner": "none", "icon": "error"})


if __name__ == "__main__":
    unittest.main()
