"""Another program's window on the Wayland test desktop: it fills the monitor in one colour
(COLOUR, which the test looks for on screen), says when it has
the keyboard focus ("active"), and on each click prints an activation token for a program it
would start, as a launcher does ("token <token>")."""

import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gio, Gtk  # noqa: E402

COLOUR = (0xC0, 0x40, 0x80)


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

    style = Gtk.CssProvider()
    style.load_from_data(("window { background: #%02x%02x%02x; }" % COLOUR).encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), style,
                                             Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    window.connect("notify::is-active", on_active)
    window.add_events(Gdk.EventMask.BUTTON_RELEASE_MASK)
    window.connect("button-release-event", on_click)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
