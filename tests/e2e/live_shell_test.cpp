// The Linux layer in process, with the real web engine: the embedded page loads from the store,
// and script evaluated in the page checks what it sees. Needs a display (run under Xvfb).

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/gtk_window.hpp"
#include "startup.hpp"
#include "store/asset_table.hpp"

namespace qorvi::gtk {
namespace {

using nlohmann::json;

// Spins the main loop until `done` holds; false after `seconds` (the test then fails on it).
template <class Predicate>
bool spin_until(Predicate done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

struct Assembled {
    runtime::ShellBuilder builder;
    runtime::StartupContext context;
};

Assembled assemble() {
    std::optional<Assembled> out;
    std::ostringstream ignored;
    start(
        [&](runtime::ShellBuilder b, runtime::StartupContext c) {
            out.emplace(Assembled{std::move(b), std::move(c)});
            return Failure{"captured"};
        },
        ignored);
    return std::move(*out);
}

// A loopback site that stands in for a foreign top-level document.
class ForeignSite {
public:
    ForeignSite() : server_(adopt(soup_server_new(nullptr, nullptr))) {
        soup_server_add_handler(
            server_.get(), nullptr,
            [](SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
                static const char page[] = "<!doctype html><title>elsewhere</title><p>elsewhere";
                soup_server_message_set_status(msg, 200, nullptr);
                soup_server_message_set_response(msg, "text/html", SOUP_MEMORY_STATIC, page,
                                                 sizeof page - 1);
            },
            nullptr, nullptr);
        soup_server_listen_local(server_.get(), 0, SOUP_SERVER_LISTEN_IPV4_ONLY, nullptr);
        GSList* uris = soup_server_get_uris(server_.get());
        const GCharPtr text(g_uri_to_string(static_cast<GUri*>(uris->data)));
        address_ = text.get();
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    [[nodiscard]] const std::string& address() const { return address_; }

private:
    ObjectPtr<SoupServer> server_;
    std::string address_;
};

class LiveShell : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static const std::string home = [] {
            GCharPtr dir(g_dir_make_tmp("qorvi-live-XXXXXX", nullptr));
            return std::string(dir.get());
        }();
        g_setenv("XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
        g_setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
    }

    void SetUp() override {
        auto assembled = assemble();
        ASSERT_TRUE(start_toolkit(assembled.context)) << "no display";
        shell = std::make_unique<GtkShell>(std::move(assembled.builder), std::move(assembled.context));
        ASSERT_TRUE(shell->create_web_context());
        ASSERT_TRUE(shell->create_windows());
        window = std::dynamic_pointer_cast<GtkShellWindow>(shell->find_window("halvenro"));
        ASSERT_TRUE(window);
        ASSERT_TRUE(spin_until([&] { return title() == "Qorvi音乐社区"; })) << title();
    }

    void TearDown() override {
        if (window && window->gtk_window() != nullptr) {
            (void)window->close();
        }
        spin_until([] { return false; }, 0.2);
    }

    std::string title() {
        const char* t = window->web_view() != nullptr ? webkit_web_view_get_title(window->web_view())
                                                      : nullptr;
        return t != nullptr ? t : "";
    }

    // Runs an async function body in the top-level document; its result comes back as JSON.
    json eval(const std::string& body) {
        struct Call {
            bool done = false;
            std::string text;
        } call;
        const std::string wrapped =
            "return JSON.stringify(await (async () => {" + body + "})());";
        webkit_web_view_call_async_javascript_function(
            window->web_view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
            [](GObject* view, GAsyncResult* result, gpointer data) {
                auto* c = static_cast<Call*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_call_async_javascript_function_finish(
                    WEBKIT_WEB_VIEW(view), result, &error);
                if (value != nullptr && jsc_value_is_string(value)) {
                    const GCharPtr text(jsc_value_to_string(value));
                    c->text = text.get();
                } else {
                    c->text = "\"script failed: " + std::string(error ? error->message : "no value") + "\"";
                }
                if (error != nullptr) {
                    g_error_free(error);
                }
                if (value != nullptr) {
                    g_object_unref(value);
                }
                c->done = true;
            },
            &call);
        EXPECT_TRUE(spin_until([&] { return call.done; }));
        return json::parse(call.text, nullptr, false);
    }

    // Sends one request the way the page's bridge library does and waits for its answer.
    json request(const std::string& group, const std::string& message) {
        return eval(R"(
            return await new Promise((resolve) => {
              const ok = __VESSA__.transformCallback((v) => resolve({ok: v}), true);
              const no = __VESSA__.transformCallback((e) => resolve({error: e}), true);
              __VESSA_IPC__({cmd: 'vessa', callback: ok, error: no, __vessaModule: ')" +
                    group + "', message: " + message + R"(});
              setTimeout(() => resolve({timeout: true}), 5000);
            });)");
    }

    std::unique_ptr<GtkShell> shell;
    std::shared_ptr<GtkShellWindow> window;
};

TEST_F(LiveShell, PageSeesTheInjectedGlobalsAndTheDarkPreference) {
    // The page script read __VESSA_METADATA__ while starting; the title proves it ran with it.
    const json seen = eval(R"(
        const d = Object.getOwnPropertyDescriptor(window, '__VESSA_METADATA__');
        return {
          metadata: __VESSA_METADATA__, writable: d.writable, configurable: d.configurable,
          ipc: typeof ipc.postMessage, frozen: Object.isFrozen(ipc) && Object.isFrozen(__VESSA_IPC__),
          api: Object.keys(__VESSA__),
          dark: matchMedia('(prefers-color-scheme: dark)').matches,
          origin: location.origin, href: location.href,
          buttons: [...document.querySelectorAll('.head-right span')].map((s) => s.textContent.codePointAt(0)),
        };)");
    EXPECT_EQ(seen["metadata"], json::parse(R"({"__windows":[{"label":"halvenro"}],"__currentWindow":{"label":"halvenro"}})"));
    EXPECT_EQ(seen["writable"], false);
    EXPECT_EQ(seen["configurable"], false);
    EXPECT_EQ(seen["ipc"], "function");
    EXPECT_EQ(seen["frozen"], true);
    EXPECT_EQ(seen["api"], json::array({"transformCallback"}));
    EXPECT_EQ(seen["dark"], true);
    EXPECT_EQ(seen["href"], "qorvi://localhost/");
    EXPECT_EQ(seen["buttons"], json::array({0xe650, 0xe651, 0xeaf2}));
}

TEST_F(LiveShell, StoreServesEveryAssetWithItsType) {
    json keys = json::array();
    for (const auto& entry : store::embedded_page_assets()) {
        keys.push_back(std::string(entry.key));
    }
    const json seen = eval("const keys = " + keys.dump() + R"(;
        const out = {};
        for (const k of keys) {
          const r = await fetch(k);
          out[k] = [r.status, r.headers.get('content-type'), (await r.arrayBuffer()).byteLength];
        }
        const missing = await fetch('/no/such/file?x#y');
        out.missing = [missing.status, missing.headers.get('content-type')];
        return out;)");
    for (const auto& entry : store::embedded_page_assets()) {
        const std::string key(entry.key);
        ASSERT_TRUE(seen.contains(key)) << seen.dump();
        EXPECT_EQ(seen[key][0], 200) << key;
        EXPECT_EQ(seen[key][1], store::content_type_for_key(key)) << key;
        EXPECT_EQ(seen[key][2], entry.size) << key;
    }
    EXPECT_EQ(seen["missing"], json::array({200, "text/html"}));
}

TEST_F(LiveShell, BridgeAnswersAndCleansUp) {
    const json hidden = eval(R"(
        const before = Object.keys(window).filter((k) => /^_\d+$/.test(k)).length;
        const v = await new Promise((resolve) => {
          const ok = __VESSA__.transformCallback((v) => resolve({ok: v}), true);
          const no = __VESSA__.transformCallback((e) => resolve({error: e}), true);
          __VESSA_IPC__({cmd: 'vessa', callback: ok, error: no, __vessaModule: 'Window',
                         message: {cmd: 'manage', data: {label: 'halvenro', cmd: {type: 'hide'}}}});
        });
        return {v, before};)");
    EXPECT_EQ(hidden["v"], json({{"ok", nullptr}}));
    EXPECT_FALSE(window->is_visible().value());

    const struct {
        std::string group;
        std::string message;
        const char* says;
    } refused[] = {
        {"Nope", "{cmd: 'x'}", "unknown operation group"},
        {"Window", "{cmd: 'manage', data: {cmd: {type: 'fly'}}}", "no operation \"fly\""},
        {"Window", "{cmd: 'manage', data: {label: 'ghost', cmd: {type: 'hide'}}}", "ghost"},
        {"Fs", "{cmd: 'readTextFile', path: '/etc/passwd'}", "file-system scope"},
    };
    for (const auto& r : refused) {
        const json answer = request(r.group, r.message);
        ASSERT_TRUE(answer.contains("error")) << answer.dump();
        EXPECT_NE(answer["error"].get<std::string>().find(r.says), std::string::npos) << answer.dump();
    }

    // Texts that are no request are dropped with a console error; the bridge keeps working.
    eval("ipc.postMessage('{not json'); ipc.postMessage('x'.repeat(1 << 20)); return 0;");
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'toggleMaximize'}}}"),
              json({{"ok", nullptr}}));
    EXPECT_EQ(eval("return Object.keys(window).filter((k) => /^_\\d+$/.test(k)).length;"), 0);
}

TEST_F(LiveShell, ForeignTopLevelDocumentIsRefusedEverything) {
    const ForeignSite site;
    webkit_web_view_load_uri(window->web_view(), site.address().c_str());
    ASSERT_TRUE(spin_until([&] { return title() == "elsewhere"; }));
    const json answer = request("Window", "{cmd: 'manage', data: {cmd: {type: 'hide'}}}");
    ASSERT_TRUE(answer.contains("error")) << answer.dump();
    EXPECT_NE(answer["error"].get<std::string>().find("not allowed"), std::string::npos);
    EXPECT_TRUE(window->is_visible().value());
}

TEST_F(LiveShell, PageComesBackAfterTheWebProcessDies) {
    eval("document.title = 'before'; return 0;");
    webkit_web_view_terminate_web_process(window->web_view());
    ASSERT_TRUE(spin_until([&] { return title() == "Qorvi音乐社区"; }));
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'hide'}}}"),
              json({{"ok", nullptr}}));
}

}  // namespace
}  // namespace qorvi::gtk
