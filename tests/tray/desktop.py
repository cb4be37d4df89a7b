"""A private X display with a window manager, the program under test, and the X queries and
pointer actions the tray tests need. Everything started here is stopped by close()."""

import contextlib
import os
import select
import subprocess
import tempfile
import time

TITLE = "Qorvi音乐社区"
CMD_TIMEOUT = 20


def wait_until(predicate, what, timeout=30.0, poll=None):
    """Polls until predicate returns something truthy and returns it. `poll` runs between
    tries, e.g. to let a GLib main context answer bus calls."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (subprocess.CalledProcessError, ValueError) as e:  # a window half made or gone
            last_error = e
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out waiting for {what}" +
                                 (f" (last error: {last_error!r})" if last_error else ""))
        if poll:
            poll()
        time.sleep(0.05)


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=10)


class Desktop:
    def __init__(self, poll=None):
        """poll runs while waiting, for a test that serves the bus from its own thread."""
        self.poll = poll
        self._stack = contextlib.ExitStack()
        try:
            self._start()
        except BaseException:
            self._stack.close()
            raise

    def close(self):
        self._stack.close()

    def _start(self):
        # The web engine's helpers may still be writing their caches while the folder goes.
        root = self._stack.enter_context(
            tempfile.TemporaryDirectory(prefix="qorvi-tray-", ignore_cleanup_errors=True))
        env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_DATA_HOME", "data"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_CONFIG_HOME", "config")):
            env[name] = os.path.join(root, sub)
            os.makedirs(env[name])
        env["NO_AT_BRIDGE"] = "1"  # no accessibility bus: fewer processes to start and stop
        # The server picks a free display itself, so parallel runs cannot collide.
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(wfd), "-screen", "0", "1600x1000x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(wfd,),
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        self._stack.callback(stop, xvfb)
        with os.fdopen(rfd) as r:
            if not select.select([r], [], [], 30)[0]:
                raise AssertionError("Xvfb did not report its display")
            env["DISPLAY"] = ":" + r.readline().strip()
        self.env = env
        wm = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        self._stack.callback(stop, wm)
        def wm_ready():
            if wm.poll() is not None:
                raise AssertionError(f"openbox ended with status {wm.returncode}")
            return "window id" in self.x("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")

        wait_until(wm_ready, "the window manager")

    def spawn(self, args, env=None):
        proc = subprocess.Popen(args, env={**self.env, **(env or {})})
        self._stack.callback(stop, proc)
        return proc

    def start_program(self, env=None):
        return Program(self, self.spawn([os.environ["QORVI_BIN"]], env))

    # --- X queries and input ------------------------------------------------------------

    def x(self, *args):
        return subprocess.run(args, env=self.env, check=True, timeout=CMD_TIMEOUT,
                              capture_output=True, text=True).stdout

    def windows(self, *search):
        out = subprocess.run(["xdotool", "search", *search], env=self.env, timeout=CMD_TIMEOUT,
                             capture_output=True, text=True).stdout
        return [int(w) for w in out.split()]

    def info(self, wid):
        out = self.x("xwininfo", "-id", str(wid))
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return {k: v.strip() for k, v in fields.items()}

    def geometry(self, wid):
        i = self.info(wid)
        return tuple(int(i[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                          "Width", "Height"))

    def viewable(self, wid):
        return self.info(wid)["Map State"] == "IsViewable"

    def prop(self, wid, name):
        return self.x("xprop", "-id", str(wid), name)

    def iconic(self, wid):
        return ("Iconic" in self.prop(wid, "WM_STATE") or
                "_NET_WM_STATE_HIDDEN" in self.prop(wid, "_NET_WM_STATE"))

    def state(self, wid):
        """"shown", "iconic" (minimised) or "withdrawn" (hidden)."""
        if self.viewable(wid):
            return "shown"
        return "iconic" if self.iconic(wid) else "withdrawn"

    def click(self, x, y, button=1):
        # The server takes test input in order, so the move needs no wait of its own.
        self.x("xdotool", "mousemove", str(x), str(y), "click", str(button))

    def key(self, name):
        self.x("xdotool", "key", name)


class Program:
    def __init__(self, desktop, proc):
        self.desktop = desktop
        self.proc = proc
        self._window = None

    def windows_of_type(self, kind, only_visible=False):
        d = self.desktop
        found = d.windows(*(["--onlyvisible"] if only_visible else []), "--pid",
                          str(self.proc.pid))
        return [w for w in found if kind in d.prop(w, "_NET_WM_WINDOW_TYPE")]

    @property
    def window(self):
        """The main window: the one normal window the program makes."""
        if self._window is None:
            self._window = wait_until(
                # Only a mapped one: a short-lived unmapped toplevel can come and go first.
                lambda: (self.windows_of_type("_NET_WM_WINDOW_TYPE_NORMAL", only_visible=True)
                         or [None])[0],
                "the main window", poll=self.desktop.poll)
        return self._window

    def wait_state(self, state):
        try:
            wait_until(lambda: self.desktop.state(self.window) == state, f"the window {state}",
                       poll=self.desktop.poll)
        except AssertionError as e:
            raise AssertionError(f"{e}; it is {self.desktop.state(self.window)}") from None

    def wait_exit(self):
        wait_until(lambda: self.proc.poll() is not None, "the program to end",
                   poll=self.desktop.poll)
        return self.proc.returncode
