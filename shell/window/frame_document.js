// Runs in the shell's own script world of every frame and speaks only in the main window's
// community frame: a frame whose one ancestor is the program's page. Each web document that frame
// shows says so here as it starts, with its address, which no page script can say for it or keep
// it from saying. Nested frames, the page itself, popups and the frame's initial empty document
// stay silent.
(() => {
  'use strict';
  const ancestors = location.ancestorOrigins;
  if (window === window.top || window.parent !== window.top || !ancestors ||
      ancestors.length !== 1 || ancestors[0] !== __QORVI_APP_ORIGIN__ ||
      (location.protocol !== 'https:' && location.protocol !== 'http:')) {
    return;
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.__QORVI_FRAME_DOCUMENT_HANDLER__;
  if (channel) {
    channel.postMessage(location.href);
  }
})();
