"""No session bus and no X tray: the program still runs, and hiding its window minimises it
rather than leaving the user nothing to bring it back from."""

import os
import tempfile
import unittest

from harness import Desktop, wait_until


class NoTrayAnywhere(unittest.TestCase):
    def test_hide_button_minimises(self):
        desktop = Desktop(bus=False).start()
        self.addCleanup(desktop.close)
        nowhere = os.path.join(tempfile.gettempdir(), f"qorvi-no-bus-{os.getpid()}")
        program = desktop.start_program({"DBUS_SESSION_BUS_ADDRESS": f"unix:path={nowhere}"})
        program.wait_state("shown")
        x, y, width, _ = desktop.geometry(program.window)

        def hide_button_minimised():
            # The page draws its buttons once loaded: press until one press takes.
            if desktop.state(program.window) == "shown":
                desktop.click(x + width - 100, y + 28)
            return desktop.state(program.window) == "iconic"

        wait_until(hide_button_minimised, 30, what="the hide button to minimise the window")
        self.assertIsNone(program.proc.poll())
        self.assertIn(program.window, desktop.windows("--pid", str(program.proc.pid)))


if __name__ == "__main__":
    unittest.main()
