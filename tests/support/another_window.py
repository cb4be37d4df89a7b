"""Another program's window on the Wayland test desktop: it fills the monitor, says when it has
the keyboard focus ("active"), and on each click prints an activation token for a program it
would start, as a launcher does ("token <token>")."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402


def main():
    window = Gtk.Window(title="another program")
    window.maximize()
    launched = Gio.AppInfo.create_from_commandline("true", "launched", Gio.AppInfoCreateFlags.NONE)

    def on_active(*_):
        if window.is_active():
            print("active", flush=True)

    def on_click(*_):
        # From a click: the compositor grants a token only for the user's own recent input.
        context = Gdk.Display.get_default().get_app_launch_context()
        print("token", context.get_startup_notify_id(launched, []), flush=True)
        return False

    window.connect("notify::is-active", on_active)
    window.add_events(Gdk.EventMask.BUTTON_RELEASE_MASK)
    window.connect("button-release-event", on_click)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
