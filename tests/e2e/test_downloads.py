"""Downloads from the framed site land in the user's download folder under a name of their own,
never over a file already there and never as half a file, and the user is told through a desktop
notification."""

import os
import pathlib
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
# More of the frame page: a click opens a window on a download, as a site's "download" button
# that opens a new tab does.
POPUP_ON_CLICK = """<script>
document.addEventListener('click', () => window.open('/dl/popup-song', 'dl', 'width=400,height=300'));
</script>"""
SAVED, FAILED = "下载完成", "下载失败"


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
        self.site = h.CommunitySite(extra=h.FRAME_DOWNLOADS + POPUP_ON_CLICK,
                                    downloads=DOWNLOADS).__enter__()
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

    def download(self, *paths):
        """Has the frame download the paths (all at once) and returns the notices they led to."""
        seen = len(self.notices.received())
        for path in paths:
            self.site.tell_frame(path)
        return self.notices.wait_for(seen + len(paths))[seen:]

    def test_saves_beside_never_over_never_half_and_tells_the_user(self):
        # Two of the same name at once: each gets a free name of its own, the user's file stays.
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
        x, y, width, height = self.desktop.geometry(self.program.window)
        seen = len(self.notices.received())
        self.desktop.click(x + width // 2, y + height // 2)
        (notice,) = self.notices.wait_for(seen + 1)[seen:]
        self.assertEqual((notice.summary, notice.body), (SAVED, "song (1).mp3"), notice)
        # Beside the user's file, never over it, and nothing else left behind.
        self.assertEqual(self.files(), {"song.mp3": USERS_OWN, "song (1).mp3": SONG_POPUP})
        self.assertTrue(self.program.running(), self.program.stderr)


if __name__ == "__main__":
    unittest.main()
