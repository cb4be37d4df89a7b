"""The test desktop every end-to-end and tray test runs on: a private X display (Xvfb) with
openbox, a private session bus, tray hosts when asked (a test-side item watcher and host, or a
real X tray), a test-side notification service, a sound server with a null sink, the desktop's
media controls, the program under test with X queries and pointer actions, and the loopback
stand-ins for the community site. Everything started here is stopped again, in reverse order,
even when a test fails.

Standard library only, except the pieces on the session bus (item watcher, notification service,
media controls), which need /usr/bin/python3 with gi and load it when first used."""

import contextlib
import http.server
import json
import os
import queue
import re
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.parse

TITLE = "Qorvi音乐社区"
WM_CLASS = "com.halvenro.pc"
SCREEN_W, SCREEN_H = 1920, 1080
SITE_PORT = 47831
SITE_ORIGIN = f"http://127.0.0.1:{SITE_PORT}"
INJECTED_GLOBALS = ("ipc", "__VESSA_IPC__", "__VESSA_METADATA__", "__VESSA__")
# The frame page paints this; finding it on screen proves the whole chain drew.
SITE_COLOUR = (0x21, 0x8C, 0x5A)

# Every external command gets a deadline so a wedged X server or tool fails the test instead of
# hanging the run.
CMD_TIMEOUT = 20


def wait_until(predicate, timeout=20.0, interval=0.1, what="condition", fatal=(), poll=None):
    """Polls until predicate returns something truthy; returns that value or raises. Errors of
    the kinds in fatal end the wait at once, others are retried. `poll` runs between tries, e.g.
    to let a GLib main context of the test answer bus calls."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except fatal:
            raise
        except Exception as e:  # a half-started window can make a query fail
            last_error = e
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out waiting for {what}" +
                                 (f" (last error: {last_error!r})" if last_error else ""))
        if poll:
            poll()
        time.sleep(interval)


def run(args, env, check=True, timeout=CMD_TIMEOUT, input=None):
    return subprocess.run(args, env=env, check=check, timeout=timeout, input=input,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def stop_process(proc, grace=5.0):
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout=grace)


OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew></focus>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <mouse><dragThreshold>1</dragThreshold></mouse>
</openbox_config>
"""


class Desktop:
    """Xvfb + openbox + a private session bus (unless bus=False) + throw-away home; torn down in
    reverse order. Use it as a context manager, or call close(). `poll` runs while the
    desktop's own waits wait, for a test that serves the bus from its main context."""

    def __init__(self, bus=True, poll=None):
        self.with_bus = bus
        self.poll = poll
        self._stack = contextlib.ExitStack()
        self.env = None
        self.display = None
        self.home = None
        self.root = None
        self._bus = None

    def start(self):
        try:
            self._start()
        except BaseException:
            self._stack.close()
            raise
        return self

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._stack.close()

    def _start(self):
        # The web engine's helpers may still be writing their caches while the folder goes.
        root = self._stack.enter_context(
            tempfile.TemporaryDirectory(prefix="qorvi-e2e-", ignore_cleanup_errors=True))
        self.root = root
        env = private_home(root)
        self.home = env["HOME"]

        # -displayfd lets the server pick a free display itself, so parallel runs cannot collide.
        rfd, wfd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(wfd), "-screen", "0", f"{SCREEN_W}x{SCREEN_H}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        self._stack.callback(stop_process, xvfb)
        with os.fdopen(rfd) as r:
            number = _read_line_with_deadline(r, 30, "Xvfb to report its display")
        self.display = f":{number.strip()}"
        env["DISPLAY"] = self.display
        wait_until(lambda: run(["xdpyinfo"], env, check=False).returncode == 0, 20,
                   what="the X server")

        if self.with_bus:
            bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile",
                                  "--print-address=1", "--print-pid=1"],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 text=True, timeout=CMD_TIMEOUT, check=True)
            address, pid = bus.stdout.split("\n")[:2]
            self._stack.callback(_kill_pid, int(pid))
            env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()
        else:
            # An address nothing listens on, so no bus is found or started.
            env["DBUS_SESSION_BUS_ADDRESS"] = f"unix:path={os.path.join(root, 'no-bus')}"

        rc = os.path.join(root, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        wm = subprocess.Popen(["openbox", "--config-file", rc], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(stop_process, wm)

        def wm_ready():
            if wm.poll() is not None:
                raise AssertionError(f"openbox ended with status {wm.returncode}")
            return "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env).stdout.decode()

        wait_until(wm_ready, 20, what="openbox", fatal=AssertionError)
        self.env = env

    # --- processes ---------------------------------------------------------------------

    def spawn(self, args, env=None):
        """Starts a helper on this desktop; it is stopped with the desktop."""
        proc = subprocess.Popen(args, env={**self.env, **(env or {})},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(stop_process, proc)
        return proc

    def start_program(self, env=None):
        """Starts the program under test; it is stopped with the desktop at the latest."""
        program = Program(self, env={**self.env, **(env or {})})
        return self._stack.enter_context(program)

    # --- the session bus ---------------------------------------------------------------

    def bus(self):
        """The test's own connection to the desktop's session bus, served by the default main
        context (see pump)."""
        if self._bus is None:
            Gio, _ = _gi()
            self._bus = Gio.DBusConnection.new_for_address_sync(
                self.env["DBUS_SESSION_BUS_ADDRESS"],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self._stack.callback(self._bus.close_sync, None)
        return self._bus

    def start_item_watcher(self):
        """Plays the desktop's StatusNotifierItem watcher with a host drawing items."""
        watcher = Watcher(self.bus())
        watcher.start()
        return watcher

    def start_notification_service(self):
        """Plays the desktop's notification service; returns it, recording what it is sent."""
        service = NotificationService(self.env["DBUS_SESSION_BUS_ADDRESS"])
        service.start()
        self._stack.callback(service.stop)
        return service

    def start_audio_sink(self):
        """Starts a sound server with one sink that plays into nothing, in the desktop's runtime
        folder where programs on it look for one; returns it."""
        sink = AudioSink(self)
        sink.start()
        return sink

    def start_x_tray(self):
        """Starts a real X tray (trayer) mid-screen and returns its window once mapped."""

        def panel():
            if trayer.poll() is not None:
                raise AssertionError(f"trayer ended with status {trayer.returncode}")
            return self.windows("--onlyvisible", "--class", "trayer")
        # The panel is the test's own stand-in for a desktop's tray, and on a machine busy with
        # other tests' web engines it has once failed to map at all; a second one is started then.
        for attempt in (1, 2):
            # Mid-screen, so the menu has room on every side and is never flipped or slid; a
            # dock stays above the window.
            trayer = self.spawn(["trayer", "--edge", "top", "--distance", "400",
                                 "--distancefrom", "top", "--align", "center", "--widthtype",
                                 "request", "--height", "32", "--SetPartialStrut", "false"])
            try:
                return wait_until(panel, 45, what="the tray panel", fatal=AssertionError)[0]
            except AssertionError:
                if attempt == 2:
                    raise
                stop_process(trayer)
        raise AssertionError("unreachable")

    # --- the desktop's default handlers ------------------------------------------------

    def _install_handler(self, name, mime_types, log_name):
        """Makes a recorder the desktop's handler of the given types; returns a function
        listing the addresses it has been asked to open so far."""
        log = os.path.join(self.home, log_name)
        script = os.path.join(self.home, f"{name}.sh")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nenv > {log}.env\nprintf \'%s\\n\' "$1" >> {log}\n')
        os.chmod(script, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, f"qorvi-test-{name}.desktop"), "w") as f:
            f.write(f"[Desktop Entry]\nType=Application\nName=Test {name}\nNoDisplay=true\n"
                    f"Exec={script} %u\nMimeType={';'.join(mime_types)};\n")
        mimeapps = os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list")
        lines = [] if not os.path.exists(mimeapps) else open(mimeapps).read().splitlines()[1:]
        lines += [f"{t}=qorvi-test-{name}.desktop" for t in mime_types]
        with open(mimeapps, "w") as f:
            f.write("[Default Applications]\n" + "".join(line + "\n" for line in lines))

        def opened():
            if not os.path.exists(log):
                return []
            with open(log) as f:
                return f.read().splitlines()

        def environment():
            """The environment the handler was last started with."""
            with open(log + ".env") as f:
                return dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        opened.environment = environment
        return opened

    def install_default_browser(self):
        """Makes a recorder the desktop's handler of http and https addresses; returns a
        function listing the addresses it has been asked to open so far."""
        return self._install_handler(
            "browser", ["x-scheme-handler/http", "x-scheme-handler/https"], "opened.txt")

    def install_mail_and_phone_handler(self):
        """Makes a recorder the desktop's handler of mailto: and tel: addresses; returns a
        function listing the addresses it has been asked to open so far."""
        return self._install_handler(
            "mail", ["x-scheme-handler/mailto", "x-scheme-handler/tel"], "mail-opened.txt")

    def install_file_manager(self):
        """Makes a recorder the desktop's handler of folders; returns a function listing the
        folders it has been asked to open so far."""
        return self._install_handler("files", ["inode/directory"], "folders-opened.txt")

    def set_download_folder(self, name):
        """Names the user's download folder in user-dirs.dirs, as a desktop does; returns its
        path (not created)."""
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "user-dirs.dirs"), "w") as f:
            f.write(f'XDG_DOWNLOAD_DIR="$HOME/{name}"\n')
        return os.path.join(self.home, name)

    # --- X queries -------------------------------------------------------------------------

    def xdotool(self, *args, check=True):
        return run(["xdotool", *map(str, args)], self.env, check=check).stdout.decode()

    def find_windows(self, pattern, only_visible=False):
        args = ["search"] + (["--onlyvisible"] if only_visible else []) + ["--name", pattern]
        return [int(w) for w in self.xdotool(*args, check=False).split()]

    def geometry(self, wid):
        """(x, y, width, height) of the client area in root coordinates."""
        out = run(["xwininfo", "-id", str(wid)], self.env).stdout.decode()
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                               "Width", "Height"))

    def map_state(self, wid):
        out = run(["xwininfo", "-id", str(wid)], self.env).stdout.decode()
        for line in out.splitlines():
            if "Map State:" in line:
                return line.split(":", 1)[1].strip()
        raise AssertionError(f"no map state for window {wid}")

    def prop(self, wid, name):
        return run(["xprop", "-id", str(wid), name], self.env).stdout.decode().strip()

    def is_maximized(self, wid):
        state = self.prop(wid, "_NET_WM_STATE")
        return ("_NET_WM_STATE_MAXIMIZED_VERT" in state
                and "_NET_WM_STATE_MAXIMIZED_HORZ" in state)

    def wm_class(self, wid):
        # WM_CLASS(STRING) = "instance", "class"
        value = self.prop(wid, "WM_CLASS").split("=", 1)[1]
        return tuple(part.strip().strip('"') for part in value.split(","))

    def frame_extents(self, wid):
        """Pixels the window manager adds around the client (left, right, top, bottom)."""
        value = self.prop(wid, "_NET_FRAME_EXTENTS")
        if "=" not in value:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in value.split("=", 1)[1].split(","))

    def x(self, *args):
        return run(list(args), self.env).stdout.decode()

    def windows(self, *search):
        return [int(w) for w in self.xdotool("search", *search, check=False).split()]

    def info(self, wid):
        out = self.x("xwininfo", "-id", str(wid))
        fields = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return {k: v.strip() for k, v in fields.items()}

    def viewable(self, wid):
        return self.info(wid)["Map State"] == "IsViewable"

    def iconic(self, wid):
        return ("Iconic" in self.prop(wid, "WM_STATE") or
                "_NET_WM_STATE_HIDDEN" in self.prop(wid, "_NET_WM_STATE"))

    def state(self, wid):
        """"shown", "iconic" (minimised) or "withdrawn" (hidden)."""
        if self.viewable(wid):
            return "shown"
        return "iconic" if self.iconic(wid) else "withdrawn"

    # --- pointer -----------------------------------------------------------------------

    def move_pointer(self, x, y):
        self.xdotool("mousemove", "--sync", x, y)

    def press(self, x, y, button=1):
        self.move_pointer(x, y)
        self.xdotool("mousedown", button)

    def release(self, button=1):
        self.xdotool("mouseup", button)

    def click(self, x, y, button=1):
        self.move_pointer(x, y)
        self.xdotool("click", button)

    def double_click(self, x, y, button=1, hold=0.3, gap=0.15):
        self.move_pointer(x, y)
        for _ in range(2):
            self.xdotool("mousedown", button)
            time.sleep(hold)
            self.xdotool("mouseup", button)
            time.sleep(gap)

    def drag(self, x, y, dx, dy, steps=10, follow=None, settle=0.5):
        """Press at (x, y), glide by (dx, dy) in steps, release. The press goes through the page
        to the shell and on to the window manager, which only then follows the pointer, from
        where the pointer is when it takes over. With `follow` (a window that must move or
        resize), a first step of one pixel is taken, and taken again, until that window has
        followed it, however long the hand-over takes; without it, for a drag that must not
        move anything, the press gets `settle` seconds."""
        self.press(x, y)
        if follow is None:
            time.sleep(settle)
        else:
            start = self.geometry(follow)
            # The window manager follows motion, not a place, so the pointer goes back and forth
            # between the press and one pixel along the drag: wherever the hand-over catches it,
            # it is at most a pixel from the press, and one of the two places moves the window.
            nudge = [(x, y), (x + (dx > 0) - (dx < 0), y + (dy > 0) - (dy < 0))]

            def followed():
                nudge.reverse()
                self.move_pointer(*nudge[0])
                return self.geometry(follow) != start
            wait_until(followed, 30, what="the window to follow the drag's first step")
        for i in range(1, steps + 1):
            self.move_pointer(x + dx * i // steps, y + dy * i // steps)
            time.sleep(0.03)
        time.sleep(0.2)
        self.release()

    def key(self, *keys):
        self.xdotool("key", *keys)

    # --- pixels ------------------------------------------------------------------------

    def screenshot(self, path):
        run(["/usr/bin/import", "-window", "root", path], self.env)

    def pixels(self):
        """The whole screen as (width, height, rgb bytes)."""
        data = run(["/usr/bin/import", "-window", "root", "-depth", "8", "ppm:-"],
                   self.env).stdout
        return _parse_ppm(data)


def private_home(root):
    """Environment with a fresh home and XDG directories under root and nothing inherited, so
    no profile, display or bus of the machine running the tests leaks in."""
    home = os.path.join(root, "home")
    runtime = os.path.join(root, "runtime")
    dirs = {
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
    }
    for d in dirs.values():
        os.makedirs(d)
    # A roomy double-click time lets a test hold its first press until the window manager has
    # taken the move over, as a person's slower hand would, and still make the pair count as a
    # double click.
    os.makedirs(os.path.join(dirs["XDG_CONFIG_HOME"], "gtk-3.0"))
    with open(os.path.join(dirs["XDG_CONFIG_HOME"], "gtk-3.0", "settings.ini"), "w") as f:
        f.write("[Settings]\ngtk-double-click-time=1000\n")
    os.makedirs(runtime, mode=0o700)
    os.chmod(runtime, 0o700)
    return {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": home,
        "LANG": "C.UTF-8",
        "XDG_RUNTIME_DIR": runtime,
        "GDK_BACKEND": "x11",
        # No accessibility bus exists here; without this GTK waits on it.
        "NO_AT_BRIDGE": "1",
        "LIBGL_ALWAYS_SOFTWARE": "1",
        # A run under the sanitizers keeps their settings in the program under test.
        **{k: v for k, v in os.environ.items()
           if k in ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")},
        **dirs,
    }


def _read_line_with_deadline(f, timeout, what):
    result = []
    t = threading.Thread(target=lambda: result.append(f.readline()), daemon=True)
    t.start()
    t.join(timeout)
    if not result or not result[0].strip():
        raise AssertionError(f"timed out waiting for {what}")
    return result[0]


def _kill_pid(pid):
    with contextlib.suppress(ProcessLookupError):
        os.kill(pid, signal.SIGTERM)


def _parse_ppm(data):
    # P6 header: magic, width, height, maxval separated by whitespace, then one byte of space.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    if fields[0] != b"P6" or fields[3] != b"255":
        raise AssertionError(f"unexpected screenshot format {fields!r}")
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[pos + 1:pos + 1 + w * h * 3]


def pixel(shot, x, y):
    w, _, rgb = shot
    i = (y * w + x) * 3
    return tuple(rgb[i:i + 3])


def near(colour, expected, tolerance=12):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


class Program:
    """One run of the program under test on a Desktop."""

    def __init__(self, desktop, binary=None, env=None):
        self.desktop = desktop
        self.binary = binary or os.environ.get("QORVI_BIN")
        if not self.binary:
            raise AssertionError("QORVI_BIN names no program to test")
        self.env = env if env is not None else desktop.env
        self.proc = None
        self._stderr_file = None
        self._window = None

    def __enter__(self):
        self._stderr_file = tempfile.TemporaryFile()
        self.proc = subprocess.Popen([self.binary], env=self.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=self._stderr_file)
        return self

    def __exit__(self, *exc):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(timeout=CMD_TIMEOUT)
        self._stderr_file.close()
        return False

    @property
    def stderr(self):
        self._stderr_file.seek(0)
        return self._stderr_file.read().decode(errors="replace")

    def wait_for_window(self, timeout=60):
        """Waits until the program's top-level window is mapped and returns its id."""

        def visible():
            if self.proc.poll() is not None:
                raise _Exited(self.proc.returncode)
            wins = self.desktop.find_windows("^" + TITLE + "$", only_visible=True)
            return wins[0] if len(wins) == 1 else None

        try:
            self._window = wait_until(visible, timeout, what="the window", fatal=_Exited)
        except _Exited as e:
            raise AssertionError(f"program exited with {e.args[0]} before showing a window; "
                                 f"stderr:\n{self.stderr}")
        return self._window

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
                30, what="the main window", poll=self.desktop.poll)
        return self._window

    def wait_state(self, state):
        """Waits until the main window is "shown", "iconic" or "withdrawn"."""
        try:
            wait_until(lambda: self.desktop.state(self.window) == state, 30,
                       what=f"the window {state}", poll=self.desktop.poll)
        except AssertionError as e:
            raise AssertionError(f"{e}; it is {self.desktop.state(self.window)}") from None

    def wait_exit(self, timeout=30):
        try:
            wait_until(lambda: self.proc.poll() is not None, timeout,
                       what="the program to end", poll=self.desktop.poll)
        except AssertionError:
            raise AssertionError(f"program still running after {timeout}s") from None
        return self.proc.returncode

    def running(self):
        return self.proc.poll() is None

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=CMD_TIMEOUT)


class _Exited(Exception):
    pass


# --- the community site stand-in ------------------------------------------------------------

FRAME_PAGE = """<!doctype html><meta charset="utf-8"><title>site</title>
<style>html,body{margin:0;height:100%%;background:#%02x%02x%02x}</style>
<body><script>
const globalsSeen = %s.filter(k => k in window);
function report(kind, extra) {
  const body = JSON.stringify(Object.assign({kind, dark: matchMedia('(prefers-color-scheme: dark)').matches,
                                             globals: globalsSeen}, extra || {}));
  return fetch('/report', {method: 'POST', body, headers: {'Content-Type': 'text/plain'}});
}
report('load').then(() => {
  if (!%s) return;
  const texts = [%s, '__WEBVIEW_LEFT_MOUSE_DOWN__', '__WEBVIEW_MOUSE_MOVE__'];
  let posted = 0, error = null;
  for (let round = 0; round < 3; round++) {
    for (const t of texts) {
      try { window.webkit.messageHandlers.qorvi.postMessage(t); posted++; }
      catch (e) { error = String(e); }
    }
  }
  return report('posted', {posted, error});
});
</script>
"""

HIDE_REQUEST = json.dumps({"cmd": "vessa", "callback": 1, "error": 2, "__vessaModule": "Window",
                           "message": {"cmd": "manage",
                                       "data": {"label": "halvenro", "cmd": {"type": "hide"}}}})

COOKIES = {
    # Two spellings, since which SameSite default a cookie store applies to a framed
    # third-party response is its own business; either coming back proves persistence.
    "qorvi_e2e_none": "; Max-Age=31536000; Path=/; SameSite=None",
    "qorvi_e2e_plain": "; Max-Age=31536000; Path=/",
}


class _QuietServer(http.server.ThreadingHTTPServer):
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A program killed mid-request drops its connections; that is expected here.
        pass


def _start_server(handler, port=0):
    """A loopback server for `handler` on its own thread; port 0 picks a free one."""
    server = _QuietServer(("127.0.0.1", port), handler)
    server.daemon_threads = True
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server, thread


def _stop_server(server, thread):
    server.shutdown()
    server.server_close()
    thread.join(timeout=10)


# More of the frame page: downloads as the test tells it (CommunitySite.tell_frame), with or
# without the user's click. Each instruction is JSON: {"when": "now" | "click", "do": [[how,
# address], ...]}. "now" runs at once, from script alone; "click" waits for the user's next click
# anywhere in the page, and the page reports "armed" once it waits. How each address is
# downloaded:
#   link     the page's full-size link points at it, into a hidden frame (the page's own
#            navigation would cancel its fetches), and the click itself follows the link ("click"
#            only);
#   frame    a hidden frame of its own loads it, as sites do, so that several can run at once (a
#            second navigation of one frame would cancel the first);
#   script   a link made and clicked by script, with the download attribute;
#   fetched  the address is a page that gives the download's address: fetched first, then as
#            script, as a site that signs its addresses on demand does;
#   popup    a new window opens on it, as a site's "download" button that opens a tab does;
#   keys     a text field shows over the middle of the page, and every key pressed in the page
#            (the field's included) downloads it as script;
#   poll     an invisible 1 x 1 frame of another origin (the site as "localhost") downloads it,
#            from its own origin, as script every quarter of a second, for good ("now" only).
# A "now" instruction is reported "done" once carried out.
FRAME_DOWNLOADS = """<a id="download-link" target="download-sink"
   style="position:fixed;inset:0;display:block"></a>
<iframe name="download-sink" style="display:none"></iframe>
<input id="download-field" style="position:fixed;left:30%;top:30%;width:40%;height:40%;
   z-index:1;display:none">
<script>
(() => {
  const link = document.getElementById('download-link');
  const field = document.getElementById('download-field');
  const script = path => {
    const a = document.createElement('a');
    a.href = path;
    a.download = '';
    document.body.appendChild(a);
    a.click();
    a.remove();
  };
  const ways = {
    frame: path => {
      const frame = document.createElement('iframe');
      frame.style.display = 'none';
      frame.src = path;
      document.body.appendChild(frame);
    },
    script,
    fetched: async path => script(await (await fetch(path)).text()),
    popup: path => window.open(path, 'dl', 'width=400,height=300'),
    keys: path => {
      field.style.display = 'block';
      let typed = 0;
      document.addEventListener('keydown', () => script(path + '?key=' + ++typed));
    },
    poll: path => {
      const frame = document.createElement('iframe');
      frame.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;border:0';
      frame.src = 'http://localhost:' + location.port + '/poller?path=' + encodeURIComponent(path);
      document.body.appendChild(frame);
    },
  };
  let armed = null;
  document.addEventListener('click', () => {
    const run = armed;
    armed = null;
    if (run) run();
  });
  (async () => {
    for (;;) {
      // A poll the page's own navigation cut off is asked again, after a pause should the site be
      // gone.
      const text = await fetch('/next').then(
          r => r.text(), () => new Promise(done => setTimeout(() => done(''), 500)));
      if (!text) continue;
      const {when, do: steps} = JSON.parse(text);
      link.removeAttribute('href');
      const rest = [];
      for (const [how, path] of steps) {
        if (how === 'link') link.href = path;
        else rest.push([how, path]);
      }
      const run = () => rest.forEach(([how, path]) => ways[how](path));
      if (when === 'now') {
        run();
        report('done');
      } else {
        armed = run;
        report('armed');
      }
    }
  })();
})();
</script>"""


# The polling frame's page (FRAME_DOWNLOADS "poll"): asks for the download in its query again and
# again, with no input of anyone's.
POLLER_PAGE = b"""<!doctype html><script>
const path = new URLSearchParams(location.search).get('path');
let asked = 0;
setInterval(() => {
  const a = document.createElement('a');
  a.href = path + '?poll=' + ++asked;
  a.download = '';
  document.documentElement.appendChild(a);
  a.click();
  a.remove();
}, 250);
</script>"""


class Download:
    """A file the site offers as an attachment under the name given, declared as `kind`. With
    cut_at, the server announces the whole body, sends only that many bytes and closes the
    connection."""

    def __init__(self, name, body, cut_at=None, kind="application/octet-stream"):
        self.name = name
        self.body = body
        self.cut_at = cut_at
        self.kind = kind

    def send(self, handler):
        quoted = urllib.parse.quote(self.name, safe="")
        handler.send_response(200)
        handler.send_header("Content-Type", self.kind)
        handler.send_header("Content-Disposition",
                            f"attachment; filename*=UTF-8''{quoted}")
        handler.send_header("Content-Length", str(len(self.body)))
        handler.send_header("Cache-Control", "no-store")
        handler.end_headers()
        if self.cut_at is None:
            handler.wfile.write(self.body)
            return
        handler.wfile.write(self.body[:self.cut_at])
        handler.wfile.flush()
        handler.close_connection = True
        with contextlib.suppress(OSError):
            handler.connection.shutdown(socket.SHUT_RDWR)


class CommunitySite:
    """Threaded loopback server standing in for the community application."""

    def __init__(self, token="t1", post_texts=False, extra="", downloads=None, pages=None,
                 cache="no-store"):
        self.token = token
        self.pages = pages or {}  # path → (content type, bytes)
        self.cache = cache  # the Cache-Control of the frame's document and the pages
        self.post_texts = post_texts
        self.extra = extra  # more of the frame page, after its own script
        self.downloads = downloads or {}  # path → Download
        self._to_frame = queue.Queue()
        self.requests = []  # (path, {cookie name: value}) for every request
        self.reports = []   # (report dict, cookies the report request carried)
        self._lock = threading.Lock()
        self._server = None
        self._thread = None

    def __enter__(self):
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _cookies(self):
                jar = {}
                for part in (self.headers.get("Cookie") or "").split(";"):
                    if "=" in part:
                        k, v = part.strip().split("=", 1)
                        jar[k] = v
                return jar

            def do_GET(self):
                cookies = self._cookies()
                with site._lock:
                    site.requests.append((self.path, cookies))
                path = urllib.parse.urlsplit(self.path).path
                if path in site.downloads:
                    site.downloads[path].send(self)
                    return
                if path in site.pages:
                    kind, body = site.pages[path]
                    # Byte ranges, as a site serves its songs: the player seeks with them, and
                    # a looping song starts over with one.
                    wanted = re.fullmatch(r"bytes=(\d+)-(\d*)", self.headers.get("Range", ""))
                    if wanted and int(wanted[1]) < len(body):
                        first = int(wanted[1])
                        last = min(int(wanted[2] or len(body) - 1), len(body) - 1)
                        self.send_response(206)
                        self.send_header("Content-Range", f"bytes {first}-{last}/{len(body)}")
                        body = body[first:last + 1]
                    else:
                        self.send_response(200)
                    self.send_header("Content-Type", kind)
                    self.send_header("Accept-Ranges", "bytes")
                    self.send_header("Cache-Control", site.cache)
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if path == "/poller":
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html; charset=utf-8")
                    self.send_header("Cache-Control", "no-store")
                    self.send_header("Content-Length", str(len(POLLER_PAGE)))
                    self.end_headers()
                    self.wfile.write(POLLER_PAGE)
                    return
                if path == "/next":
                    # Long poll: the frame page asks for its next instruction (see FRAME_DOWNLOADS).
                    try:
                        body = site._to_frame.get(timeout=20).encode()
                    except queue.Empty:
                        body = b""
                    self.send_response(200)
                    self.send_header("Content-Type", "text/plain; charset=utf-8")
                    self.send_header("Cache-Control", "no-store")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                if path != "/":
                    self.send_error(404)
                    return
                body = (FRAME_PAGE % (*SITE_COLOUR, json.dumps(list(INJECTED_GLOBALS)),
                                      json.dumps(site.post_texts), json.dumps(HIDE_REQUEST))
                        + site.extra).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", site.cache)
                for name, attrs in COOKIES.items():
                    if name not in cookies:
                        self.send_header("Set-Cookie", f"{name}={site.token}{attrs}")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                cookies = self._cookies()
                length = int(self.headers.get("Content-Length") or 0)
                raw = self.rfile.read(length)
                with site._lock:
                    site.requests.append((self.path, cookies))
                    if self.path == "/report":
                        try:
                            site.reports.append((json.loads(raw), cookies))
                        except ValueError:
                            pass
                self.send_response(204)
                self.end_headers()

        self._server, self._thread = _start_server(Handler, SITE_PORT)
        return self

    def __exit__(self, *exc):
        _stop_server(self._server, self._thread)
        return False

    def tell_frame(self, text):
        """Hands the frame page its next instruction, if it asks for them."""
        self._to_frame.put(text)

    def reports_of(self, kind):
        """Every report of that kind so far, in order."""
        with self._lock:
            return [r for r, _ in self.reports if r.get("kind") == kind]

    def report(self, kind):
        with self._lock:
            for r, cookies in self.reports:
                if r.get("kind") == kind:
                    return r, cookies
        return None

    def snapshot(self):
        with self._lock:
            return list(self.requests)

    def asked(self, path):
        """How many requests of that path (whatever their query) the site has had."""
        with self._lock:
            return sum(1 for p, _ in self.requests if urllib.parse.urlsplit(p).path == path)

    def page_requests(self):
        with self._lock:
            return [(p, c) for p, c in self.requests if urllib.parse.urlsplit(p).path == "/"]

    def carried_cookie(self, cookies):
        return any(cookies.get(name) == self.token for name in COOKIES)


POPUP_PAGE = """<!doctype html><meta charset="utf-8"><body style="background:#203040">
<script>
// Whatever the engine lets the popup reach, it asks the main window to hide.
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.qorvi;
let posted = 0;
for (const text of [%s, '__WEBVIEW_LEFT_MOUSE_DOWN__']) {
  try { handler.postMessage(text); posted++; } catch (e) {}
}
const seen = {
  kind: 'popup', opener: window.opener !== null, posted,
  globals: %s.filter(k => k in window), width: innerWidth, height: innerHeight,
};
fetch('/report', {method: 'POST', body: JSON.stringify(seen)})
  .then(() => { window.opener.postMessage('signed-in', '*'); return fetch('/hold'); })
  .then(() => window.close());
</script>
"""


ELSEWHERE_PAGE = b"""<!doctype html><title>elsewhere</title><p>elsewhere<script>
fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'elsewhere-shown'})});
</script>"""


# More of the frame page, for sign-in tests: a click on the element with id "go" opens the
# other origin's sign-in popup (its origin fills in %s), and each message the popup sends its
# opener is reported.
SIGN_IN_OPENER = """<script>
let popup = null;
addEventListener('message', (e) => {
  report('message', {data: e.data, origin: e.origin, fromPopup: e.source === popup})
    .then(() => fetch('/after-popup'));
});
document.getElementById('go').addEventListener('click', (e) => {
  e.preventDefault();
  popup = window.open('%s/popup', 'signin', 'width=520,height=600');
});
</script>"""


class OtherSite:
    """A second loopback origin: the page a sign-in popup shows, which sets a cookie, writes to
    its opener and closes itself once release() is called, and a page to send the main window
    to."""

    COOKIE = "qorvi_popup"

    def __init__(self):
        self.reports = []
        self._lock = threading.Lock()
        self._release = threading.Event()
        self._server = None
        self._thread = None
        self.origin = None

    def __enter__(self):
        site = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _send(self, body, cookie=None):
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                if cookie:
                    self.send_header("Set-Cookie", cookie)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                if path == "/popup":
                    page = POPUP_PAGE % (json.dumps(HIDE_REQUEST),
                                         json.dumps(list(INJECTED_GLOBALS)))
                    # Cookies are kept per host, not per port: the frame's site sees it too
                    # if, and only if, popup and frame share one cookie store.
                    self._send(page.encode(), f"{OtherSite.COOKIE}=yes; Max-Age=600; Path=/")
                elif path == "/hold":
                    site._release.wait(60)
                    self._send(b"")
                elif path == "/elsewhere":
                    # Asked for either way, since the shell decides on the response; shown, it
                    # says so.
                    self._send(ELSEWHERE_PAGE)
                else:
                    self.send_error(404)

            def do_POST(self):
                raw = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                with site._lock:
                    try:
                        site.reports.append(json.loads(raw))
                    except ValueError:
                        pass
                self.send_response(204)
                self.end_headers()

        self._server, self._thread = _start_server(Handler)
        self.origin = f"http://127.0.0.1:{self._server.server_address[1]}"
        return self

    def __exit__(self, *exc):
        self._release.set()
        _stop_server(self._server, self._thread)
        return False

    def release(self):
        self._release.set()

    def report(self, kind):
        with self._lock:
            return next((r for r in self.reports if r.get("kind") == kind), None)


class NavigationTargets:
    """A loopback origin for a hostile frame to send the main window to: every path answers a
    small page and is recorded once answered; /go answers 204 until release() and 200 after,
    to any origin, for a page that waits for the test's word."""

    def __init__(self):
        self._lock = threading.Lock()
        self._paths = []
        self._release = threading.Event()
        self._server = None
        self._thread = None
        self.origin = None

    def __enter__(self):
        targets = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                path = urllib.parse.urlsplit(self.path).path
                go = path == "/go"
                self.send_response(200 if not go or targets._release.is_set() else 204)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Cache-Control", "no-store")
                body = b"" if go else b"<!doctype html><title>elsewhere</title><p>elsewhere"
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                self.wfile.flush()
                if not go:
                    with targets._lock:
                        targets._paths.append(path)

        self._server, self._thread = _start_server(Handler)
        self.origin = f"http://127.0.0.1:{self._server.server_address[1]}"
        return self

    def __exit__(self, *exc):
        _stop_server(self._server, self._thread)
        return False

    def release(self):
        self._release.set()

    def answered(self):
        """Paths answered so far, in order."""
        with self._lock:
            return list(self._paths)


def artifacts_dir():
    path = os.environ.get("QORVI_E2E_ARTIFACTS") or os.path.join(tempfile.gettempdir(),
                                                                 "qorvi-e2e-artifacts")
    os.makedirs(path, exist_ok=True)
    return path


def free_display_number():
    """A display number no server answers on."""
    for n in range(900, 1000):
        if not (os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock")):
            return n
    raise AssertionError("no unused display number")



# --- the session bus: tray hosts and notifications -------------------------------------------

def _gi():
    import gi
    gi.require_version("Gio", "2.0")
    from gi.repository import Gio, GLib
    return Gio, GLib


def pump():
    """Lets the default main context answer what has arrived on the test's bus connection."""
    _, GLib = _gi()
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


def call(bus, name, path, iface, method, args=None):
    Gio, _ = _gi()
    reply = bus.call_sync(name, path, iface, method, args, None, Gio.DBusCallFlags.NONE, 20000,
                          None)
    return reply.unpack() if reply is not None else ()


def name_has_owner(bus, name):
    _, GLib = _gi()
    return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", GLib.Variant("(s)", (name,)))[0]


WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_XML = """<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
  <signal name="StatusNotifierHostUnregistered"/>
</interface></node>"""


class Watcher:
    """The desktop side of the tray protocol: owns the item watcher's name while running;
    records every item registration and every time an item asks whether a host is registered.
    Served by the default main context: wait with poll=pump."""

    def __init__(self, bus):
        Gio, _ = _gi()
        self.bus = bus
        self.registrations = []  # (sender, service)
        self.host_queries = 0
        self._info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self._object = None
        self._owner = None

    @property
    def running(self):
        return self._owner is not None

    def start(self):
        Gio, _ = _gi()
        self._object = self.bus.register_object(WATCHER_PATH, self._info, self._on_method,
                                                self._on_property, None)
        acquired = []
        self._owner = Gio.bus_own_name_on_connection(
            self.bus, WATCHER_NAME, Gio.BusNameOwnerFlags.NONE,
            lambda *_: acquired.append(True), None)
        wait_until(lambda: acquired, 30, what="the watcher's name", poll=pump)

    def stop(self):
        Gio, _ = _gi()
        Gio.bus_unown_name(self._owner)
        self.bus.unregister_object(self._object)
        self._owner = self._object = None
        wait_until(lambda: not name_has_owner(self.bus, WATCHER_NAME), 30,
                   what="the watcher to go", poll=pump)

    def wait_registration(self, count):
        """Waits for the count-th registration and returns it."""
        wait_until(lambda: len(self.registrations) >= count, 30, what=f"registration {count}",
                   poll=pump)
        return self.registrations[count - 1]

    def wait_host_query(self, count):
        wait_until(lambda: self.host_queries >= count, 30, what=f"host query {count}", poll=pump)

    def _on_method(self, _bus, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            self.registrations.append((sender, params.unpack()[0]))
        invocation.return_value(None)

    def _on_property(self, _bus, _sender, _path, _iface, name):
        _, GLib = _gi()
        if name == "IsStatusNotifierHostRegistered":
            self.host_queries += 1
            return GLib.Variant("b", True)
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [service for _, service in self.registrations])
        return GLib.Variant("i", 0)


class ItemHost:
    """What a tray host does with one registered item."""

    def __init__(self, bus, service):
        self.bus = bus
        self.service = service

    def properties(self):
        _, GLib = _gi()
        return call(self.bus, self.service, "/StatusNotifierItem",
                    "org.freedesktop.DBus.Properties", "GetAll",
                    GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)))[0]

    def invoke(self, method, x=10, y=10):
        _, GLib = _gi()
        call(self.bus, self.service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
             GLib.Variant("(ii)", (x, y)))

    def menu_layout(self, menu_path):
        _, GLib = _gi()
        return call(self.bus, self.service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                    GLib.Variant("(iias)", (0, -1, [])))[1]

    def click_menu(self, menu_path, item_id):
        _, GLib = _gi()
        call(self.bus, self.service, menu_path, "com.canonical.dbusmenu", "Event",
             GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)))


NOTIFICATIONS_NAME = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
NOTIFICATIONS_XML = """<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg name="app_name" type="s" direction="in"/><arg name="replaces_id" type="u" direction="in"/>
    <arg name="app_icon" type="s" direction="in"/><arg name="summary" type="s" direction="in"/>
    <arg name="body" type="s" direction="in"/><arg name="actions" type="as" direction="in"/>
    <arg name="hints" type="a{sv}" direction="in"/><arg name="expire_timeout" type="i" direction="in"/>
    <arg name="id" type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg name="id" type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
  <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
</interface></node>"""


class AudioSink:
    """A sound server (PulseAudio) with a null sink, private to one desktop."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.proc = None

    def start(self):
        d = self.desktop
        self.proc = d.spawn(["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                             "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes",
                             "-L", "module-null-sink", "-L", "module-native-protocol-unix"])

        def up():
            if self.proc.poll() is not None:
                raise AssertionError(f"the sound server ended with status {self.proc.returncode}")
            return run(["pactl", "info"], d.env, check=False).returncode == 0
        wait_until(up, 30, what="the sound server", fatal=AssertionError)

    def streams(self):
        """The streams playing into the sink now, one line each."""
        out = run(["pactl", "list", "short", "sink-inputs"], self.desktop.env).stdout.decode()
        return [line for line in out.splitlines() if line.strip()]


MPRIS_PREFIX = "org.mpris.MediaPlayer2."
MPRIS_PATH = "/org/mpris/MediaPlayer2"
MPRIS_PLAYER = "org.mpris.MediaPlayer2.Player"


class MediaControls:
    """What a desktop's media controls and media keys do with the players on the session bus:
    find them, read them, send them commands; and the history of every title a player showed,
    from its change signals. Served by the default main context: wait with poll=pump."""

    def __init__(self, bus):
        self.bus = bus
        self.titles = []  # every xesam:title any player announced or was read with, in order
        Gio, _ = _gi()
        self._subscription = bus.signal_subscribe(
            None, "org.freedesktop.DBus.Properties", "PropertiesChanged", MPRIS_PATH, None,
            Gio.DBusSignalFlags.NONE, self._on_changed)

    def close(self):
        self.bus.signal_unsubscribe(self._subscription)

    def _on_changed(self, _bus, _sender, _path, _iface, _signal, params):
        _interface, changed, _gone = params.unpack()
        title = changed.get("Metadata", {}).get("xesam:title")
        if title is not None:
            self.titles.append(title)

    def players(self):
        """The names of every media player on the bus."""
        names = call(self.bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", "ListNames")[0]
        return sorted(n for n in names if n.startswith(MPRIS_PREFIX))

    def properties(self, name, interface=MPRIS_PLAYER):
        _, GLib = _gi()
        values = call(self.bus, name, MPRIS_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                      GLib.Variant("(s)", (interface,)))[0]
        title = values.get("Metadata", {}).get("xesam:title")
        if title is not None:
            self.titles.append(title)
        return values

    def send(self, name, method):
        call(self.bus, name, MPRIS_PATH, MPRIS_PLAYER, method)


class Notification:
    def __init__(self, id, app_name, app_icon, summary, body, actions, hints):
        self.id = id
        self.app_name = app_name
        self.app_icon = app_icon
        self.summary = summary
        self.body = body
        self.actions = dict(zip(actions[0::2], actions[1::2]))  # key → label
        self.hints = hints

    def __repr__(self):
        return f"Notification({self.id}, {self.summary!r}, {self.body!r}, {self.actions!r})"


class BusService:
    """A service of the test's own on a bus, on a thread of its own so it answers while the test
    waits: it owns `names` and serves what `register(bus)` puts on the bus."""

    names = ()

    def __init__(self, address):
        self.address = address
        self._ready = threading.Event()
        self._thread = None
        self._loop = None
        self._context = None
        self._bus = None
        self._error = None

    def register(self, bus):
        raise NotImplementedError

    def start(self):
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()
        if not self._ready.wait(30) or self._error:
            raise AssertionError(f"{type(self).__name__} did not start: {self._error!r}")

    def stop(self):
        if self._loop is not None:
            self._context.invoke_full(0, lambda *_: self._loop.quit() or False, None)
        self._thread.join(timeout=10)

    def _serve(self):
        try:
            Gio, GLib = _gi()
            self._context = GLib.MainContext.new()
            self._context.push_thread_default()
            self._loop = GLib.MainLoop.new(self._context, False)
            self._bus = Gio.DBusConnection.new_for_address_sync(
                self.address, Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self.register(self._bus)
            for name in self.names:
                reply = self._bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                            "org.freedesktop.DBus", "RequestName",
                                            GLib.Variant("(su)", (name, 4)), None,
                                            Gio.DBusCallFlags.NONE, 20000, None)
                if reply.unpack()[0] != 1:
                    raise AssertionError(f"{name} is taken")
        except Exception as e:  # reported by start()
            self._error = e
            self._ready.set()
            return
        self._ready.set()
        self._loop.run()
        self._bus.close_sync(None)
        self._context.pop_thread_default()

    def emit(self, path, interface, signal, value):
        """Sends a signal of the service's, from its own thread."""
        def send(*_):
            self._bus.emit_signal(None, path, interface, signal, value)
            self._bus.flush_sync(None)
            return False
        self._context.invoke_full(0, send, None)


class NotificationService(BusService):
    """A desktop notification service on the session bus. Records every notice; invoke() plays
    the user clicking one. Says it takes no markup, so bodies arrive as the user would read
    them."""

    names = (NOTIFICATIONS_NAME,)

    def __init__(self, address):
        super().__init__(address)
        self.notifications = []
        self._lock = threading.Lock()

    def register(self, bus):
        Gio, _ = _gi()
        info = Gio.DBusNodeInfo.new_for_xml(NOTIFICATIONS_XML).interfaces[0]
        bus.register_object(NOTIFICATIONS_PATH, info, self._on_method, None, None)

    def _on_method(self, _bus, _sender, _path, _iface, method, params, invocation):
        _, GLib = _gi()
        if method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test", "qorvi", "1", "1.2")))
        elif method == "CloseNotification":
            invocation.return_value(None)
        elif method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, _timeout = params.unpack()
            with self._lock:
                id = replaces or len(self.notifications) + 1
                self.notifications.append(
                    Notification(id, app_name, icon, summary, body, actions, hints))
            invocation.return_value(GLib.Variant("(u)", (id,)))

    def received(self):
        with self._lock:
            return list(self.notifications)

    def wait_for(self, count, timeout=60):
        """Waits until count notices have arrived; returns them all."""
        try:
            return wait_until(lambda: len(self.received()) >= count and self.received(),
                              timeout, what=f"{count} notification(s)")
        except AssertionError as e:
            raise AssertionError(f"{e}; received {self.received()}") from None

    def invoke(self, id, action):
        """Plays the user choosing a notice's action, as the service's own signal."""
        _, GLib = _gi()
        self.emit(NOTIFICATIONS_PATH, NOTIFICATIONS_NAME, "ActionInvoked",
                  GLib.Variant("(us)", (id, action)))
        self.emit(NOTIFICATIONS_PATH, NOTIFICATIONS_NAME, "NotificationClosed",
                  GLib.Variant("(uu)", (id, 2)))
