import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { beforeEach, describe, expect, it } from 'vitest'

// The Windows shell's script for the community frame (shell/media/media_frame_script.js), run
// here against a stand-in of the runtime's own navigator.mediaSession, which behaves as the web
// defines it, and of the frame's window.chrome.webview: what the site sets reaches the shell as
// state messages, and the shell's command messages call the site's own handlers.

const COMMUNITY = 'https://music.test'
const APP = 'https://qorvi.localhost'
const source = readFileSync(join(import.meta.dirname, '../../shell/media/media_frame_script.js'), 'utf8')

type Handler = ((details: { action: string }) => void) | null
const ACTIONS = ['play', 'pause', 'previoustrack', 'nexttrack', 'stop', 'seekto', 'seekbackward',
  'seekforward', 'skipad', 'hangup']

// What a fresh document has: the runtime's session classes, its one session, and the frame's
// channel to the shell with every message posted to it.
function documentWith(origin = COMMUNITY, ancestors = [APP]) {
  class MediaMetadata {
    title: string
    artist: string
    album: string
    artwork: { src: string }[]
    constructor(init: Partial<MediaMetadata> = {}) {
      this.title = init.title ?? ''
      this.artist = init.artist ?? ''
      this.album = init.album ?? ''
      this.artwork = init.artwork ?? []
    }
  }
  // The native session keeps what it is given in its own slots, as the runtime does.
  const native = { metadata: null as MediaMetadata | null, playbackState: 'none', handlers: new Map<string, Handler>() }
  class MediaSession {
    get metadata() { return native.metadata }
    set metadata(value: MediaMetadata | null) { native.metadata = value }
    get playbackState() { return native.playbackState }
    set playbackState(value: string) {
      if (['none', 'paused', 'playing'].includes(value)) native.playbackState = value
    }
    setActionHandler(action: string, handler: Handler) {
      if (!ACTIONS.includes(action)) throw new TypeError('unknown action ' + action)
      native.handlers.set(action, handler)
    }
    setPositionState(_state?: { duration?: number }) {}
  }
  const session = new MediaSession()
  const posted: unknown[] = []
  const webview = new EventTarget() as EventTarget & { postMessage: (message: unknown) => void }
  webview.postMessage = (message) => posted.push(JSON.parse(JSON.stringify(message)))
  const win = Object.assign(new EventTarget(), {
    MediaSession, MediaMetadata, chrome: { webview }, parent: 'the page', top: 'the page',
  })
  const loc = { origin, ancestorOrigins: ancestors }
  const nav = { mediaSession: session }
  const script = source
    .replaceAll('__QORVI_COMMUNITY_ORIGIN__', JSON.stringify(COMMUNITY))
    .replaceAll('__QORVI_APP_ORIGIN__', JSON.stringify(APP))
  expect(script).not.toMatch(/__QORVI_\w+__/)
  new Function('window', 'location', 'navigator', script)(win, loc, nav)
  return { session, MediaMetadata, native, posted, webview, win }
}

const settled = () => new Promise((done) => setTimeout(done, 0))
const command = (webview: EventTarget, data: unknown) =>
  webview.dispatchEvent(new MessageEvent('message', { data }))

describe('the community frame on Windows', () => {
  let page: ReturnType<typeof documentWith>
  beforeEach(() => {
    page = documentWith()
  })

  it('tells the shell what the site sets, as the state messages of the media channel', async () => {
    const { session, MediaMetadata, posted, native } = page
    session.metadata = new MediaMetadata({
      title: '夜曲', artist: '歌手', album: '专辑',
      artwork: [{ src: 'data:image/png;base64,AAAA' }, { src: 'https://music.test/c.png' }],
    })
    session.playbackState = 'playing'
    session.setActionHandler('nexttrack', () => {})
    session.setActionHandler('seekto', () => {})
    session.setPositionState({ duration: 215.5 })
    await settled()
    // The runtime's own session still has all of it, for the system's media overlay.
    expect(native.metadata?.title).toBe('夜曲')
    expect(native.handlers.has('seekto')).toBe(true)
    // Changes made together come as one message.
    expect(posted).toEqual([{
      kind: 'state',
      state: {
        metadata: { title: '夜曲', artist: '歌手', album: '专辑', artwork: 'https://music.test/c.png' },
        playbackState: 'playing',
        actions: ['nexttrack'],
        duration: 215.5,
      },
    }])
  })

  it("runs the site's own handler for a command of the shell's, and nothing else", async () => {
    const { session, webview } = page
    const called: string[] = []
    session.setActionHandler('nexttrack', (details) => called.push('next ' + details.action))
    session.setActionHandler('play', (details) => called.push('play ' + details.action))
    session.setActionHandler('play', null)
    await settled()
    command(webview, { kind: 'command', action: 'nexttrack' })
    command(webview, { kind: 'command', action: 'play' })  // its handler is gone
    command(webview, { kind: 'command', action: 'seekto' })  // not the shell's to call
    command(webview, { kind: 'other', action: 'nexttrack' })
    command(webview, 'nexttrack')
    expect(called).toEqual(['next nexttrack'])
  })

  it('keeps the web\'s errors for unknown actions', () => {
    expect(() => page.session.setActionHandler('fly', () => {})).toThrow(TypeError)
  })

  it('ends the session for the shell when the document goes, once it was used', async () => {
    page.session.playbackState = 'paused'
    await settled()
    page.posted.length = 0
    page.win.dispatchEvent(new Event('pagehide'))
    expect(page.posted).toEqual([{ kind: 'state', state: {} }])
    // A document that never touched its session has nothing to end.
    const unused = documentWith()
    unused.win.dispatchEvent(new Event('pagehide'))
    expect(unused.posted).toEqual([])
  })

  it('does nothing in any other document', async () => {
    for (const [origin, ancestors] of [
      ['https://other.test', [APP]],          // a frame of another site
      [COMMUNITY, []],                         // the community site as a top-level page
      [COMMUNITY, [COMMUNITY, APP]],           // the community site nested in itself
      [COMMUNITY, ['https://evil.test']],      // framed by someone else
    ] as const) {
      const other = documentWith(origin, [...ancestors])
      other.session.playbackState = 'playing'
      other.session.setActionHandler('play', () => {})
      await settled()
      expect(other.posted, origin + ' ' + ancestors.join(',')).toEqual([])
    }
  })
})
