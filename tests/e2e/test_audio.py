"""Music in every format a music site serves, played by the real program from the loopback site:
each row of the table plays muted (so no gesture is needed) in the community frame, from an audio
element or through Media Source Extensions as streaming players feed it, and its time advances.
The samples are encoded here and now by Debian's ffmpeg; none is kept in the tree.

The GStreamer variables of this test's environment reach the program, so a caller can make it
play with only some plugins visible (the packaging test shows the package's Depends suffice)."""

import json
import os
import subprocess
import tempfile
import unittest

import harness as h

SECONDS = 2
# (row, file, how it is encoded, type, way): "element" sets the file as the audio element's
# source; "mse" appends its bytes to a source buffer of that type.
ROWS = [
    ("MP3", "song.mp3", ["-c:a", "libmp3lame", "-b:a", "64k"], "audio/mpeg", "element"),
    ("AAC (m4a)", "song.m4a", ["-c:a", "aac", "-b:a", "64k"], "audio/mp4", "element"),
    ("FLAC", "song.flac", ["-c:a", "flac"], "audio/flac", "element"),
    ("Opus (Ogg)", "song.opus", ["-c:a", "libopus", "-b:a", "48k"], "audio/ogg", "element"),
    ("Opus (WebM)", "song.webm", ["-c:a", "libopus", "-b:a", "48k"], "audio/webm", "element"),
    ("Vorbis (Ogg)", "song.ogg", ["-c:a", "libvorbis"], "audio/ogg", "element"),
    # Fragmented as a streaming service sends it: an empty movie box, then fragments.
    ("AAC (fragmented MP4) through MSE", "stream.mp4",
     ["-c:a", "aac", "-b:a", "64k", "-movflags", "frag_keyframe+empty_moov+default_base_moof"],
     'audio/mp4; codecs="mp4a.40.2"', "mse"),
    ("Opus (WebM) through MSE", "song.webm", None, 'audio/webm; codecs="opus"', "mse"),
]
# Seconds of a row's time that count as playing: well past the first decoded buffers.
PLAYED = 1.0

# The community frame plays every row at once, each in an element of its own, and reports how
# each ends: "played", "error" (with the engine's message), "unsupported" (the source buffer's
# type refused) or "stuck" (the element's state when the page gave up on it).
FRAME = """<script>
const rows = %s;
const say = (row, extra) => fetch('/report', {method: 'POST',
  body: JSON.stringify(Object.assign({kind: 'audio', row: row.name}, extra))});
for (const row of rows) {
  const audio = new Audio();
  audio.muted = true;
  let done = false, refused = null;
  const finish = (outcome, extra) => {
    if (done) return;
    done = true;
    say(row, Object.assign({outcome, at: audio.currentTime, refused,
                            canPlay: audio.canPlayType(row.type)}, extra || {}));
    audio.pause();
  };
  audio.addEventListener('error', () => {
    const error = audio.error;
    finish('error', error && {code: error.code, message: error.message});
  });
  audio.addEventListener('timeupdate', () => { if (audio.currentTime >= %s) finish('played'); });
  setTimeout(() => finish('stuck', {ready: audio.readyState, network: audio.networkState}), 30000);
  if (row.way === 'mse') {
    if (!window.MediaSource) { finish('unsupported', {why: 'no MediaSource'}); continue; }
    if (!MediaSource.isTypeSupported(row.type)) {
      finish('unsupported', {why: row.type});
      continue;
    }
    const source = new MediaSource();
    source.addEventListener('sourceopen', async () => {
      try {
        const buffer = source.addSourceBuffer(row.type);
        const bytes = await (await fetch(row.path)).arrayBuffer();
        buffer.addEventListener('updateend', () => source.endOfStream(), {once: true});
        buffer.appendBuffer(bytes);
      } catch (e) {
        finish('error', {message: String(e)});
      }
    }, {once: true});
    audio.src = URL.createObjectURL(source);
  } else {
    audio.src = row.path;
  }
  // A refusal for want of a gesture ends the row; any other comes with the element's error.
  audio.play().catch((e) => {
    refused = String(e);
    if (e.name === 'NotAllowedError') finish('refused');
  });
}
</script>"""


def make_samples(folder):
    """Each row's file, a quiet two-second tone, as the table encodes it."""
    made = {}
    for _, name, encoding, kind, _ in ROWS:
        if encoding is None:
            continue
        path = os.path.join(folder, name)
        subprocess.run(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f",
                        "lavfi", "-i", f"sine=frequency=440:duration={SECONDS}:sample_rate=48000",
                        "-af", "volume=0.1", *encoding, path], check=True, timeout=60)
        with open(path, "rb") as f:
            made[name] = (kind.split(";")[0], f.read())
    return made


def gstreamer_environment():
    """The GStreamer variables this test was given, for the program."""
    return {k: v for k, v in os.environ.items() if k.startswith("GST_")}


class AudioFormats(unittest.TestCase):
    def test_every_format_plays_muted_from_an_element_and_through_media_source(self):
        with tempfile.TemporaryDirectory() as folder:
            samples = make_samples(folder)
        rows = [{"name": row, "path": "/" + name, "type": kind, "way": way}
                for row, name, _, kind, way in ROWS]
        desktop = h.Desktop().start()
        self.addCleanup(desktop.close)
        desktop.start_audio_sink()
        with h.CommunitySite(extra=FRAME % (json.dumps(rows), PLAYED),
                             pages={"/" + n: s for n, s in samples.items()}) as site:
            program = desktop.start_program(env=gstreamer_environment())
            program.wait_for_window()

            def outcomes():
                return {r["row"]: r for r in site.reports_of("audio")}
            try:
                h.wait_until(lambda: len(outcomes()) == len(ROWS), 60,
                             what="an outcome for every row")
            except AssertionError as e:
                raise AssertionError(f"{e}; outcomes so far: {outcomes()}; the program's stderr: "
                                     f"{program.stderr}") from None
            got = outcomes()
        for row, *_ in ROWS:
            print(f"{row}: {got[row]['outcome']}"
                  + ("" if got[row]["outcome"] == "played" else f" {got[row]}"))
        for row, *_ in ROWS:
            with self.subTest(row):
                self.assertEqual(got[row]["outcome"], "played", got[row])
                self.assertGreaterEqual(got[row]["at"], PLAYED)


if __name__ == "__main__":
    unittest.main()
