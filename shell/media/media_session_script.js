// Placed in the community frame's own world before its scripts run, in place of the engine's
// media session (turned off, since the engine's desktop player cannot carry the program's name).
// It gives the site navigator.mediaSession and MediaMetadata as the web defines them, tells the
// shell's relay in its own world each change as a string, and calls the site's own handlers when
// the relay hands it an action of the desktop's controls. Nothing here can reach the shell: only
// the relay can, and it checks where it runs.
(() => {
  'use strict';
  // The engine's allow list cannot tell ports apart.
  if (location.origin !== __QORVI_COMMUNITY_ORIGIN__) {
    return;
  }
  if (window.MediaSession && window.navigator.mediaSession instanceof window.MediaSession) {
    return; // the engine's own session is on after all: leave it be
  }
  const STATE = '__QORVI_STATE_EVENT__';
  const ASK = '__QORVI_ASK_EVENT__';
  const COMMAND = '__QORVI_COMMAND_EVENT__';
  // What the shell's player can trigger; the web knows more, which are kept but never called.
  const RELAYED = ['play', 'pause', 'previoustrack', 'nexttrack', 'stop'];
  const ACTIONS = RELAYED.concat(['seekbackward', 'seekforward', 'seekto', 'skipad',
    'togglemicrophone', 'togglecamera', 'togglescreenshare', 'hangup', 'previousslide',
    'nextslide', 'enterpictureinpicture', 'voiceactivity']);
  const STATES = ['none', 'paused', 'playing'];

  // Taken now, so a page that replaces them later changes only its own view.
  const dispatch = EventTarget.prototype.dispatchEvent;
  const listen = EventTarget.prototype.addEventListener;
  const CustomEventOf = window.CustomEvent;
  const stringify = JSON.stringify;
  const defineProperty = Object.defineProperty;
  const doc = document;
  const baseURI = () => doc.baseURI;
  const URLOf = window.URL;
  const apply = Reflect.apply;

  let scheduled = false;
  const changed = () => {
    if (scheduled) {
      return;
    }
    scheduled = true;
    used = true;
    queueMicrotask(() => {
      scheduled = false;
      send();
    });
  };

  const text = (value) => (value === undefined ? '' : String(value));
  const artworkOf = (list) => {
    if (list === undefined) {
      return [];
    }
    if (list === null || typeof list !== 'object' || typeof list[Symbol.iterator] !== 'function') {
      throw new TypeError('artwork must be a sequence of MediaImage');
    }
    const out = [];
    for (const image of list) {
      if (image === null || typeof image !== 'object' || !('src' in image)) {
        throw new TypeError('a MediaImage needs a src');
      }
      let src;
      try {
        src = new URLOf(String(image.src), baseURI()).href;
      } catch (e) {
        throw new TypeError('invalid artwork src ' + String(image.src));
      }
      out.push(Object.freeze({
        src,
        sizes: image.sizes === undefined ? '' : String(image.sizes),
        type: image.type === undefined ? '' : String(image.type),
      }));
    }
    return out;
  };

  const fields = new WeakMap();
  class MediaMetadata {
    constructor(init) {
      if (init !== undefined && init !== null && typeof init !== 'object') {
        throw new TypeError('MediaMetadata init must be an object');
      }
      const i = init || {};
      fields.set(this, {
        title: text(i.title), artist: text(i.artist), album: text(i.album),
        artwork: Object.freeze(artworkOf(i.artwork)),
      });
    }
  }
  for (const name of ['title', 'artist', 'album']) {
    defineProperty(MediaMetadata.prototype, name, {
      get() { return fields.get(this)[name]; },
      set(value) { fields.get(this)[name] = text(value); changed(); },
      enumerable: true, configurable: true,
    });
  }
  defineProperty(MediaMetadata.prototype, 'artwork', {
    get() { return fields.get(this).artwork; },
    set(value) { fields.get(this).artwork = Object.freeze(artworkOf(value)); changed(); },
    enumerable: true, configurable: true,
  });

  let metadata = null;
  let playbackState = 'none';
  let duration = null;
  const handlers = new Map();
  // What the page's own media elements do, for a site that never sets playbackState.
  let elementsPlaying = 0;

  class MediaSession {
    constructor() {
      throw new TypeError('Illegal constructor');
    }
  }
  const session = Object.create(MediaSession.prototype);
  defineProperty(MediaSession.prototype, 'metadata', {
    get() { return metadata; },
    set(value) {
      if (value !== null && value !== undefined && !fields.has(value)) {
        throw new TypeError('metadata must be a MediaMetadata or null');
      }
      metadata = value || null;
      changed();
    },
    enumerable: true, configurable: true,
  });
  defineProperty(MediaSession.prototype, 'playbackState', {
    get() { return playbackState; },
    set(value) {
      const name = String(value);
      if (STATES.includes(name)) { // an unknown value is ignored, as for every web enumeration
        playbackState = name;
        changed();
      }
    },
    enumerable: true, configurable: true,
  });
  defineProperty(MediaSession.prototype, 'setActionHandler', {
    value: function setActionHandler(action, handler) {
      const name = String(action);
      if (!ACTIONS.includes(name)) {
        throw new TypeError('unknown media session action ' + name);
      }
      if (handler !== null && typeof handler !== 'function') {
        throw new TypeError('the handler must be a function or null');
      }
      if (handler === null) {
        handlers.delete(name);
      } else {
        handlers.set(name, handler);
      }
      changed();
    },
    writable: true, enumerable: true, configurable: true,
  });
  defineProperty(MediaSession.prototype, 'setPositionState', {
    value: function setPositionState(state) {
      if (state === undefined || state === null ||
          (typeof state === 'object' && state.duration === undefined)) {
        duration = null;
        changed();
        return;
      }
      const d = Number(state.duration);
      const p = state.position === undefined ? 0 : Number(state.position);
      const rate = state.playbackRate === undefined ? 1 : Number(state.playbackRate);
      if (!(d >= 0) || !(p >= 0) || p > d || rate === 0 || Number.isNaN(rate)) {
        throw new TypeError('invalid position state');
      }
      duration = d === Infinity ? null : d;
      changed();
    },
    writable: true, enumerable: true, configurable: true,
  });
  defineProperty(MediaSession.prototype, Symbol.toStringTag, { value: 'MediaSession' });
  defineProperty(MediaMetadata.prototype, Symbol.toStringTag, { value: 'MediaMetadata' });

  const hidden = { writable: true, enumerable: false, configurable: true };
  defineProperty(window, 'MediaMetadata', { value: MediaMetadata, ...hidden });
  defineProperty(window, 'MediaSession', { value: MediaSession, ...hidden });
  defineProperty(Navigator.prototype, 'mediaSession', {
    get() { return session; }, enumerable: true, configurable: true,
  });

  const snapshot = () => {
    const m = metadata && fields.get(metadata);
    const artwork = m && m.artwork.find((image) => /^https?:/.test(image.src));
    let state = playbackState;
    if (state === 'none' && elementsPlaying > 0) {
      state = 'playing';
    }
    return {
      metadata: m ? { title: m.title, artist: m.artist, album: m.album,
                      artwork: artwork ? artwork.src : '' } : null,
      playbackState: state,
      actions: RELAYED.filter((name) => handlers.has(name)),
      duration,
    };
  };
  const send = () => {
    apply(dispatch, doc, [new CustomEventOf(STATE, { detail: stringify(snapshot()) })]);
  };

  // The relay asks once it is up, whichever world started first. A document that has not touched
  // its session yet has nothing to tell: the shell hears of it at its first change, so a site
  // that never plays costs the shell nothing.
  let used = false;
  apply(listen, doc, [ASK, () => {
    if (used) {
      send();
    }
  }]);
  apply(listen, doc, [COMMAND, (event) => {
    const name = event.detail;
    if (typeof name !== 'string' || !RELAYED.includes(name)) {
      return;
    }
    const handler = handlers.get(name);
    if (handler) {
      try {
        apply(handler, session, [{ action: name }]);
      } catch (e) {
        setTimeout(() => { throw e; }); // reported as the site's own error, not swallowed
      }
    }
  }]);
  const playing = new Set();
  const track = (event) => {
    const element = event.target;
    if (event.type === 'playing') {
      playing.add(element);
    } else {
      playing.delete(element);
    }
    if (playing.size !== elementsPlaying) {
      elementsPlaying = playing.size;
      changed();
    }
  };
  for (const type of ['playing', 'pause', 'ended', 'emptied']) {
    apply(listen, doc, [type, track, true]);
  }
})();
