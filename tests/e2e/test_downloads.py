"""Downloads from the framed site land in the user's download folder under a name of their own,
never over a file already there and never as half a file, and the user is told through a desktop
notification. Only a download the user's click led to is saved, one per click; a file that would
run when opened is saved like any other, never executable, with a warning."""

import json
import os
import pathlib
import stat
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
                  "install.sh", "setup.exe"]:
    DOWNLOADS["/dl/" + file_name] = h.Download(file_name, file_name.encode())
# No telling name: the server declares it a Windows program.
DOWNLOADS["/dl/setup"] = h.Download("setup", b"MZ", kind="application/x-msdownload")
# A site that signs its download addresses on demand: the page fetches this, then downloads.
PAGES = {"/sign/fetched": ("text/plain", b"/dl/fetched.mp3")}
SAVED, FAILED, BLOCKED = "下载完成", "下载失败", "已阻止自动下载"
WARNING = "可能危害您的计算机"


def name(path):
    """The name the file behind a download address, or a signing page, is offered under."""
    if path in PAGES:
        path = PAGES[path][1].decode()
    return DOWNLOADS[path].name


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
        # other download is refused. A refusal is judged once its notice has come and the
        # download of the click after it has landed.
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
        for what, scripted, clicked, count in rows:
            with self.subTest(what):
                seen = len(self.notices.received())
                if scripted:
                    self.tell("now", *scripted)
                    self.notices.wait_for(seen + len(scripted))
                self.tell("click", *clicked)
                self.click()
                notices = self.notices.wait_for(seen + len(scripted) + len(clicked))[seen:]
                saved = [n.body for n in notices if n.summary == SAVED]
                blocked = [n.body.split(" ")[0] for n in notices if n.summary == BLOCKED]
                self.assertEqual(len(saved), count, notices)
                self.assertLessEqual(set(saved), {name(path) for _, path in clicked}, notices)
                self.assertEqual(sorted(saved + blocked),
                                 sorted(name(path) for _, path in scripted + clicked), notices)
                for n in notices:
                    if n.summary == BLOCKED:
                        self.assertEqual(n.actions, {}, "nothing was saved to show")
                expected |= set(saved)
                self.assertEqual(set(self.files()), expected)
        # Another click lets another file through.
        (notice,) = self.download("/dl/after-many.mp3")
        self.assertEqual((notice.summary, notice.body), (SAVED, "after-many.mp3"))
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
