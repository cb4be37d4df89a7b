"""Downloads from the framed site land in the user's download folder under a name of their own,
never over a file already there and never as half a file, and the user is told through a desktop
notification. Only a download the user's click led to is saved, one per click (or one the user
chose from the context menu); keys typed into a site's field, presses on the program's own title
bar and a frame that keeps asking save nothing, and the refusals are told once a minute per site.
A file that would run when opened is saved like any other, never executable, with a warning."""

import json
import os
import pathlib
import stat
import time
import unittest

import harness as h

FOLDER = "下载"  # the user's download folder as user-dirs.dirs names it
USERS_OWN = b"the user's own song, not to be replaced"
SONG_A = os.urandom(300_000)
SONG_B = os.urandom(200_000)
CUT = os.urandom(400_000)
HOSTILE = b"saved inside the folder"
SONG_POPUP = os.urandom(150_000)

DOWNLOADS = {
    "/dl/song-a": h.Download("song.mp3", SONG_A),
    "/dl/song-b": h.Download("song.mp3", SONG_B),
    # The server announces every byte but sends an eighth and hangs up; the engine calls that
    # finished.
    "/dl/cut": h.Download("cut.bin", CUT, cut_at=len(CUT) // 8),
    # Climbs out, hides, and is longer than a file name may be.
    "/dl/hostile": h.Download("../../..hidden" + "音" * 100 + ".mp3", HOSTILE),
    "/dl/popup-song": h.Download("song.mp3", SONG_POPUP),
}
# Files of their own names, for the cases of what the user asked for; each body is its name.
for file_name in ["link.mp3", "fetched.mp3", "after-script.mp3", "after-frame.mp3", "one.mp3",
                  "two.mp3", "three.mp3", "four.mp3", "after-many.mp3",
                  "hostile-download.desktop", "hostile-frame.desktop", "entry.desktop",
                  "install.sh", "setup.exe", "typed.mp3", "after-keys.mp3", "poll.mp3",
                  "menu.mp3"]:
    DOWNLOADS["/dl/" + file_name] = h.Download(file_name, file_name.encode())
# No telling name: the server declares it a Windows program.
DOWNLOADS["/dl/setup"] = h.Download("setup", b"MZ", kind="application/x-msdownload")
# A site that signs its download addresses on demand: the page fetches this, then downloads.
PAGES = {"/sign/fetched": ("text/plain", b"/dl/fetched.mp3")}
SAVED, FAILED, BLOCKED = "下载完成", "下载失败", "已阻止自动下载"
WARNING = "可能危害您的计算机"


def download_path(path):
    """The download address behind a download address or a signing page."""
    return PAGES[path][1].decode() if path in PAGES else path


def name(path):
    """The name the file behind a download address, or a signing page, is offered under."""
    return DOWNLOADS[download_path(path)].name


class Downloads(unittest.TestCase):
    def setUp(self):
        self.desktop = h.Desktop().start()
        self.addCleanup(self.desktop.close)
        d = self.desktop
        self.folder = d.set_download_folder(FOLDER)
        os.makedirs(self.folder)
        with open(os.path.join(self.folder, "song.mp3"), "wb") as f:
            f.write(USERS_OWN)
        self.opened = d.install_file_manager()
        self.notices = d.start_notification_service()
        self.site = h.CommunitySite(extra=h.FRAME_DOWNLOADS, downloads=DOWNLOADS,
                                    pages=PAGES).__enter__()
        self.addCleanup(self.site.__exit__, None, None, None)
        self.program = d.start_program()
        self.program.wait_for_window()

    def files(self):
        """Every file in the download folder, hidden ones included, with its bytes."""
        out = {}
        for name in os.listdir(self.folder):
            with open(os.path.join(self.folder, name), "rb") as f:
                out[name] = f.read()
        return out

    def tell(self, when, *steps):
        """Has the frame page download as `steps` say (see FRAME_DOWNLOADS): at once, or on the
        user's next click, for which it is then ready."""
        armed = len(self.site.reports_of("armed"))
        self.site.tell_frame(json.dumps({"when": when, "do": steps}))
        if when == "click":
            h.wait_until(lambda: len(self.site.reports_of("armed")) > armed, 30,
                         what="the page to wait for the click")

    def wait_asked(self, before, steps):
        """Waits until the site has had one more request of each step's download than `before`
        (from asked_before) counted."""
        for path in {download_path(p) for _, p in steps}:
            wanted = before[path] + sum(1 for _, p in steps if download_path(p) == path)
            h.wait_until(lambda: self.site.asked(path) >= wanted, 30,
                         what=f"the site to be asked for {path}")

    def asked_before(self, steps):
        return {download_path(p): self.site.asked(download_path(p)) for _, p in steps}

    def click(self):
        x, y, width, height = self.desktop.geometry(self.program.window)
        # A pixel off the last click: a move that goes nowhere would wait for motion that never
        # comes.
        self.clicks = getattr(self, "clicks", 0) + 1
        self.desktop.click(x + width // 2 + self.clicks % 2, y + height // 2)

    def download(self, *paths):
        """The user clicks once for each path, and each click has a hidden frame download it;
        returns the notices they led to. The next click waits for the notice of the one before:
        a click a frame's download is still to answer could be taken for the same gesture."""
        seen = len(self.notices.received())
        for n, path in enumerate(paths, 1):
            self.tell("click", ["frame", path])
            self.click()
            self.notices.wait_for(seen + n)
        return self.notices.received()[seen:]

    def test_saves_beside_never_over_never_half_and_tells_the_user(self):
        # Two of the same name: each gets a free name of its own, the user's file stays.
        notices = self.download("/dl/song-a", "/dl/song-b")
        self.assertEqual([n.summary for n in notices], [SAVED, SAVED], notices)
        self.assertEqual(sorted(n.body for n in notices), ["song (1).mp3", "song (2).mp3"])
        files = self.files()
        self.assertEqual(files.pop("song.mp3"), USERS_OWN)
        self.assertEqual(sorted(files), ["song (1).mp3", "song (2).mp3"])
        self.assertEqual(sorted(files.values(), key=len), [SONG_B, SONG_A])
        for n in notices:
            with self.subTest(notice=n.body):
                self.assertEqual(n.app_name, h.TITLE)
                self.assertEqual(n.hints.get("desktop-entry"), h.WM_CLASS)
                self.assertEqual(list(n.actions), ["default"], "clicking it opens the folder")

        # Cut off half-way: a failure notice, and neither the file nor any leftover of it.
        before = self.files()
        (cut,) = self.download("/dl/cut")
        self.assertEqual(cut.summary, FAILED, cut)
        self.assertIn("cut.bin", cut.body)
        self.assertEqual(cut.actions, {}, "a failed download has no folder to show")
        self.assertEqual(self.files(), before)

        # A name that tries to climb out of the folder, hide, or outgrow the file system's limit
        # is saved inside, visible, shortened.
        (hostile,) = self.download("/dl/hostile")
        self.assertEqual(hostile.summary, SAVED, hostile)
        added = {k: v for k, v in self.files().items() if k not in before}
        self.assertEqual(added, {hostile.body: HOSTILE})
        self.assertTrue(hostile.body.startswith("hidden音") and hostile.body.endswith("音.mp3"),
                        hostile.body)
        self.assertLessEqual(len(hostile.body.encode()), 255)
        self.assertEqual(sorted(os.listdir(self.desktop.home)),
                         sorted([".cache", ".config", ".local", FOLDER] +
                                [f for f in os.listdir(self.desktop.home) if f.endswith(".sh")]))

        # Clicking a notice opens the download folder in the desktop's file manager.
        self.notices.invoke(notices[0].id, "default")
        h.wait_until(lambda: self.opened(), 30, what="the folder to be opened")
        # The desktop hands a handler a local folder as a path or as a file address.
        self.assertIn(self.opened(), ([self.folder], [pathlib.Path(self.folder).as_uri()]))
        self.assertTrue(self.program.running(), self.program.stderr)

    def test_a_popup_s_download_goes_through_the_same_saver(self):
        seen = len(self.notices.received())
        self.tell("click", ["popup", "/dl/popup-song"])
        self.click()
        (notice,) = self.notices.wait_for(seen + 1)[seen:]
        self.assertEqual((notice.summary, notice.body), (SAVED, "song (1).mp3"), notice)
        # Beside the user's file, never over it, and nothing else left behind.
        self.assertEqual(self.files(), {"song.mp3": USERS_OWN, "song (1).mp3": SONG_POPUP})
        self.assertTrue(self.program.running(), self.program.stderr)


    def test_only_what_the_user_asked_for_is_saved_one_file_per_click(self):
        # Each row: what the page does at once from script alone, what it does on the user's
        # click that follows, and how many files that click saves (of those it downloads); every
        # other download is refused. A refusal is judged once the site has had its request and the
        # download of the click after it has landed. Refusals are told at most once a minute per
        # site: the first by a notice naming its file, the others of the minute are held back
        # (download_rules_test has how they are counted into the next).
        rows = [
            ("a click on a link", [], [["link", "/dl/link.mp3"]], 1),
            ("a click that fetches a signed address first", [], [["fetched", "/sign/fetched"]], 1),
            ("a click made by script, no gesture", [["script", "/dl/hostile-download.desktop"]],
             [["link", "/dl/after-script.mp3"]], 1),
            ("a hidden inner frame loading an attachment", [["frame", "/dl/hostile-frame.desktop"]],
             [["link", "/dl/after-frame.mp3"]], 1),
            ("one click, then three downloads by script", [],
             [["link", "/dl/one.mp3"], ["frame", "/dl/two.mp3"], ["frame", "/dl/three.mp3"],
              ["script", "/dl/four.mp3"]], 1),
        ]
        expected = set(self.files())
        refused = []
        for what, scripted, clicked, count in rows:
            with self.subTest(what):
                seen = len(self.notices.received())
                before = self.asked_before(scripted + clicked)
                if scripted:
                    self.tell("now", *scripted)
                    self.wait_asked(before, scripted)
                self.tell("click", *clicked)
                self.click()
                self.wait_asked(before, clicked)
                first_refusal = not refused and len(scripted) + len(clicked) > count
                notices = self.notices.wait_for(seen + count + first_refusal)[seen:]
                saved = [n.body for n in notices if n.summary == SAVED]
                self.assertEqual(len(saved), count, notices)
                self.assertLessEqual(set(saved), {name(path) for _, path in clicked}, notices)
                refused += sorted(set(name(path) for _, path in scripted + clicked) - set(saved))
                blocked = [n for n in notices if n.summary == BLOCKED]
                self.assertEqual([n.body.split(" ")[0] for n in blocked],
                                 refused[:1] if first_refusal else [], notices)
                for n in blocked:
                    self.assertEqual(n.actions, {}, "nothing was saved to show")
                expected |= set(saved)
                self.assertEqual(set(self.files()), expected)
        # Another click lets another file through.
        (notice,) = self.download("/dl/after-many.mp3")
        self.assertEqual((notice.summary, notice.body), (SAVED, "after-many.mp3"))
        self.assertEqual(len(refused), 5, refused)
        self.assertEqual([n.body.split(" ")[0] for n in self.notices.received()
                          if n.summary == BLOCKED], ["hostile-download.desktop"],
                         "one notice of the minute's refusals")
        self.assertTrue(self.program.running(), self.program.stderr)

    def test_keys_typed_into_a_field_and_a_held_key_save_nothing(self):
        # The site's field downloads at every key it gets. The user clicks into it first, which
        # is a click on the site, and then types and holds a key down.
        d = self.desktop
        self.tell("now", ["keys", "/dl/typed.mp3"])
        h.wait_until(lambda: self.site.reports_of("done"), 30, what="the site's field")
        x, y, width, height = d.geometry(self.program.window)
        # Off the screen's centre, where the pointer starts: a move that goes nowhere would wait
        # for motion that never comes.
        d.click(x + width // 2 + 7, y + height // 2 + 5)
        d.xdotool("type", "--delay", "120", "hello")
        d.xdotool("keydown", "x")
        time.sleep(1.5)  # held: the keyboard repeats it
        d.xdotool("keyup", "x")
        h.wait_until(lambda: self.site.asked("/dl/typed.mp3") >= 10, 30,
                     what="a download for every key, the repeated ones too")
        first = self.notices.wait_for(1)[0]
        self.assertEqual((first.summary, first.body.split(" ")[0]), (BLOCKED, "typed.mp3"),
                         self.notices.received())
        # A click on the page still saves its file, and the keys saved none.
        (saved,) = self.download("/dl/after-keys.mp3")
        self.assertEqual((saved.summary, saved.body), (SAVED, "after-keys.mp3"))
        self.assertEqual(self.files(), {"song.mp3": USERS_OWN, "after-keys.mp3": b"after-keys.mp3"})
        self.assertEqual(len(self.notices.received()), 2, self.notices.received())
        self.assertTrue(self.program.running(), self.program.stderr)

    def test_a_polling_frame_saves_nothing_from_a_press_on_the_title_bar_and_is_told_once(self):
        # An invisible frame of another origin asks for a download four times a second, for good.
        # Presses on the program's own title bar (a drag area, the maximise button twice, the hide
        # button) let none through; the frame's next asks after each are decided before the next
        # press. A press on the site itself lets the next one through.
        d = self.desktop
        win = self.program.window
        self.tell("now", ["poll", "/dl/poll.mp3"])

        def asked():
            return self.site.asked("/dl/poll.mp3")

        def asked_again(since):
            h.wait_until(lambda: asked() >= since + 4, 30, what="the frame to ask again")

        h.wait_until(lambda: asked() >= 4, 30, what="the frame to ask")
        first = self.notices.wait_for(1)[0]
        self.assertEqual((first.summary, first.body.split(" ")[0]), (BLOCKED, "poll.mp3"))
        x, y, width, height = d.geometry(win)
        presses = [
            ("the left drag area", (x + 40, y + 20), None),
            ("maximise", (x + width - 64, y + 30), lambda: d.is_maximized(win)),
            ("restore", (h.SCREEN_W - 64, 30), lambda: not d.is_maximized(win)),
            ("hide", (x + width - 100, y + 30), lambda: d.state(win) == "iconic"),
        ]
        for what, at, done in presses:
            since = asked()
            d.click(*at)
            if done:
                h.wait_until(done, 30, what=what)
            asked_again(since)
        d.xdotool("windowactivate", win)
        self.program.wait_state("shown")
        asked_again(asked())
        self.assertEqual(set(self.files()), {"song.mp3"}, "a title-bar press let a download in")
        told = len(self.notices.received())
        d.click(x + width // 2, y + height // 2)
        h.wait_until(lambda: any(n.summary == SAVED for n in self.notices.received()), 30,
                     what="the frame's download after a press on the site")
        notices = self.notices.received()
        self.assertEqual(told, 1, f"{told} notices of one polling frame: {notices}")
        self.assertEqual([(n.summary, n.body.split(" ")[0]) for n in notices],
                         [(BLOCKED, "poll.mp3"), (SAVED, "poll.mp3")])
        self.assertEqual(self.files(), {"song.mp3": USERS_OWN, "poll.mp3": b"poll.mp3"})
        self.assertGreater(asked(), 20, "the frame kept asking, and was told of once")
        self.assertTrue(self.program.running(), self.program.stderr)

    def test_a_download_chosen_from_the_context_menu_long_after_the_right_click_is_saved(self):
        d = self.desktop
        self.tell("now", ["link", "/dl/menu.mp3"])
        h.wait_until(lambda: self.site.reports_of("done"), 30, what="the site's link")
        x, y, width, height = d.geometry(self.program.window)
        d.click(x + width // 2 + 7, y + height // 2 + 5, button=3)  # off the pointer's start
        h.wait_until(lambda: self.program.windows_of_type("_NET_WM_WINDOW_TYPE_POPUP_MENU",
                                                          only_visible=True), 30,
                     what="the context menu")
        time.sleep(7)  # the user reads the menu
        # Open, open in a new window, then the link's download.
        d.key("Down", "Down", "Down", "Return")
        (notice,) = self.notices.wait_for(1)
        self.assertEqual((notice.summary, notice.body), (SAVED, "menu.mp3"), notice)
        self.assertEqual(self.files(), {"song.mp3": USERS_OWN, "menu.mp3": b"menu.mp3"})
        self.assertTrue(self.program.running(), self.program.stderr)

    def test_files_that_would_run_are_saved_never_executable_with_a_warning(self):
        # By name on each kind of desktop, and by the type the server declared.
        cases = [("/dl/entry.desktop", "entry.desktop"), ("/dl/install.sh", "install.sh"),
                 ("/dl/setup.exe", "setup.exe"), ("/dl/setup", "setup")]
        notices = self.download(*[path for path, _ in cases])
        by_name = {n.body.split("\n")[0]: n for n in notices}
        self.assertEqual(sorted(by_name), sorted(file_name for _, file_name in cases), notices)
        for _, file_name in cases:
            with self.subTest(file_name):
                notice = by_name[file_name]
                self.assertEqual(notice.summary, SAVED, notice)
                self.assertIn(WARNING, notice.body)
                self.assertEqual(list(notice.actions), ["default"])
        # A plain song says nothing of the kind.
        (song,) = self.download("/dl/link.mp3")
        self.assertEqual(song.body, "link.mp3")
        # Nothing that lands here is executable, whatever it is.
        for file_name in os.listdir(self.folder):
            with self.subTest(mode=file_name):
                mode = os.stat(os.path.join(self.folder, file_name)).st_mode
                self.assertEqual(mode & (stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH), 0, oct(mode))
        # Clicking the warning opens the folder, not the file.
        self.notices.invoke(by_name["entry.desktop"].id, "default")
        h.wait_until(lambda: self.opened(), 30, what="the folder to be opened")
        self.assertIn(self.opened(), ([self.folder], [pathlib.Path(self.folder).as_uri()]))
        self.assertTrue(self.program.running(), self.program.stderr)


if __name__ == "__main__":
    unittest.main()
