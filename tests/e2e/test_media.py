"""The desktop's media controls show the program and reach the site: one media player on the
session bus under the program's name and desktop entry, with the track the site set, whose
commands reach the site's own media-session handlers, also while the window is hidden in the
tray, and no player of the web engine's beside it while sound plays. Only the main window's
community frame can change what the player shows."""

import io
import math
import struct
import unittest
import wave

import harness as h

PLAYER = h.MPRIS_PREFIX + h.WM_CLASS


def tone(seconds=10, rate=8000):
    """A quiet sine tone as a WAV file; the frame loops it, so it plays throughout a test."""
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i * 2 * math.pi * 440 / rate)))
                               for i in range(rate * seconds)))
    return out.getvalue()


# The community frame: a music site with a media session. A real click starts the song (the
# engine lets only a user's gesture start sound); its handlers report what reaches them; it does
# what the test tells it through /next.
FRAME = """<script>
addEventListener('error', (e) => fetch('/report', {method: 'POST', body: JSON.stringify(
  {kind: 'error', message: String(e.message), session: typeof navigator.mediaSession})}));
</script>
<audio id="song" src="/song.wav" loop></audio>
<iframe id="nested" src="/nested" style="display:none"></iframe>
<iframe id="cross" src="http://localhost:%d/cross" style="display:none"></iframe>
<script>
// Each report is a request of its own, and two may arrive out of order: they are numbered.
let said = 0;
const say = (kind, extra) => fetch('/report', {method: 'POST',
  body: JSON.stringify(Object.assign({kind, said: ++said}, extra || {}))});
const song = document.getElementById('song');
const session = navigator.mediaSession;
const show = (title) => {
  session.metadata = new MediaMetadata({title, artist: '歌手', album: '专辑',
                                        artwork: [{src: '/cover.png', sizes: '256x256'}]});
};
show('第一首');
session.setPositionState({duration: 180, position: 0});
for (const action of ['play', 'pause', 'nexttrack', 'previoustrack', 'stop']) {
  session.setActionHandler(action, (details) => {
    if (action === 'pause') { song.pause(); session.playbackState = 'paused'; }
    if (action === 'play') { song.play(); session.playbackState = 'playing'; }
    say('action', {action, details: details.action, hidden: document.hidden});
  });
}
// What became of the song, for a test that waits in vain to say.
for (const event of ['pause', 'waiting', 'stalled', 'ended', 'error', 'emptied']) {
  song.addEventListener(event, () => say('song', {event, at: song.currentTime,
    ready: song.readyState, hidden: document.hidden}));
}
let popupArmed = false;
document.addEventListener('click', () => {
  if (popupArmed) {
    popupArmed = false;
    window.open('/popup', 'other', 'width=400,height=300');
    return;
  }
  song.play().then(() => { session.playbackState = 'playing'; say('playing'); },
                   (e) => say('play-failed', {error: String(e)}));
});
// Seconds played in all, counted on across the song's loops.
let last = 0, played = 0, second = 0;
song.addEventListener('timeupdate', () => {
  const now = song.currentTime;
  played += now >= last ? now - last : now;
  last = now;
  if (Math.floor(played) > second) {
    second = Math.floor(played);
    say('time', {second});
  }
});
(async () => {
  for (;;) {
    const word = await (await fetch('/next')).text();
    if (!word) continue;
    const space = word.indexOf(' ');
    const verb = space < 0 ? word : word.slice(0, space), arg = word.slice(space + 1);
    if (verb === 'title') show(arg);
    // Straight onto the way between the page's world and the shell's relay.
    if (verb === 'event') document.dispatchEvent(new CustomEvent('qorvi-media-state', {detail: arg}));
    if (verb === 'nested') document.getElementById('nested').contentWindow.postMessage(arg, '*');
    if (verb === 'cross') document.getElementById('cross').contentWindow.postMessage(arg, '*');
    if (verb === 'popup') popupArmed = true;
    if (verb === 'go') { location.href = arg; return; }
    say('done', {word, channel: typeof (window.webkit && window.webkit.messageHandlers.qorviMedia)});
  }
})();
</script>"""

# Pages that must not reach the player: each tries, as the title it is given, the session the
# engine gives it and any way to the shell it can find, then reports that it did.
FORGER = """<!doctype html><meta charset="utf-8"><script>
const forge = (title) => {
  const tried = [];
  if (navigator.mediaSession && window.MediaMetadata) {
    navigator.mediaSession.metadata = new MediaMetadata({title});
    navigator.mediaSession.playbackState = 'playing';
    navigator.mediaSession.setActionHandler('nexttrack', () => {});
    tried.push('session');
  }
  const state = JSON.stringify({metadata: {title, artist: '', album: '', artwork: ''},
                                playbackState: 'playing', actions: ['play'], duration: null});
  document.dispatchEvent(new CustomEvent('qorvi-media-state', {detail: state}));
  const channel = window.webkit && window.webkit.messageHandlers.qorviMedia;
  if (channel) {
    channel.postMessage(JSON.stringify({kind: 'state', state: JSON.parse(state)}));
    tried.push('channel');
  }
  return fetch('/report', {method: 'POST',
                           body: JSON.stringify({kind: 'forged', title, where: '%s', tried})});
};
%s
</script>"""
LISTENING = """addEventListener('message', (e) => forge(e.data));
fetch('/report', {method: 'POST', body: JSON.stringify({kind: 'listening', where: '%s'})});"""
NESTED = FORGER % ("nested", LISTENING % "nested")
CROSS = FORGER % ("cross", LISTENING % "cross")
POPUP = FORGER % ("popup", "forge('forged in a popup');")
# A page of the site without music, which goes where the test tells it next.
PLAIN = """<!doctype html><p>no music here<script>
(async () => {
  for (;;) {
    const where = await (await fetch('/next')).text();
    if (where) { location.href = where; return; }
  }
})();
</script>"""


class MediaControlsTest(unittest.TestCase):
    def setUp(self):
        self.desktop = h.Desktop(poll=h.pump).start()
        self.addCleanup(self.desktop.close)
        d = self.desktop
        self.sink = d.start_audio_sink()
        self.watcher = d.start_item_watcher()
        self.controls = h.MediaControls(d.bus())
        self.addCleanup(self.controls.close)
        pages = {"/song.wav": ("audio/wav", tone()),
                 "/nested": ("text/html; charset=utf-8", NESTED.encode()),
                 "/cross": ("text/html; charset=utf-8", CROSS.encode()),
                 "/popup": ("text/html; charset=utf-8", POPUP.encode()),
                 "/plain": ("text/html; charset=utf-8", PLAIN.encode())}
        self.site = h.CommunitySite(extra=FRAME % h.SITE_PORT, pages=pages).__enter__()
        self.addCleanup(self.site.__exit__, None, None, None)
        self.program = d.start_program()
        self.window = self.program.wait_for_window()
        h.wait_until(lambda: self.site.report("load"), 60, what="the site in the frame")

    def wait(self, predicate, what, timeout=30):
        try:
            return h.wait_until(predicate, timeout, what=what, poll=h.pump)
        except AssertionError as e:
            raise AssertionError(f"{e}; the site's errors: {self.site.reports_of('error')}; "
                                 f"the song's last events: {self.site.reports_of('song')[-8:]}; "
                                 f"the program's stderr: {self.program.stderr}") from None

    def player(self):
        return self.controls.properties(PLAYER)

    def tell(self, word):
        """Has the frame do one thing and waits until it has."""
        self.site.tell_frame(word)
        self.wait(lambda: any(r["word"] == word for r in self.site.reports_of("done")),
                  f"the frame to do {word!r}")

    def start_song(self):
        x, y, w, hgt = self.desktop.geometry(self.window)
        self.desktop.click(x + w // 2, y + hgt // 2)
        self.wait(lambda: self.site.report("playing") or self.site.report("play-failed"),
                  "the song to start")
        self.assertIsNone(self.site.report("play-failed"), self.site.report("play-failed"))
        self.wait(self.sink.streams, "sound in the sink")

    def seconds_played(self):
        return max([r["second"] for r in self.site.reports_of("time")], default=0)

    def wait_title(self, title):
        return self.wait(lambda: self.player()["Metadata"].get("xesam:title") == title,
                         f"the player to show {title!r}")

    def action_reports(self):
        return sorted(self.site.reports_of("action"), key=lambda r: r["said"])

    def actions(self):
        return [r["action"] for r in self.action_reports()]

    def test_one_player_named_for_the_program_reaches_the_site_also_hidden_in_the_tray(self):
        self.start_song()
        self.wait(lambda: PLAYER in self.controls.players(), "the program's player")
        # Sound plays, and the desktop sees one player: the program's, not the engine's.
        self.wait(lambda: self.seconds_played() >= 2, "two seconds of the song")
        self.assertTrue(self.sink.streams())
        self.assertEqual(self.controls.players(), [PLAYER])

        root = self.controls.properties(PLAYER, "org.mpris.MediaPlayer2")
        self.assertEqual(root["Identity"], h.TITLE)
        self.assertEqual(root["DesktopEntry"], h.WM_CLASS)
        self.assertIs(root["CanRaise"], True)
        self.wait(lambda: self.player()["PlaybackStatus"] == "Playing", "Playing")
        player = self.player()
        meta = player["Metadata"]
        self.assertEqual((meta["xesam:title"], meta["xesam:artist"], meta["xesam:album"]),
                         ("第一首", ["歌手"], "专辑"))
        self.assertEqual(meta["mpris:artUrl"], h.SITE_ORIGIN + "/cover.png")
        self.assertEqual(meta["mpris:length"], 180_000_000)
        self.assertTrue(meta["mpris:trackid"].startswith("/"), meta)
        for can in ("CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanControl"):
            self.assertIs(player[can], True, can)
        self.assertIs(player["CanSeek"], False)

        # The desktop's buttons and keys reach the site's own handlers, each with its action.
        self.controls.send(PLAYER, "Pause")
        self.wait(lambda: self.actions() == ["pause"], "the site's pause handler")
        self.wait(lambda: self.player()["PlaybackStatus"] == "Paused", "Paused")
        self.controls.send(PLAYER, "PlayPause")  # paused, so it plays
        self.controls.send(PLAYER, "Next")
        self.controls.send(PLAYER, "Previous")
        self.wait(lambda: len(self.actions()) == 4, "three more actions")
        self.assertEqual(self.actions(), ["pause", "play", "nexttrack", "previoustrack"])
        self.assertEqual([r["details"] for r in self.action_reports()], self.actions())

        # Hidden in the tray: the song goes on, and the keys still reach the site.
        self.wait(lambda: self.player()["PlaybackStatus"] == "Playing", "Playing again")
        menu = h.ItemHost(self.desktop.bus(), self.watcher.wait_registration(1)[1])
        menu.invoke("Activate")  # nothing changes for a shown window; the item is live
        layout = menu.menu_layout(menu.properties()["Menu"])
        hide_id = next(child[0] for child in layout[2] if child[1].get("label") == "显示/隐藏")
        menu.click_menu(menu.properties()["Menu"], hide_id)
        self.program.wait_state("withdrawn")
        played = self.seconds_played()
        self.wait(lambda: self.seconds_played() >= played + 2, "the song going on while hidden")
        self.controls.send(PLAYER, "Next")
        self.wait(lambda: len(self.actions()) == 5, "next while hidden")
        last = self.action_reports()[-1]
        self.assertEqual((last["action"], last["hidden"]), ("nexttrack", True))
        self.assertEqual(self.controls.players(), [PLAYER])
        # Raising the player brings the window back from the tray.
        h.call(self.desktop.bus(), PLAYER, h.MPRIS_PATH, "org.mpris.MediaPlayer2", "Raise")
        self.program.wait_state("shown")

        # Stop reaches the site too; a track change shows a new track.
        self.controls.send(PLAYER, "Stop")
        self.wait(lambda: self.actions()[-1:] == ["stop"], "the site's stop handler")
        before = self.player()["Metadata"]["mpris:trackid"]
        self.tell("title 第二首")
        self.wait_title("第二首")
        self.assertNotEqual(self.player()["Metadata"]["mpris:trackid"], before)

    def test_only_the_community_frame_changes_the_player(self):
        self.tell("title allowed-0")
        self.wait_title("allowed-0")
        # The site's own frames are ready to be told what to forge.
        self.wait(lambda: {r["where"] for r in self.site.reports_of("listening")} ==
                  {"nested", "cross"}, "the site's inner frames")
        forged = [
            # The community origin nested in its own frame, a cross-origin frame inside the
            # site, and a popup on the community origin: each tries every way it has.
            ("nested forged-nested", "forged-nested"),
            ("cross forged-cross", "forged-cross"),
            # The page's own world, straight onto the relay's way with what the channel refuses.
            ("event not json", None),
            ('event {"metadata":{"title":5},"playbackState":"none","actions":[],"duration":null}',
             None),
            ('event {"metadata":{"title":"forged-field","extra":1},"playbackState":"none",'
             '"actions":[],"duration":null}', "forged-field"),
            ('event {"metadata":{"title":"forged-long' + "x" * 1100 + '"},"playbackState":"none",'
             '"actions":[],"duration":null}', "forged-long"),
            ('event {"metadata":{"title":"forged-action"},"playbackState":"none",'
             '"actions":["seekto"],"duration":null}', "forged-action"),
            ('event {"metadata":{"title":"forged-art","artwork":"file:///etc/passwd"},'
             '"playbackState":"none","actions":[],"duration":null}', "forged-art"),
        ]
        for number, (word, title) in enumerate(forged, start=1):
            with self.subTest(word=word[:60]):
                seen = len(self.controls.titles)
                self.tell(word)
                if word.startswith(("nested", "cross")):
                    where = word.split()[0]
                    report = self.wait(lambda: next((r for r in self.site.reports_of("forged")
                                                     if r["where"] == where), None),
                                       f"the {where} frame's attempt")
                    # A frame of the community origin gets the site's session, but nothing
                    # that reaches the shell; a foreign one not even that.
                    self.assertEqual(report["tried"], ["session"] if where == "nested" else [])
                # Then an allowed change through the community frame, seen on the bus ...
                self.tell(f"title allowed-{number}")
                self.wait_title(f"allowed-{number}")
                # ... after which the forged one has never been shown.
                shown = [t for t in self.controls.titles[seen:] if t.startswith("forged")]
                self.assertEqual(shown, [], f"forged {title!r} reached the player")

        # A popup on the community origin: opened by a real click, as the site would.
        self.tell("popup")
        x, y, w, hgt = self.desktop.geometry(self.window)
        self.desktop.click(x + w // 2, y + hgt // 2)
        report = self.wait(lambda: next((r for r in self.site.reports_of("forged")
                                         if r["where"] == "popup"), None), "the popup's attempt")
        self.assertEqual(report["tried"], ["session"])
        self.tell("title allowed-popup")
        self.wait_title("allowed-popup")
        shown = [t for t in self.controls.titles if t.startswith("forged")]
        self.assertEqual(shown, [], "the popup reached the player")
        # Nor can the community frame's own world post to the channel: only the relay can.
        self.assertEqual({r["channel"] for r in self.site.reports_of("done")}, {"undefined"})
        self.assertEqual(self.controls.players(), [PLAYER])

        # The session ends with the site's document, and the player leaves the bus; the next
        # session brings it back, under the same name and with the new document's track.
        self.site.tell_frame("go /plain")
        self.wait(lambda: self.controls.players() == [], "the player to leave")
        self.site.tell_frame("/")
        self.wait(lambda: self.controls.players() == [PLAYER], "the player to come back")
        self.wait_title("第一首")
        self.assertEqual(self.controls.properties(PLAYER, "org.mpris.MediaPlayer2")["Identity"],
                         h.TITLE)


if __name__ == "__main__":
    unittest.main()
