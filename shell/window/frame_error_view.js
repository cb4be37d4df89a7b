// Runs in a script world of the shell's own, in the main window's top-level document of the
// application origin and nowhere else: page scripts cannot reach it, and no frame has it. While
// the community frame's document cannot be had, it draws a view over the frame's area, below the
// title bar, which keeps working. Its only
// message to the shell, "retry", comes from a real click on its button.
(() => {
  'use strict';
  if (window !== window.top || location.protocol + '//' + location.host !== __QORVI_APP_ORIGIN__) {
    return;
  }
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.__QORVI_FRAME_HANDLER__;
  if (!channel) {
    return;
  }
  const post = channel.postMessage.bind(channel);

  let host = null;
  let reasonLine = null;
  const build = () => {
    host = document.createElement('div');
    // The frame's own area: the page keeps a 2 px inset, and its title bar stacks at 999.
    host.style.cssText = 'all:initial;position:fixed;inset:2px;z-index:998;display:block';
    const root = host.attachShadow({ mode: 'closed' });
    root.innerHTML = `<style>
      .view{box-sizing:border-box;width:100%;height:100%;display:flex;flex-direction:column;
        align-items:center;justify-content:center;gap:10px;background:__QORVI_VIEW_COLOUR__;
        font-family:system-ui,sans-serif;color:#ffffffb3;user-select:none;cursor:default}
      .title{margin:0;font-size:18px;color:#ffffffd9}
      .hint{margin:0;font-size:13px}
      .reason{margin:0;font-size:12px;color:#ffffff73}
      button{margin-top:14px;padding:6px 30px;font:inherit;font-size:14px;color:#ffffffd9;
        background:transparent;border:1px solid #ffffff4d;border-radius:16px;cursor:pointer}
      button:hover{background:#ffffff1a;color:#fff}
    </style><div class="view"><p class="title">暂时无法连接到音乐社区</p>
      <p class="hint">网络恢复后将自动重新连接</p><p class="reason"></p>
      <button type="button">重试</button></div>`;
    reasonLine = root.querySelector('.reason');
    root.querySelector('button').addEventListener('click', (event) => {
      if (event.isTrusted) {
        post('retry');
      }
    });
  };

  // What the shell calls, in this world only.
  globalThis.__QORVI_FRAME_VIEW__ = Object.freeze({
    show(reason) {
      if (!host) {
        build();
      }
      reasonLine.textContent = reason;
      if (!host.isConnected) {
        document.documentElement.appendChild(host);
      }
    },
    hide() {
      if (host) {
        host.remove();
      }
    },
  });
})();
