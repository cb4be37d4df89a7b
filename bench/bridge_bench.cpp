// Bridge round trip from the page: window queries sent one after another, each awaiting its
// answer, and then all at once. Prints one JSON object; bench/run.py puts it into the table.

#include <iostream>

#include "live_page.hpp"

namespace {

// The engine's own round trip, as a baseline: a second message channel whose handler answers at
// once on the UI thread, with no parsing, checks or thread hops.
void on_echo(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* /*result*/,
             gpointer view) {
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), "window.__echo()", -1, nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main() {
    qorvi::gtk::testing::LivePage page;
    if (!page.ready()) {
        std::cerr << "bridge bench: " << page.failure() << '\n';
        return 1;
    }
    WebKitWebView* view = page.window().web_view();
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
    g_signal_connect(content, "script-message-received::echo", G_CALLBACK(on_echo), view);
    webkit_user_content_manager_register_script_message_handler(content, "echo");
    const auto result = page.eval(R"(
        const query = () => new Promise((resolve, reject) => {
          let ok = 0, no = 0;
          ok = __VESSA__.transformCallback((v) => { Reflect.deleteProperty(window, '_' + no); resolve(v); }, true);
          no = __VESSA__.transformCallback((e) => { Reflect.deleteProperty(window, '_' + ok); reject(e); }, true);
          __VESSA_IPC__({cmd: 'vessa', callback: ok, error: no, __vessaModule: 'Window',
                         message: {cmd: 'manage', data: {cmd: {type: 'isMaximized'}}}});
        });
        const echo = () => new Promise((resolve) => {
          window.__echo = resolve;
          window.webkit.messageHandlers.echo.postMessage('');
        });
        const n = 1000;
        for (let i = 0; i < 50; i++) { await query(); await echo(); }  // warm up
        const baseline = [];
        for (let i = 0; i < n / 10; i++) {
          const t = performance.now();
          for (let j = 0; j < 10; j++) await echo();
          baseline.push((performance.now() - t) / 10);
        }
        // The page's clock ticks in whole milliseconds, so time batches of ten.
        const sequential = [];
        const s0 = performance.now();
        for (let i = 0; i < n / 10; i++) {
          const t = performance.now();
          for (let j = 0; j < 10; j++) await query();
          sequential.push((performance.now() - t) / 10);
        }
        const sequentialTotal = performance.now() - s0;
        const concurrent = [];
        const c0 = performance.now();
        await Promise.all(Array.from({length: n}, () => {
          const t = performance.now();
          return query().then(() => concurrent.push(performance.now() - t));
        }));
        const concurrentTotal = performance.now() - c0;
        return {n, sequential, sequentialTotal, concurrent, concurrentTotal, baseline};)",
                                  300);
    std::cout << result.dump() << '\n';
    return result.is_object() ? 0 : 1;
}
