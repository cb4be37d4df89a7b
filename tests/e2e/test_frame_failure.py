"""The community frame when the site or the network fails, and the view's own keys, with the real
program on the test desktop. Nothing here waits on the clock for something not to happen: each
absence is judged after a positive effect that came later through the same way. The one minute
of LiveSite is the rule itself (a site that keeps asking for its own address is never covered),
and it ends with the site's count of what it was asked and a real failure that does show."""

import contextlib
import http.server
import json
import os
import socket
import ssl
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.parse

import harness as h

# The error view's background (the shell's frame_view_colour); the window is black where nothing
# is drawn, as the test desktop has no compositor.
VIEW_COLOUR = (0x23, 0x23, 0x28)
FRAME_ADDRESS = "/?appver=1.0.1"
UNRESOLVABLE = "qorvi-test.invalid"
ERROR_PAGE = (0x8c, 0x21, 0x3a)  # what the site's own error page paints  # .invalid is never a name anywhere


def self_signed_certificate(folder):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True, timeout=60)
    return cert, key


class BrokenSite:
    """Stands on the community site's port and fails every document request in one way, counting
    the attempts. Kinds: "no answer" (accepts, reads, never answers), "dropped" (announces a
    document and closes the connection part-way), "closed at once" (closes before answering),
    "tls" (sends the frame on to a loopback https server whose certificate nobody trusts) and
    "name" (sends it on to a name that never resolves); or answers with its own "error page"."""

    def __init__(self, kind, folder):
        self.kind = kind
        self.folder = folder
        self.attempts = []  # monotonic times
        self._held = []
        self._stop = threading.Event()
        self._sockets = []
        self._threads = []

    def __enter__(self):
        listener = self._listen(h.SITE_PORT)
        self._serve(listener, self._answer)
        if self.kind == "tls":
            cert, key = self_signed_certificate(self.folder)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            secure = self._listen(0)
            self.tls_port = secure.getsockname()[1]
            self._serve(secure, lambda c: self._handshake(context, c))
        return self

    def __exit__(self, *exc):
        self._stop.set()
        for s in self._sockets + self._held:
            with contextlib.suppress(OSError):
                s.close()
        for t in self._threads:
            t.join(timeout=10)
        return False

    def _listen(self, port):
        s = socket.socket()
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        s.bind(("127.0.0.1", port))
        s.listen(16)
        s.settimeout(0.2)
        self._sockets.append(s)
        return s

    def _serve(self, listener, answer):
        def loop():
            while not self._stop.is_set():
                try:
                    conn, _ = listener.accept()
                except (socket.timeout, OSError):
                    continue
                conn.settimeout(5)
                with contextlib.suppress(OSError, ssl.SSLError):
                    answer(conn)
        t = threading.Thread(target=loop, daemon=True)
        t.start()
        self._threads.append(t)

    def _answer(self, conn):
        request = conn.recv(65536)
        if not request.startswith(b"GET " + FRAME_ADDRESS.encode()):
            conn.close()  # the frame's document is all this port is asked for
            return
        self.attempts.append(time.monotonic())
        if self.kind == "no answer":
            self._held.append(conn)
            return
        if self.kind == "dropped":
            conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n"
                         b"Content-Length: 100000\r\n\r\n<!doctype html><body>the first part")
        elif self.kind == "tls":
            conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:%d/\r\n"
                         b"Content-Length: 0\r\n\r\n" % self.tls_port)
        elif self.kind == "error page":
            page = b"<!doctype html><body style='margin:0;background:#%02x%02x%02x'>" % ERROR_PAGE
            conn.sendall(b"HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/html\r\n"
                         b"Content-Length: %d\r\n\r\n%s" % (len(page), page))
        elif self.kind == "name":
            conn.sendall(b"HTTP/1.1 302 Found\r\nLocation: http://%s/\r\n"
                         b"Content-Length: 0\r\n\r\n" % UNRESOLVABLE.encode())
        conn.close()

    @staticmethod
    def _handshake(context, conn):
        with context.wrap_socket(conn, server_side=True) as secure:
            secure.recv(1)


class FrameSession(unittest.TestCase):
    def setUp(self):
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        self.stack = stack
        self.desktop = stack.enter_context(h.Desktop())
        self.folder = stack.enter_context(tempfile.TemporaryDirectory())

    def start_program(self, stack=None):
        self.program = (stack or self.stack).enter_context(h.Program(self.desktop))
        self.started = time.monotonic()
        self.win = self.program.wait_for_window()

    def frame_centre(self):
        x, y, w, hgt = self.desktop.geometry(self.win)
        return x + w // 2, y + hgt // 2

    def frame_probe(self):
        """A point of the frame's area away from the view's text."""
        x, y, w, hgt = self.desktop.geometry(self.win)
        return x + w // 4, y + 3 * hgt // 4

    def wait_geometry(self, expected, what, tolerance=1):
        """As the program's tests wait: a window manager's drag may end a pixel short."""
        def matches():
            got = self.desktop.geometry(self.win)
            return all(abs(a - b) <= tolerance for a, b in zip(got, expected))
        try:
            h.wait_until(matches, 30, what=what)
        except AssertionError:
            self.fail(f"{what}: geometry {self.desktop.geometry(self.win)}, expected {expected}")

    def wait_colour(self, colour, what, timeout=60):
        d = self.desktop

        def shown():
            return h.near(h.pixel(d.pixels(), *self.frame_probe()), colour)
        try:
            h.wait_until(shown, timeout, interval=0.3, what=what)
        except AssertionError:
            d.screenshot(os.path.join(h.artifacts_dir(), f"frame-{self.id()}.png"))
            raise
        return time.monotonic()

    def wait_view(self, timeout=60):
        return self.wait_colour(VIEW_COLOUR, "the error view over the frame", timeout)

    def bring_site_up(self, stack=None, then=None):
        """The real site on the community port; returns it once the frame has loaded it. `then`
        runs once the site listens."""
        site = (stack or self.stack).enter_context(h.CommunitySite())
        if then:
            then()
        h.wait_until(lambda: site.report("load"), 90,
                     what="the frame to load the site by itself")
        self.wait_colour(h.SITE_COLOUR, "the site in place of the error view")
        return site


class FailureKinds(FrameSession):
    def test_each_failure_shows_the_view_and_recovers_by_itself_with_one_load(self):
        timings = []
        for kind in ("refused", "no answer", "dropped", "tls", "name"):
            with self.subTest(kind), contextlib.ExitStack() as run:
                timings.append((kind, *self.fail_and_recover(kind, run)))
        for kind, shown, recovered in timings:
            print(f"frame failure {kind!r}: view {shown:.1f} s after the window showed, "
                  f"site loaded {recovered:.1f} s after it came up")

    def fail_and_recover(self, kind, run):
        broken = None if kind == "refused" else run.enter_context(BrokenSite(kind, self.folder))
        self.start_program(run)
        shown = self.wait_view() - self.started
        if broken is None:
            self.title_bar_works_over_the_view()
        else:
            self.assertTrue(broken.attempts, "the frame never asked the site")
            broken.__exit__(None, None, None)
        up = time.monotonic()
        site = self.bring_site_up(run)
        recovered = time.monotonic() - up
        # One document request made the recovery. The F5 reload that follows goes the same way
        # to the site, so a retry still pending would have come before it.
        self.assertEqual([p for p, _ in site.page_requests()], [FRAME_ADDRESS])
        self.desktop.key("F5")
        h.wait_until(lambda: len(site.reports_of("load")) == 2, 60, what="the reloaded frame")
        self.assertEqual(len(site.page_requests()), 2, site.page_requests())
        return shown, recovered

    def test_an_http_error_page_is_the_site_s_own_and_not_retried(self):
        broken = self.stack.enter_context(BrokenSite("error page", self.folder))
        self.start_program()
        self.wait_colour(ERROR_PAGE, "the site's own error page")
        # A reload asks again; a retry of the error page would have asked before it.
        self.desktop.key("F5")
        h.wait_until(lambda: len(broken.attempts) >= 2, 30, what="the reload's request")
        self.wait_colour(ERROR_PAGE, "the site's own error page after the reload")
        self.assertEqual(len(broken.attempts), 2)

    def title_bar_works_over_the_view(self):
        d = self.desktop
        x, y, w, hgt = d.geometry(self.win)
        d.click(x + w - 64, y + 30)  # the maximise button
        h.wait_until(lambda: d.is_maximized(self.win), 30, what="maximise over the view")
        d.click(h.SCREEN_W - 64, 30)
        h.wait_until(lambda: not d.is_maximized(self.win), 30, what="restore over the view")
        self.assertEqual(d.geometry(self.win), (x, y, w, hgt))


class RetryButton(FrameSession):
    def test_retry_loads_the_site_at_once(self):
        broken = self.stack.enter_context(BrokenSite("closed at once", self.folder))
        self.start_program()
        self.wait_view()
        # The waits between retries double from a second: by the fifth attempt the next one is
        # sixteen seconds away, so a load within twelve came from the button.
        h.wait_until(lambda: len(broken.attempts) >= 5, 60, what="five attempts")
        fifth = broken.attempts[4]
        button = self.retry_button()
        broken.__exit__(None, None, None)
        site = self.bring_site_up(then=lambda: self.desktop.click(*button))
        self.assertLess(time.monotonic() - fifth, 12,
                        "the site was loaded by the next retry, not by the button")
        self.assertEqual([p for p, _ in site.page_requests()], [FRAME_ADDRESS])

    def retry_button(self):
        """The button's centre: below the view's text, which ends at the frame's middle, the first
        row drawn in its border's grey (white at 30 % over the view)."""
        cx, cy = self.frame_centre()
        shot = self.desktop.pixels()
        border = tuple(c + (255 - c) * 0.3 for c in VIEW_COLOUR)
        for y in range(cy + 12, cy + 200):
            if h.near(h.pixel(shot, cx, y), border):
                return cx, y + 12
        self.desktop.screenshot(os.path.join(h.artifacts_dir(), "retry-button.png"))
        self.fail("no retry button under the view's text")


# The view's title as the shell draws it (frame_error_view.js), white at 85 % over the view.
VIEW_TITLE, VIEW_TITLE_PX = "暂时无法连接到音乐社区", 18


def chinese_font():
    """The font file fontconfig gives Chinese text, which must be one that covers Chinese."""
    def fc(*args):
        return subprocess.run(args, capture_output=True, text=True, check=True,
                              timeout=h.CMD_TIMEOUT).stdout
    font = fc("fc-match", "-f", "%{file}", "sans-serif:lang=zh-cn")
    if font not in fc("fc-list", "-f", "%{file}\n", ":lang=zh-cn").splitlines():
        raise AssertionError(f"no font for Chinese is installed (fontconfig offers {font}); "
                             "tools/setup/install-deps.sh installs one")
    return font


def text_band(shot, box, background):
    """The first line of text from the top of box (x, y, w, h): its ink, rows of how far each
    pixel is above the background, cut to the text's own extent; None when there is none."""
    x0, y0, w, hgt = box
    rows = [[max(0, h.pixel(shot, x, y)[0] - background[0]) for x in range(x0, x0 + w)]
            for y in range(y0, y0 + hgt)]
    inked = [i for i, row in enumerate(rows) if max(row) > 100]
    if not inked:
        return None
    # The line ends at the first gap of a few blank rows.
    top = bottom = inked[0]
    while any(max(row) > 20 for row in rows[bottom + 1:bottom + 4]):
        bottom += 1
    band = rows[top:bottom + 1]
    columns = [i for i in range(w) if any(row[i] > 20 for row in band)]
    return [row[columns[0]:columns[-1] + 1] for row in band]


def reference_text(font, text, px):
    """The text as FreeType draws it from the font at px pixels, through ImageMagick."""
    data = subprocess.run(["/usr/bin/convert", "-density", "72", "-background", "black", "-fill",
                           "white", "-font", font, "-pointsize", str(px), "label:" + text,
                           "-depth", "8", "ppm:-"], stdout=subprocess.PIPE, check=True,
                          timeout=30).stdout
    shot = h._parse_ppm(data)
    return text_band(shot, (0, 0, shot[0], shot[1]), (0, 0, 0))


def column_likeness(band, reference, slack=6):
    """How alike two lines of text are along their length: the best correlation of their
    columns' ink, shifted by up to slack pixels. Distinct glyphs give each column a profile of
    their own; a row of identical missing-glyph boxes repeats one, which a line of real glyphs
    does not."""
    a = [sum(column) for column in zip(*band)]
    b = [sum(column) for column in zip(*reference)]
    best = -1.0
    for shift in range(-slack, slack + 1):
        pairs = [(a[i], b[i + shift]) for i in range(len(a)) if 0 <= i + shift < len(b)]
        mean_a = sum(p for p, _ in pairs) / len(pairs)
        mean_b = sum(q for _, q in pairs) / len(pairs)
        cross = sum((p - mean_a) * (q - mean_b) for p, q in pairs)
        spread = (sum((p - mean_a) ** 2 for p, _ in pairs)
                  * sum((q - mean_b) ** 2 for _, q in pairs)) ** 0.5
        best = max(best, cross / spread if spread else 0.0)
    return best


class ViewText(FrameSession):
    def test_the_view_s_title_is_drawn_in_glyphs_of_a_chinese_font(self):
        reference = reference_text(chinese_font(), VIEW_TITLE, VIEW_TITLE_PX)
        self.start_program()  # nothing listens on the site's port
        self.wait_view()
        x, y, w, hgt = self.desktop.geometry(self.win)
        # The view's text stands in the middle of the frame's area, below the title bar.
        area = (x + w // 4, y + hgt // 4, w // 2, hgt // 2)
        found = {}

        def title_drawn():
            band = text_band(self.desktop.pixels(), area, VIEW_COLOUR)
            found.update(size=band and (len(band[0]), len(band)),
                         likeness=band and round(column_likeness(band, reference), 3))
            return band and abs(len(band[0]) - len(reference[0])) <= 3 and found["likeness"] >= 0.8
        try:
            h.wait_until(title_drawn, 20, interval=0.5, what="the title in Chinese glyphs")
        except AssertionError:
            self.desktop.screenshot(os.path.join(h.artifacts_dir(), "view-title.png"))
            self.fail(f"the view's title, {found}, against the font's "
                      f"{len(reference[0])} x {len(reference)} pixels")


NETWORK_MANAGER = "org.freedesktop.NetworkManager"
NETWORK_MANAGER_PATH = "/org/freedesktop/NetworkManager"
LOGIN_MANAGER = "org.freedesktop.login1"
SYSTEM_XML = """<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="State" type="u" access="read"/>
    <property name="Connectivity" type="u" access="read"/>
    <property name="Metered" type="u" access="read"/>
    <signal name="PropertiesChanged"><arg type="a{sv}"/></signal>
  </interface>
  <interface name="org.freedesktop.login1.Manager">
    <signal name="PrepareForSleep"><arg type="b"/></signal>
  </interface>
</node>"""
CONNECTIVITY_NONE, CONNECTIVITY_FULL = 1, 4
STATE_CONNECTED_GLOBAL = 70


class SystemBus(h.BusService):
    """A private bus standing in for the system bus, with the network manager the desktop's
    network monitor asks (its connectivity set by the test) and the login manager that says when
    the machine goes to sleep and wakes."""

    names = (NETWORK_MANAGER, LOGIN_MANAGER)

    def __init__(self, desktop):
        daemon = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile",
                                 "--print-address=1", "--print-pid=1"], env=desktop.env,
                                capture_output=True, text=True, timeout=h.CMD_TIMEOUT, check=True)
        address, pid = daemon.stdout.split("\n")[:2]
        super().__init__(address.strip())
        self.desktop = desktop
        self._pid = int(pid)
        self.connectivity = CONNECTIVITY_NONE

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        h._kill_pid(self._pid)
        return False

    def program_env(self):
        """The program's environment: this bus as the system bus, and the network monitor that
        asks the network manager, as on most desktops."""
        return dict(self.desktop.env, DBUS_SYSTEM_BUS_ADDRESS=self.address,
                    GIO_USE_NETWORK_MONITOR="networkmanager")

    def register(self, bus):
        Gio, _ = h._gi()
        manager = Gio.DBusNodeInfo.new_for_xml(SYSTEM_XML).interfaces[0]
        bus.register_object(NETWORK_MANAGER_PATH, manager, None, self._property, None)

    def _property(self, _bus, _sender, _path, _iface, name):
        _, GLib = h._gi()
        values = {"State": STATE_CONNECTED_GLOBAL, "Connectivity": self.connectivity,
                  "Metered": 4}  # 4: guessed not metered
        return GLib.Variant("u", values[name])

    def network_back(self):
        """The network manager's word that the internet is reachable again, in both forms it
        gives it: its own signal, which the desktop's monitor listens to, and the standard one."""
        _, GLib = h._gi()
        self.connectivity = CONNECTIVITY_FULL
        changed = {"Connectivity": GLib.Variant("u", CONNECTIVITY_FULL)}
        self.emit(NETWORK_MANAGER_PATH, NETWORK_MANAGER, "PropertiesChanged",
                  GLib.Variant("(a{sv})", (changed,)))
        self.emit(NETWORK_MANAGER_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                  GLib.Variant("(sa{sv}as)", (NETWORK_MANAGER, changed, [])))

    def wake(self):
        _, GLib = h._gi()
        for going_to_sleep in (True, False):
            self.emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                      "PrepareForSleep", GLib.Variant("(b)", (going_to_sleep,)))


class DesktopSays(FrameSession):
    """The network coming back and the machine waking each retry the frame at once, long before
    its next retry would have come."""

    def test_network_back_and_waking_retry_at_once(self):
        system = self.stack.enter_context(SystemBus(self.desktop))
        self.program = self.stack.enter_context(h.Program(self.desktop,
                                                          env=system.program_env()))
        self.win = self.program.wait_for_window()
        for event, say in (("network back", system.network_back), ("wake", system.wake)):
            with self.subTest(event), contextlib.ExitStack() as run:
                broken = run.enter_context(BrokenSite("closed at once", self.folder))
                if event == "wake":
                    self.desktop.key("F5")  # the live frame loads again, from the broken site
                self.wait_view()
                # By the fifth attempt the next retry is sixteen seconds away, so a load within
                # twelve came from what the desktop said.
                h.wait_until(lambda: len(broken.attempts) >= 5, 60, what="five attempts")
                fifth = broken.attempts[4]
                broken.__exit__(None, None, None)
                site = self.bring_site_up(run, then=say)
                self.assertLess(time.monotonic() - fifth, 12,
                                f"the site was loaded by the next retry, not on {event}")
                self.assertEqual([p for p, _ in site.page_requests()], [FRAME_ADDRESS])


# The site of LiveSite: it paints the site's colour and says when it loads (and whether as the
# community frame itself); as the community frame it asks for its own start address and gives up
# on it, at once and then every 12 seconds, longer than the frame's wait for an answer: a fetch
# it aborts, a nested frame of another origin doing the same without CORS, and a nested frame
# sent there and removed. The site answers none of these before they are given up.
ASKS_ITS_OWN_ADDRESS = """<!doctype html><meta charset="utf-8">
<body style="margin:0;background:#%02x%02x%02x"><script>
const community = window.parent === window.top;
fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'load', community})});
const ask = () => {
  const given = new AbortController();
  fetch('/?appver=1.0.1', {signal: given.signal}).catch(() => {});
  setTimeout(() => given.abort(), 200);
  const nested = document.createElement('iframe');
  nested.style.display = 'none';
  nested.src = '/?appver=1.0.1';
  document.body.appendChild(nested);
  setTimeout(() => nested.remove(), 200);
};
if (community) {
  ask();
  setInterval(ask, 12000);
  const other = document.createElement('iframe');
  other.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;border:0';
  other.src = '%s/nested';
  document.body.appendChild(other);
}
</script>"""
NESTED_ASKER = """<!doctype html><script>
const ask = () => {
  const given = new AbortController();
  fetch('%s/?appver=1.0.1', {mode: 'no-cors', signal: given.signal}).catch(() => {});
  setTimeout(() => given.abort(), 200);
};
ask();
setInterval(ask, 12000);
</script>"""


class SelfAskingSite:
    """The community site of LiveSite on its port (ASKS_ITS_OWN_ADDRESS), with the nested frame's
    origin on another. Counts what reaches it of the start address by kind: the community frame's
    documents, nested frames' documents, same-origin fetches and no-cors ones. `drop_next()`
    sends the community frame's next document in part, holds it two seconds while its script
    runs, then drops the connection."""

    def __init__(self):
        self.counts = {"document": 0, "nested": 0, "cors": 0, "no-cors": 0}
        self.loads = []  # the community frame's "load" reports
        self._drop = threading.Event()
        self._lock = threading.Lock()
        self._servers = []

    def __enter__(self):
        site = self

        class Nested(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                body = (NESTED_ASKER % h.SITE_ORIGIN).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self._servers.append(h._start_server(Nested))
        other = f"http://127.0.0.1:{self._servers[0][0].server_address[1]}"
        page = (ASKS_ITS_OWN_ADDRESS % (*h.SITE_COLOUR, other)).encode()

        class Site(http.server.BaseHTTPRequestHandler):
            # A document cut short is a failure only where its length is binding.
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_POST(self):
                raw = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                report = json.loads(raw)
                if report.get("community"):
                    with site._lock:
                        site.loads.append(report)
                self.send_response(204)
                self.end_headers()

            def do_GET(self):
                if urllib.parse.urlsplit(self.path).path != "/":
                    self.send_error(404)
                    return
                if self.headers.get("Sec-Fetch-Dest") == "iframe":
                    own = (self.headers.get("Referer") or "").startswith(h.SITE_ORIGIN)
                    kind = "nested" if own else "document"
                else:
                    kind = self.headers.get("Sec-Fetch-Mode") or "cors"
                with site._lock:
                    site.counts[kind] = site.counts.get(kind, 0) + 1
                if kind != "document":
                    time.sleep(1)  # given up on before this
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Cache-Control", "no-store")
                if kind == "document" and site._drop.is_set():
                    site._drop.clear()
                    self.send_header("Content-Length", str(len(page) * 10))
                    self.end_headers()
                    self.wfile.write(page)
                    self.wfile.flush()
                    time.sleep(2)
                    self.close_connection = True
                    with contextlib.suppress(OSError):
                        self.connection.shutdown(socket.SHUT_RDWR)
                    return
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)

        self._servers.append(h._start_server(Site, h.SITE_PORT))
        return self

    def __exit__(self, *exc):
        for server, thread in reversed(self._servers):
            h._stop_server(server, thread)
        return False

    def drop_next(self):
        self._drop.set()

    def seen(self):
        with self._lock:
            return dict(self.counts), len(self.loads)


class LiveSite(FrameSession):
    def test_a_site_asking_for_its_own_address_is_left_alone_and_a_real_failure_still_shows(self):
        site = self.stack.enter_context(SelfAskingSite())
        self.start_program()
        self.wait_colour(h.SITE_COLOUR, "the site")
        # For a minute nothing is drawn over the site and nothing loads it again.
        d = self.desktop
        start = time.monotonic()
        while time.monotonic() - start < 60:
            colour = h.pixel(d.pixels(), *self.frame_probe())
            if not h.near(colour, h.SITE_COLOUR):
                d.screenshot(os.path.join(h.artifacts_dir(), "live-site-covered.png"))
                self.fail(f"{colour} over the site {time.monotonic() - start:.1f} s on; "
                          f"the site saw {site.seen()}")
            counts, loads = site.seen()
            self.assertEqual((counts["document"], loads), (1, 1), "the frame was loaded again")
            time.sleep(0.2)
        counts, _ = site.seen()
        # Five rounds of asking, each seen by the site.
        for kind in ("cors", "no-cors", "nested"):
            self.assertGreaterEqual(counts[kind], 5, counts)

        # A real failure while the same goes on: the frame's next document comes in part, asks
        # for its own address like the first, and its connection drops.
        site.drop_next()
        d.key("F5")
        h.wait_until(lambda: site.seen()[1] >= 2, 30, what="the part of the document to run")
        self.wait_view()
        self.wait_colour(h.SITE_COLOUR, "the site back by itself")
        counts, loads = site.seen()
        self.assertEqual((counts["document"], loads), (3, 3), counts)


SIZE_REPORTS = """<script>
const size = () => report('size', {width: innerWidth});
size();
addEventListener('resize', size);
</script>"""


class ViewKeys(FrameSession):
    def test_reload_and_zoom_keys_with_the_focus_in_page_or_frame(self):
        site = self.stack.enter_context(h.CommunitySite(extra=SIZE_REPORTS))
        self.start_program()
        h.wait_until(lambda: site.reports_of("size"), 60, what="the frame's first size")
        full = site.reports_of("size")[0]["width"]
        d = self.desktop

        def wait_zoom(level, what):
            # The frame's width in its own pixels shrinks as the view zooms in.
            want = round(full / level)
            h.wait_until(lambda: abs(site.reports_of("size")[-1]["width"] - want) <= 2, 20,
                         what=f"{what}: zoom {level} (frame {want} px wide)")

        # (keys, zoom level after), first with the focus in the page, then in the frame.
        steps = [("ctrl+plus", 1.1), ("ctrl+minus", 1.0), ("ctrl+equal", 1.1),
                 ("ctrl+KP_Add", 1.25), ("ctrl+KP_Subtract", 1.1), ("ctrl+0", 1.0)]
        for focus in ("page", "frame"):
            if focus == "frame":
                d.click(*self.frame_centre())
            for keys, level in steps:
                d.key(keys)
                wait_zoom(level, f"{keys} with the focus in the {focus}")

        with self.subTest("ctrl+wheel"):
            d.move_pointer(*self.frame_centre())
            d.xdotool("keydown", "ctrl")
            d.xdotool("click", "4")
            d.xdotool("keyup", "ctrl")
            wait_zoom(1.1, "ctrl+wheel up")
            d.key("ctrl+KP_0")
            wait_zoom(1.0, "ctrl+keypad 0")

        with self.subTest("reload keys"):
            for keys, loads in (("F5", 2), ("ctrl+r", 3)):
                d.key(keys)
                h.wait_until(lambda: len(site.reports_of("load")) == loads, 60,
                             what=f"the view reloaded by {keys}")
            self.assertEqual(len(site.page_requests()), 3, "one document request per reload")

        with self.subTest("drag area and resize band at 150 %"):
            for _ in range(3):
                d.key("ctrl+equal")
            wait_zoom(1.5, "three steps in")
            x, y, w, hgt = d.geometry(self.win)
            d.drag(x + w // 8, y + 40, 80, 50, follow=self.win)
            self.wait_geometry((x + 80, y + 50, w, hgt), "the drag area to move the window at 150 %",
                               tolerance=2)
            x, y, w, hgt = d.geometry(self.win)
            d.drag(x + w - 1, y + hgt // 2, 100, 0, follow=self.win)
            self.wait_geometry((x, y, w + 100, hgt), "the right edge to resize the window at 150 %")


if __name__ == "__main__":
    unittest.main()
