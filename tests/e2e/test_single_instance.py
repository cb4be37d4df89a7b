"""One instance per session: a second start hands over to the running program, which brings its
window back, and ends with status 0. Without a session bus each start runs on its own."""

import subprocess
import unittest

import harness as h

# A second start only opens the display, asks the session bus and ends.
SECOND_START_WAIT = 30


class SecondStart(unittest.TestCase):
    def setUp(self):
        self.desktop = h.Desktop(poll=h.pump).start()
        self.addCleanup(self.desktop.close)
        self.watcher = self.desktop.start_item_watcher()
        self.first = self.desktop.start_program()
        _, self.item = self.watcher.wait_registration(1)
        self.watcher.wait_host_query(1)
        self.first.wait_state("shown")

    def start_again(self):
        """Starts the program a second time; returns its exit status."""
        second = subprocess.run([self.first.binary], env=self.desktop.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE, timeout=SECOND_START_WAIT)
        self.assertEqual(second.stderr, b"")
        return second.returncode

    def hide_from_the_tray(self):
        host = h.ItemHost(self.desktop.bus(), self.item)
        menu = host.properties()["Menu"]
        ids = {c[1]["label"]: c[0] for c in host.menu_layout(menu)[2] if "label" in c[1]}
        host.click_menu(menu, ids["显示/隐藏"])

    def cover_with_another_window(self):
        d = self.desktop
        d.spawn(["xmessage", "-center", "another program's window"])
        h.wait_until(lambda: d.windows("--onlyvisible", "--class", "Xmessage"), 30,
                     what="the other window")
        h.wait_until(lambda: int(d.xdotool("getactivewindow")) != self.first.window, 30,
                     what="the other window to take the focus")

    def test_hands_over_and_brings_the_window_back_from_wherever_it_is(self):
        d, first = self.desktop, self.first
        cases = [
            ("shown", self.cover_with_another_window),
            ("withdrawn", self.hide_from_the_tray),
            ("iconic", lambda: d.xdotool("windowminimize", first.window)),
        ]
        for state, put_away in cases:
            with self.subTest(window=state):
                put_away()
                first.wait_state(state)
                self.assertEqual(self.start_again(), 0)
                first.wait_state("shown")
                h.wait_until(lambda: int(d.xdotool("getactivewindow")) == first.window, 30,
                             what="the window to be the active one")
                self.assertTrue(first.running(), first.stderr)
                # The second start has ended, so it can add nothing more.
                self.assertEqual(d.find_windows("^" + h.TITLE + "$", only_visible=True),
                                 [first.window])
                self.assertEqual(len(self.watcher.registrations), 1, self.watcher.registrations)

        # The first still behaves as before: its window's close ends it with 0.
        d.xdotool("windowactivate", "--sync", first.window)
        d.key("alt+F4")
        self.assertEqual(first.wait_exit(), 0, first.stderr)


class WithoutABus(unittest.TestCase):
    def test_each_start_runs_on_its_own(self):
        d = h.Desktop(bus=False).start()
        self.addCleanup(d.close)
        programs = [d.start_program(), d.start_program()]
        h.wait_until(lambda: len(d.find_windows("^" + h.TITLE + "$", only_visible=True)) == 2,
                     60, what="a window from each start")
        self.assertTrue(all(p.running() for p in programs), [p.stderr for p in programs])


if __name__ == "__main__":
    unittest.main()
