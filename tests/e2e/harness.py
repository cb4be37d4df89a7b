"""Pieces the end-to-end tests share: a private X desktop, the program under test, X queries and
pointer actions, and the loopback stand-in for the community site."""

import contextlib
import http.server
import json
import os
import signal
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


def wait_until(predicate, timeout=20.0, interval=0.1, what="condition", fatal=()):
    """Polls until predicate returns something truthy; returns that value or raises. Errors of
    the kinds in fatal end the wait at once, others are retried."""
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
    """Xvfb + openbox + a private session bus + throw-away home; torn down in reverse order."""

    def __init__(self):
        self._stack = contextlib.ExitStack()
        self.env = None
        self.display = None
        self.home = None

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self._stack.close()
        return False

    def _start(self):
        # The web engine's helpers may still be writing their caches while the folder goes.
        root = self._stack.enter_context(
            tempfile.TemporaryDirectory(prefix="qorvi-e2e-", ignore_cleanup_errors=True))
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

        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile",
                              "--print-address=1", "--print-pid=1"],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             text=True, timeout=CMD_TIMEOUT, check=True)
        address, pid = bus.stdout.split("\n")[:2]
        self._stack.callback(_kill_pid, int(pid))
        env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()

        rc = os.path.join(root, "openbox-rc.xml")
        with open(rc, "w") as f:
            f.write(OPENBOX_RC)
        wm = subprocess.Popen(["openbox", "--config-file", rc], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(stop_process, wm)
        wait_until(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in
                   run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env).stdout.decode(),
                   20, what="openbox")
        self.env = env

    def install_default_browser(self):
        """Makes a recorder the desktop's handler of http and https addresses; returns a
        function listing the addresses it has been asked to open so far."""
        log = os.path.join(self.home, "opened.txt")
        script = os.path.join(self.home, "browser.sh")
        with open(script, "w") as f:
            f.write(f'#!/bin/sh\nprintf \'%s\\n\' "$1" >> {log}\n')
        os.chmod(script, 0o755)
        apps = os.path.join(self.env["XDG_DATA_HOME"], "applications")
        os.makedirs(apps, exist_ok=True)
        with open(os.path.join(apps, "qorvi-test-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
                    f"Exec={script} %u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
        with open(os.path.join(self.env["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n"
                    "x-scheme-handler/http=qorvi-test-browser.desktop\n"
                    "x-scheme-handler/https=qorvi-test-browser.desktop\n")

        def opened():
            if not os.path.exists(log):
                return []
            with open(log) as f:
                return f.read().splitlines()
        return opened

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

    def drag(self, x, y, dx, dy, steps=10, settle=0.5):
        """Press at (x, y), glide by (dx, dy) in steps, release. The pause after the press gives
        the page time to tell the shell and the shell time to hand the drag to the window
        manager, which only then follows the pointer."""
        self.press(x, y)
        time.sleep(settle)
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
        self.window = None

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
            self.window = wait_until(visible, timeout, what="the window", fatal=_Exited)
        except _Exited as e:
            raise AssertionError(f"program exited with {e.args[0]} before showing a window; "
                                 f"stderr:\n{self.stderr}")
        return self.window

    def wait_exit(self, timeout=30):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"program still running after {timeout}s")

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


class CommunitySite:
    """Threaded loopback server standing in for the community application."""

    def __init__(self, token="t1", post_texts=False, extra=""):
        self.token = token
        self.post_texts = post_texts
        self.extra = extra  # more of the frame page, after its own script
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
                if urllib.parse.urlsplit(self.path).path != "/":
                    self.send_error(404)
                    return
                body = (FRAME_PAGE % (*SITE_COLOUR, json.dumps(list(INJECTED_GLOBALS)),
                                      json.dumps(site.post_texts), json.dumps(HIDE_REQUEST))
                        + site.extra).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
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

        self._server = _QuietServer(("127.0.0.1", SITE_PORT), Handler)
        self._server.daemon_threads = True
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)
        return False

    def report(self, kind):
        with self._lock:
            for r, cookies in self.reports:
                if r.get("kind") == kind:
                    return r, cookies
        return None

    def snapshot(self):
        with self._lock:
            return list(self.requests)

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
                    self._send(b"<!doctype html><title>elsewhere</title><p>elsewhere")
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

        self._server = _QuietServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self._server.server_address[1]}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._release.set()
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)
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

        self._server = _QuietServer(("127.0.0.1", 0), Handler)
        self._server.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self._server.server_address[1]}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()
        self._thread.join(timeout=10)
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

