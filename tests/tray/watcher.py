"""A stand-in for the desktop side of the tray protocol on the session bus: the item watcher,
which says a host is drawing items, and the host's calls on an item and its menu."""

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

from desktop import wait_until  # noqa: E402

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


def pump():
    context = GLib.MainContext.default()
    while context.iteration(False):
        pass


class Watcher:
    """Owns the watcher's name while running; records every item registration and every time
    an item asks whether a host is registered."""

    def __init__(self, bus):
        self.bus = bus
        self.registrations = []  # (sender, service)
        self.host_queries = 0
        self._info = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML).interfaces[0]
        self._object = None
        self._owner = None

    def start(self):
        self._object = self.bus.register_object(WATCHER_PATH, self._info, self._on_method,
                                                self._on_property, None)
        acquired = []
        self._owner = Gio.bus_own_name_on_connection(
            self.bus, WATCHER_NAME, Gio.BusNameOwnerFlags.NONE,
            lambda *_: acquired.append(True), None)
        wait_until(lambda: acquired, "the watcher's name", poll=pump)

    def stop(self):
        Gio.bus_unown_name(self._owner)
        self.bus.unregister_object(self._object)
        wait_until(lambda: not name_has_owner(self.bus, WATCHER_NAME), "the watcher to go",
                   poll=pump)

    def wait_registration(self, count):
        """Waits for the count-th registration and returns it."""
        wait_until(lambda: len(self.registrations) >= count, f"registration {count}", poll=pump)
        return self.registrations[count - 1]

    def wait_host_query(self, count):
        wait_until(lambda: self.host_queries >= count, f"host query {count}", poll=pump)

    def _on_method(self, _bus, sender, _path, _iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            self.registrations.append((sender, params.unpack()[0]))
        invocation.return_value(None)

    def _on_property(self, _bus, _sender, _path, _iface, name):
        if name == "IsStatusNotifierHostRegistered":
            self.host_queries += 1
            return GLib.Variant("b", True)
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", [service for _, service in self.registrations])
        return GLib.Variant("i", 0)


def name_has_owner(bus, name):
    return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "NameHasOwner", GLib.Variant("(s)", (name,)))[0]


def call(bus, name, path, iface, method, args=None):
    reply = bus.call_sync(name, path, iface, method, args, None, Gio.DBusCallFlags.NONE, 20000,
                          None)
    return reply.unpack() if reply is not None else ()


class ItemHost:
    """What a tray host does with one registered item."""

    def __init__(self, bus, service):
        self.bus = bus
        self.service = service

    def properties(self):
        return call(self.bus, self.service, "/StatusNotifierItem",
                    "org.freedesktop.DBus.Properties", "GetAll",
                    GLib.Variant("(s)", ("org.kde.StatusNotifierItem",)))[0]

    def invoke(self, method, x=10, y=10):
        call(self.bus, self.service, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
             GLib.Variant("(ii)", (x, y)))

    def menu_layout(self, menu_path):
        return call(self.bus, self.service, menu_path, "com.canonical.dbusmenu", "GetLayout",
                    GLib.Variant("(iias)", (0, -1, [])))[1]

    def click_menu(self, menu_path, item_id):
        call(self.bus, self.service, menu_path, "com.canonical.dbusmenu", "Event",
             GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)))
