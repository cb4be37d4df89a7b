// Runs in the shell's own script world, which page scripts cannot enter, and is the only script
// that can reach the shell's media channel. It works only in the main window's community frame:
// a document of the community origin whose one ancestor is the program's page. Any other frame,
// a popup on the community origin, or the page itself gets nothing from it. It carries the
// session's state to the shell and the desktop's commands back, as strings in DOM events shared
// with the frame's own world.
(() => {
  'use strict';
  const ancestors = location.ancestorOrigins;
  if (location.origin !== __QORVI_COMMUNITY_ORIGIN__ || !ancestors || ancestors.length !== 1 ||
      ancestors[0] !== __QORVI_APP_ORIGIN__ || window.parent !== window.top) {
    return;
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.__QORVI_MEDIA_HANDLER__;
  if (!channel) {
    return;
  }
  const post = (message) => channel.postMessage(JSON.stringify(message));
  const report = (error) => console.warn('media session: ' + (error && error.message || error));

  // One command at a time, each answer reaching this frame alone; the shell answers when the
  // desktop's controls send one. An error means another document took over, or the shell refused.
  const listen = async () => {
    for (;;) {
      let action;
      try {
        action = await post({ kind: 'next' });
      } catch (e) {
        report(e);
        return;
      }
      if (typeof action === 'string') {
        document.dispatchEvent(new CustomEvent('__QORVI_COMMAND_EVENT__', { detail: action }));
      }
    }
  };

  // The channel opens with the document's first state: until its session is used there is
  // nothing to show on the desktop and nothing to command.
  let open = false;
  document.addEventListener('__QORVI_STATE_EVENT__', (event) => {
    let state;
    try {
      state = JSON.parse(String(event.detail));
    } catch (e) {
      return;
    }
    post({ kind: 'state', state }).catch(report);
    if (!open) {
      open = true;
      listen();
    }
  });
  // Leaving the document ends its session on the desktop.
  window.addEventListener('pagehide', () => {
    if (open) {
      post({ kind: 'state', state: {} }).catch(() => {});
    }
  });
  document.dispatchEvent(new CustomEvent('__QORVI_ASK_EVENT__'));
})();
