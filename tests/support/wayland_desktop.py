"""A Wayland test desktop: GNOME's compositor (mutter) headless on a virtual monitor of
1920 x 1080 logical pixels, on a private session bus, with a PipeWire server for its screen-cast
streams. Input goes through the compositor's remote-desktop interface, tied to a screen cast of
the monitor (absolute pointer positions are given in that stream's space); pixels come from the
same stream. A Wayland client learns no global position of its own, so the tests find the
program's window in those pixels, by the colour of the framed test site.

Started and stopped like the X desktop of harness.py, whose pieces it reuses; everything started
here is stopped again, in reverse order, even when a test fails."""

import contextlib
import os
import subprocess
import threading
import tempfile
import time

import harness as h

SCREEN_W, SCREEN_H = h.SCREEN_W, h.SCREEN_H
CONNECTOR = "Meta-0"
# Linux input codes (linux/input-event-codes.h).
BTN_LEFT = 0x110
KEY_A, KEY_B, KEY_LEFTSHIFT = 30, 48, 42
MUTTER = "org.gnome.Mutter"
RD_NAME, RD_PATH = MUTTER + ".RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop"
SC_NAME, SC_PATH = MUTTER + ".ScreenCast", "/org/gnome/Mutter/ScreenCast"
DC_NAME, DC_PATH = MUTTER + ".DisplayConfig", "/org/gnome/Mutter/DisplayConfig"

class WaylandDesktop:
    """mutter --headless --wayland --no-x11 on a private bus with PipeWire. At a scale of 2 the
    monitor has twice the pixels each way (at 1.5, one and a half times), so that windows have
    the same room as at 1. Positions given to and read from this desktop are the monitor's
    pixels. Use it as a context manager, or call close()."""

    def __init__(self, scale=1):
        self.scale = scale
        self.width, self.height = round(SCREEN_W * scale), round(SCREEN_H * scale)
        self._stack = contextlib.ExitStack()
        self.env = None
        self.home = None
        self.root = None
        self._bus = None
        self._session = None  # remote-desktop session object path
        self._stream = None   # screen-cast stream object path
        self.node = None      # the stream's PipeWire node
        self.mutter_log = None
        self.poll = None  # nothing of the test's own to serve while it waits (see Program)

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self._stack.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._stack.close()

    def _start(self):
        root = self._stack.enter_context(
            tempfile.TemporaryDirectory(prefix="qorvi-wl-", ignore_cleanup_errors=True))
        self.root = root
        env = h.private_home(root)
        self.home = env["HOME"]
        env["GDK_BACKEND"] = "wayland"
        env["WAYLAND_DISPLAY"] = "wayland-qorvi"
        # Settings the toolkit reads on Wayland from GSettings, not from settings.ini; kept in
        # memory, so nothing of the machine's own reaches the desktop.
        env["GSETTINGS_BACKEND"] = "memory"

        bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--nopidfile",
                              "--print-address=1", "--print-pid=1"],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                             timeout=h.CMD_TIMEOUT, check=True)
        address, pid = bus.stdout.split("\n")[:2]
        self._stack.callback(h._kill_pid, int(pid))
        env["DBUS_SESSION_BUS_ADDRESS"] = address.strip()
        self.env = env

        # The screen cast's streams live in PipeWire; its session manager links a reader to them.
        pipewire = self.spawn(["pipewire"])
        socket = os.path.join(env["XDG_RUNTIME_DIR"], "pipewire-0")
        wait_alive(pipewire, lambda: os.path.exists(socket), "PipeWire")
        self.spawn(["wireplumber"])

        self.mutter_log = os.path.join(root, "mutter.log")
        log = self._stack.enter_context(open(self.mutter_log, "wb"))
        mutter_env = env
        if self.scale != int(self.scale):
            # Fractional scales are offered only with the monitor's framebuffer scaled, which
            # GNOME 43 keeps behind an experimental setting, read here from a settings file.
            settings = os.path.join(env["XDG_CONFIG_HOME"], "glib-2.0", "settings")
            os.makedirs(settings)
            with open(os.path.join(settings, "keyfile"), "w") as f:
                f.write("[org/gnome/mutter]\n"
                        "experimental-features=['scale-monitor-framebuffer']\n")
            mutter_env = {**env, "GSETTINGS_BACKEND": "keyfile"}
        mutter = subprocess.Popen(
            ["mutter", "--headless", "--wayland", "--no-x11", "--wayland-display",
             env["WAYLAND_DISPLAY"], "--virtual-monitor", f"{self.width}x{self.height}"],
            env=mutter_env, stdout=log, stderr=subprocess.STDOUT)
        self._stack.callback(h.stop_process, mutter)
        display = os.path.join(env["XDG_RUNTIME_DIR"], env["WAYLAND_DISPLAY"])
        wait_alive(mutter, lambda: os.path.exists(display) and all(
            h.name_has_owner(self.bus(), n) for n in (RD_NAME, SC_NAME, DC_NAME)), "mutter",
            self.mutter_log)
        if self.scale != 1:
            self._set_scale(self.scale)
        self._start_remote_desktop()

    # --- processes -------------------------------------------------------------------------

    def spawn(self, args, env=None):
        proc = subprocess.Popen(args, env={**self.env, **(env or {})},
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._stack.callback(h.stop_process, proc)
        return proc

    def start_another_window(self):
        """Starts another program's window (another_window.py) that fills the monitor."""
        return self._stack.enter_context(AnotherWindow(self.env))

    def start_program(self, env=None):
        return self._stack.enter_context(h.Program(self, env={**self.env, **(env or {})}))

    # --- the session bus -------------------------------------------------------------------

    def bus(self):
        if self._bus is None:
            Gio, _ = h._gi()
            self._bus = Gio.DBusConnection.new_for_address_sync(
                self.env["DBUS_SESSION_BUS_ADDRESS"],
                Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
                | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION, None, None)
            self._stack.callback(self._bus.close_sync, None)
        return self._bus

    def _call(self, name, path, iface, method, signature=None, *args):
        _, GLib = h._gi()
        return h.call(self.bus(), name, path, iface, method,
                      GLib.Variant(signature, args) if signature else None)

    def _set_scale(self, scale):
        """Sets the monitor's scale as the desktop's display settings do, for this run only."""
        serial, monitors, _logical, _props = self._call(DC_NAME, DC_PATH, DC_NAME,
                                                        "GetCurrentState")
        (connector, *_), modes, _ = monitors[0]
        mode = next(m for m in modes if m[6].get("is-current"))
        # The compositor offers the scales that give whole logical pixels, such as 1.5 exactly
        # or 1.4999...
        offered = [s for s in mode[5] if abs(s - scale) < 0.01]
        if not offered:
            raise AssertionError(f"the monitor offers the scales {mode[5]}, not {scale}")
        scale = offered[0]
        _, GLib = h._gi()
        # Method 1: temporary, nothing written to the private home's monitors.xml.
        config = GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (
            serial, 1, [(0, 0, scale, 0, True, [(connector, mode[0], {})])], {}))
        h.call(self.bus(), DC_NAME, DC_PATH, DC_NAME, "ApplyMonitorsConfig", config)

    def _start_remote_desktop(self):
        Gio, GLib = h._gi()
        bus = self.bus()
        (self._session,) = self._call(RD_NAME, RD_PATH, RD_NAME, "CreateSession")
        session_id = self._call(RD_NAME, self._session, "org.freedesktop.DBus.Properties", "Get",
                                "(ss)", RD_NAME + ".Session", "SessionId")[0]
        (cast,) = self._call(SC_NAME, SC_PATH, SC_NAME, "CreateSession", "(a{sv})",
                             {"remote-desktop-session-id": GLib.Variant("s", session_id)})
        (self._stream,) = self._call(SC_NAME, cast, SC_NAME + ".Session", "RecordMonitor",
                                     "(sa{sv})", CONNECTOR, {})
        nodes = []
        sub = bus.signal_subscribe(SC_NAME, SC_NAME + ".Stream", "PipeWireStreamAdded",
                                   self._stream, None, Gio.DBusSignalFlags.NONE,
                                   lambda *a: nodes.append(a[-1].unpack()[0]))
        self._rd("Start")
        self._stack.callback(self._stop_remote_desktop)
        h.wait_until(lambda: nodes, 30, what="the screen cast's stream", poll=h.pump)
        bus.signal_unsubscribe(sub)
        self.node = nodes[0]
        # The compositor makes its pointer and keyboard with their first events, which may go
        # nowhere; made now, before any window is there. Without a keyboard no window has the
        # focus, and a launcher's token names no window to hand it on from.
        self.move_pointer(0, 0)
        self.key(KEY_LEFTSHIFT)

    def _stop_remote_desktop(self):
        with contextlib.suppress(Exception):
            self._rd("Stop")

    def _rd(self, method, signature=None, *args):
        return self._call(RD_NAME, self._session, RD_NAME + ".Session", method, signature, *args)

    # --- input -----------------------------------------------------------------------------

    def move_pointer(self, x, y):
        """Moves the pointer to (x, y) of the monitor, in its pixels."""
        self._rd("NotifyPointerMotionAbsolute", "(sdd)", self._stream, float(x), float(y))

    def button(self, pressed, button=BTN_LEFT):
        self._rd("NotifyPointerButton", "(ib)", button, pressed)

    def press(self, x, y):
        self.move_pointer(x, y)
        self.button(True)

    def release(self):
        self.button(False)

    def click(self, x, y):
        self.press(x, y)
        self.release()

    def double_click(self, x, y):
        self.move_pointer(x, y)
        for _ in range(2):
            self.button(True)
            self.button(False)

    def key(self, code):
        """Presses and releases the key of that Linux input code (KEY_A is 30)."""
        for pressed in (True, False):
            self._rd("NotifyKeyboardKeycode", "(ub)", code, pressed)

    def drag(self, x, y, dx, dy, follow, steps=10):
        """Press at (x, y), glide by (dx, dy), release. `follow` returns something that changes
        once the compositor has taken the move or resize over; until then the pointer goes back
        and forth by a logical pixel (a window's size counts in those), as the compositor follows
        motion, not a place."""
        self.press(x, y)
        start = follow()
        step = self.scale
        nudge = [(x, y), (x + step * ((dx > 0) - (dx < 0)), y + step * ((dy > 0) - (dy < 0)))]

        def followed():
            nudge.reverse()
            self.move_pointer(*nudge[0])
            return follow() != start
        h.wait_until(followed, 30, interval=0.15, what="the compositor to follow the drag")
        for i in range(1, steps + 1):
            self.move_pointer(x + dx * i // steps, y + dy * i // steps)
            time.sleep(0.02)
        self.release()

    # --- pixels ----------------------------------------------------------------------------

    def pixels(self):
        """One frame of the monitor from the screen cast, as (width, height, rgb bytes), taken
        every `scale`th pixel each way, which is every logical one: read with pixel()."""
        width, height = SCREEN_W, SCREEN_H
        out = h.run(["gst-launch-1.0", "-q", "pipewiresrc", f"path={self.node}",
                     "num-buffers=1", "!", "videoscale", "method=nearest-neighbour", "!",
                     f"video/x-raw,width={width},height={height}", "!", "videoconvert", "!",
                     "video/x-raw,format=RGB", "!", "fdsink"], self.env, timeout=30).stdout
        if len(out) != width * height * 3:
            raise AssertionError(f"a frame of {len(out)} bytes from the screen cast")
        return width, height, out

    def pixel(self, shot, x, y):
        """The colour at (x, y) of the monitor in a frame from pixels()."""
        return h.pixel(shot, int(x / self.scale), int(y / self.scale))


class AnotherWindow:
    """another_window.py on the desktop, and the lines it prints."""

    COLOUR = (0xC0, 0x40, 0x80)  # as another_window.py paints

    def __init__(self, env):
        self.env = env
        self.proc = None
        self.said = []  # every line so far, split in words
        self.taken = 0  # lines handed out by wait_for

    def __enter__(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "another_window.py")
        self.proc = subprocess.Popen(["/usr/bin/python3", script], env=self.env, text=True,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=lambda: [self.said.append(line.split())
                                         for line in self.proc.stdout], daemon=True).start()
        return self

    def __exit__(self, *exc):
        h.stop_process(self.proc)
        self.proc.stdout.close()
        return False

    def wait_for(self, word, timeout=30):
        """Waits for a line starting with word that no earlier call returned; returns the rest
        of it."""
        def said():
            for i, line in enumerate(self.said[self.taken:], self.taken):
                if line and line[0] == word:
                    self.said[i] = []
                    return line[1:] or [word]
            return None
        return h.wait_until(said, timeout, what=f"the other window to say {word!r}")


def wait_alive(proc, ready, what, log=None):
    def up():
        if proc.poll() is not None:
            tail = open(log, errors="replace").read()[-2000:] if log else ""
            raise AssertionError(f"{what} ended with status {proc.returncode}\n{tail}")
        return ready()
    h.wait_until(up, 30, what=what, fatal=AssertionError)
