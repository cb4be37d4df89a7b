// Windows: placed in every document before its scripts run, it acts only in the main window's
// community frame, a document of the community origin whose one ancestor is the program's page.
// The runtime keeps its own navigator.mediaSession there (it feeds the system's media overlay), so
// this script only watches what the site sets on it and tells the shell, as the state messages the
// Linux relay sends, through the frame's own web messages (the runtime raises them on the frame's
// object alone, never on the page's bridge). A command message from the shell calls the site's
// own handler for that action.
(() => {
  'use strict';
  const ancestors = location.ancestorOrigins;
  if (location.origin !== __QORVI_COMMUNITY_ORIGIN__ || !ancestors || ancestors.length !== 1 ||
      ancestors[0] !== __QORVI_APP_ORIGIN__ || window.parent !== window.top) {
    return;
  }
  const webview = window.chrome && window.chrome.webview;
  const Session = window.MediaSession;
  const Metadata = window.MediaMetadata;
  const session = navigator.mediaSession;
  if (!webview || typeof webview.postMessage !== 'function' || !Session || !Metadata ||
      !(session instanceof Session)) {
    return;
  }
  // What the taskbar's buttons can trigger; the web knows more, which are left alone.
  const RELAYED = ['play', 'pause', 'previoustrack', 'nexttrack', 'stop'];
  const STATES = ['none', 'paused', 'playing'];

  // Taken now, so a page that replaces them later changes only its own view.
  const apply = Reflect.apply;
  const stringify = JSON.stringify;
  const describe = Object.getOwnPropertyDescriptor;
  const define = Object.defineProperty;
  const post = webview.postMessage;
  const listen = EventTarget.prototype.addEventListener;
  const getMetadata = describe(Session.prototype, 'metadata').get;
  const getPlayback = describe(Session.prototype, 'playbackState').get;

  const handlers = new Map();
  let duration = null;
  let used = false;
  let elementsPlaying = 0;

  const text = (value) => (typeof value === 'string' ? value : '');
  const snapshot = () => {
    const metadata = apply(getMetadata, session, []);
    let artwork = '';
    if (metadata) {
      const image = Array.from(metadata.artwork || []).find(
        (each) => each && /^https?:/.test(String(each.src)));
      artwork = image ? String(image.src) : '';
    }
    let state = apply(getPlayback, session, []);
    if (!STATES.includes(state)) {
      state = 'none';
    }
    if (state === 'none' && elementsPlaying > 0) {
      state = 'playing';
    }
    return {
      metadata: metadata ? { title: text(metadata.title), artist: text(metadata.artist),
                             album: text(metadata.album), artwork } : null,
      playbackState: state,
      actions: RELAYED.filter((name) => handlers.has(name)),
      duration,
    };
  };
  let scheduled = false;
  const changed = () => {
    used = true;
    if (scheduled) {
      return;
    }
    scheduled = true;
    queueMicrotask(() => {
      scheduled = false;
      apply(post, webview, [{ kind: 'state', state: snapshot() }]);
    });
  };

  // Each setter the site uses does what it did, and then the shell hears of it.
  const follow = (target, name) => {
    const own = describe(target, name);
    if (!own || typeof own.set !== 'function') {
      return;
    }
    define(target, name, { ...own, set(value) { apply(own.set, this, [value]); changed(); } });
  };
  follow(Session.prototype, 'metadata');
  follow(Session.prototype, 'playbackState');
  for (const name of ['title', 'artist', 'album', 'artwork']) {
    follow(Metadata.prototype, name);
  }
  const setActionHandler = Session.prototype.setActionHandler;
  define(Session.prototype, 'setActionHandler', {
    value: function setActionHandler_(action, handler) {
      const result = apply(setActionHandler, this, [action, handler]);  // it throws as it would
      const name = String(action);
      if (RELAYED.includes(name)) {
        if (typeof handler === 'function') {
          handlers.set(name, handler);
        } else {
          handlers.delete(name);
        }
      }
      changed();
      return result;
    },
    writable: true, enumerable: true, configurable: true,
  });
  const setPositionState = Session.prototype.setPositionState;
  if (typeof setPositionState === 'function') {
    define(Session.prototype, 'setPositionState', {
      value: function setPositionState_(state) {
        const result = apply(setPositionState, this, [state]);
        const given = state && state.duration;
        duration = typeof given === 'number' && Number.isFinite(given) && given >= 0 ? given : null;
        changed();
        return result;
      },
      writable: true, enumerable: true, configurable: true,
    });
  }

  // A command of the shell's: the site's own handler, as the system's overlay would call it.
  apply(listen, webview, ['message', (event) => {
    const data = event.data;
    if (!data || typeof data !== 'object' || data.kind !== 'command' ||
        !RELAYED.includes(data.action)) {
      return;
    }
    const handler = handlers.get(data.action);
    if (handler) {
      try {
        apply(handler, session, [{ action: data.action }]);
      } catch (e) {
        setTimeout(() => { throw e; });  // reported as the site's own error, not swallowed
      }
    }
  }]);
  // What the page's own media elements do, for a site that never sets playbackState.
  const playing = new Set();
  const track = (event) => {
    if (event.type === 'playing') {
      playing.add(event.target);
    } else {
      playing.delete(event.target);
    }
    if (playing.size !== elementsPlaying) {
      elementsPlaying = playing.size;
      if (used) {
        changed();
      }
    }
  };
  for (const type of ['playing', 'pause', 'ended', 'emptied']) {
    apply(listen, document, [type, track, true]);
  }
  // Leaving the document ends its session for the shell.
  apply(listen, window, ['pagehide', () => {
    if (used) {
      apply(post, webview, [{ kind: 'state', state: {} }]);
    }
  }]);
})();
