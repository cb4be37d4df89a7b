"""The X display's windows, for what only the window manager sees: a message box, a window's
state. Through xdotool and xprop on the display the test runs on."""

import subprocess
import time

WAIT_SECONDS = 60


def search(name):
    """The visible windows whose title matches `name` (a regular expression)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                           capture_output=True, text=True, check=False)
    return [int(line) for line in found.stdout.split()]


def wait_for_window(name, seconds=WAIT_SECONDS):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        windows = search(name)
        if windows:
            return windows[0]
        time.sleep(0.1)
    raise AssertionError("no window titled %r appeared" % name)


def title(window):
    return subprocess.run(["xdotool", "getwindowname", str(window)], capture_output=True,
                          text=True, check=True).stdout.rstrip("\n")


def dismiss(window, process, seconds=WAIT_SECONDS):
    """Presses Enter in the window (a message box's default button) until `process` ends."""
    deadline = time.monotonic() + seconds
    while process.poll() is None and time.monotonic() < deadline:
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window)],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
        subprocess.run(["xdotool", "key", "Return"], check=False)
        try:
            process.wait(timeout=1)
        except subprocess.TimeoutExpired:
            pass


def run(*arguments):
    subprocess.run(["xdotool", *arguments], check=True)
