// Placed in every top-level document of a window before the document's own scripts run; a web
// view that also runs it in frames sees it return there at once. Frames get nothing: the shell
// acts only on texts that carry this document's secret prefix, which lives in this closure and
// never on an object page script can reach. Nor do documents off the application origin, which
// is where windows the page opens end up when the engine gives them this script too.
(() => {
  'use strict';
  if (window !== window.top || location.protocol + '//' + location.host !== __QORVI_ORIGIN__) {
    return;
  }
  // The shell knows the community frame's origin from its start: connecting to it now runs the
  // handshakes while the page's own scripts load, not after the frame asks. One connection, with
  // credentials, as the frame's document asks: over HTTP/2, which the site speaks, that one
  // carries all its files; a second, anonymous one (which over HTTP/1.1 would load them side by
  // side) only costs a handshake there. The hint goes in the head once the parser has made one:
  // at document start there is no element.
  const preconnect = __QORVI_PRECONNECT__;
  const placeHint = () => {
    if (!document.head) {
      return false;
    }
    const link = document.createElement('link');
    link.rel = 'preconnect';
    link.href = preconnect;
    document.head.append(link);
    return true;
  };
  if (preconnect && !placeHint()) {
    const watch = new MutationObserver(() => placeHint() && watch.disconnect());
    watch.observe(document, { childList: true, subtree: true });
  }
  // Picked once, at document start: WebView2's channel where it exists, else WebKit's handler.
  const webview = window.chrome && window.chrome.webview;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = webview || (handlers && handlers['__QORVI_HANDLER__']);
  if (!channel) {
    return;
  }
  // Bound now, so a page that later replaces postMessage never sees the prefix.
  const post = channel.postMessage.bind(channel);
  const prefix = '__QORVI_TOKEN__';
  const send = (text) => post(prefix + String(text));

  const fixed = (name, value) =>
    Object.defineProperty(window, name, { value, writable: false, configurable: false });
  const random = () => crypto.getRandomValues(new Uint32Array(1))[0];

  fixed('ipc', Object.freeze({ postMessage: (text) => send(text) }));
  fixed('__VESSA_IPC__', Object.freeze((request) => send(JSON.stringify(request))));
  fixed('__VESSA_METADATA__', Object.freeze(__QORVI_METADATA__));

  const transformCallback = (callback, once) => {
    let id = random();
    // An id still waiting for its answer must keep its function, or that answer goes astray.
    while ('_' + id in window) {
      id = random();
    }
    const name = '_' + id;
    Object.defineProperty(window, name, {
      value: (result) => {
        if (once) {
          Reflect.deleteProperty(window, name);
        }
        return callback && callback(result);
      },
      writable: false,
      configurable: true,
    });
    return id;
  };
  fixed('__VESSA__', Object.freeze({ transformCallback }));

  // The shell's edge rule resizes from a band along the window's edges: __QORVI_RESIZE_INSET__
  // device pixels at 96 DPI, scaled and truncated. The page fills the window, so the band is
  // measured from the viewport, converted to CSS pixels.
  const inResizeBand = (event) => {
    const scale = window.devicePixelRatio || 1;
    const inset = Math.trunc(scale * __QORVI_RESIZE_INSET__) / scale;
    return event.clientX < inset || event.clientY < inset ||
      event.clientX >= window.innerWidth - inset || event.clientY >= window.innerHeight - inset;
  };
  // A maximised window has no edge to resize from, and its top row is where a user throws the
  // pointer to drag it: there a drag area keeps its whole press.
  const fillsTheScreen = () =>
    window.outerWidth >= screen.availWidth && window.outerHeight >= screen.availHeight;

  // A drag area's own press moves the window; its second press toggles maximise.
  document.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (!event.isTrusted || !(target instanceof Element) ||
        !target.hasAttribute('data-vessa-drag-region') || event.buttons !== 1) {
      return;
    }
    // Inside the band the press belongs to the edge rule, as on any window's frame: a drag area
    // that reaches the edge must not turn a resize into a move.
    if (inResizeBand(event) && !fillsTheScreen()) {
      return;
    }
    event.preventDefault();
    event.stopImmediatePropagation();
    const type = event.detail === 2 ? '__toggleMaximize' : 'startDragging';
    let callback = 0;
    let error = 0;
    callback = transformCallback(() => Reflect.deleteProperty(window, '_' + error), true);
    error = transformCallback(() => Reflect.deleteProperty(window, '_' + callback), true);
    window.__VESSA_IPC__({
      cmd: 'vessa',
      callback,
      error,
      __vessaModule: 'Window',
      message: { cmd: 'manage', data: { cmd: { type } } },
    });
  });

  // Edge resizing of the frameless window: the shell decides from the cursor where it is.
  window.addEventListener('mousedown', (event) => {
    if (event.isTrusted && event.buttons === 1) {
      send('__WEBVIEW_LEFT_MOUSE_DOWN__');
    }
  });
  window.addEventListener('mousemove', (event) => {
    if (event.isTrusted) {
      send('__WEBVIEW_MOUSE_MOVE__');
    }
  });
})();
