// The Linux layer in process, with the real web engine: the embedded page loads from the store,
// and script evaluated in the page checks what it sees. Needs a display (run under Xvfb).

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include "live_page.hpp"
#include "platform/gtk/tray/tray_image.hpp"
#include "store/asset_table.hpp"
#include "store/page_store.hpp"

namespace qorvi::gtk {
namespace {

using nlohmann::json;
using testing::spin_until;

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

// The types the page relies on, by the ending of the file's name; the engine refuses the page's
// module script without a script type.
std::string type_by_ending(std::string_view key) {
    static const std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},
        {".js", "text/javascript"},
        {".css", "text/css"},
        {".svg", "image/svg+xml"},
    };
    for (const auto& [ending, type] : types) {
        if (key.ends_with(ending)) {
            return std::string(type);
        }
    }
    return "no type the page needs";
}

class LiveShell : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(page.ready()) << page.failure(); }

    std::string title() { return page.title(); }
    json eval(const std::string& body) { return page.eval(body); }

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

    testing::LivePage page;
    GtkShellWindow& window() { return page.window(); }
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
          frame: new URL(document.querySelector('iframe').src).origin,
          hints: [...document.querySelectorAll('link[rel=preconnect]')].map(
            (l) => [l.parentNode === document.head, new URL(l.href).origin, l.getAttribute('crossorigin')]),
        };)");
    EXPECT_EQ(
        seen["metadata"],
        json::parse(
            R"({"__windows":[{"label":"halvenro"}],"__currentWindow":{"label":"halvenro"}})"));
    EXPECT_EQ(seen["writable"], false);
    EXPECT_EQ(seen["configurable"], false);
    EXPECT_EQ(seen["ipc"], "function");
    EXPECT_EQ(seen["frozen"], true);
    EXPECT_EQ(seen["api"], json::array({"transformCallback"}));
    EXPECT_EQ(seen["dark"], true);
    EXPECT_EQ(seen["href"], "qorvi://localhost/");
    EXPECT_EQ(seen["buttons"], json::array({0xe650, 0xe651, 0xeaf2}));
    // Placed at document start, before there was a head to put them in.
    const json& frame = seen["frame"];
    EXPECT_EQ(seen["hints"], json::array({json::array({true, frame, nullptr})}));
}

// The media channel lives in the shell's own script world, given only to the community frame:
// the page itself can neither post to it nor set a media session for it to carry.
TEST_F(LiveShell, PageHasNoWayToTheMediaChannel) {
    // The same look-up finds the bridge's handler, so it would find the media channel's.
    const json seen = eval(R"(
        const handlers = window.webkit.messageHandlers;
        return {bridge: typeof handlers.qorvi, media: typeof handlers.qorviMedia,
                session: typeof navigator.mediaSession};)");
    EXPECT_EQ(seen["bridge"], "object");
    EXPECT_EQ(seen["media"], "undefined");
    EXPECT_EQ(seen["session"], "undefined");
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
        EXPECT_EQ(seen[key][1], type_by_ending(key)) << key;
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
    // With no tray on this display, hiding minimises so the window cannot be lost.
    ASSERT_TRUE(spin_until([&] {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window().gtk_window()));
        const bool iconified =
            native != nullptr && (gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED) != 0;
        return !window().is_visible().value() || (!page.shell().tray_shown() && iconified);
    }));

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
        EXPECT_NE(answer["error"].get<std::string>().find(r.says), std::string::npos)
            << answer.dump();
    }

    // Texts that are no request are dropped with a console error; the bridge keeps working.
    eval("ipc.postMessage('{not json'); ipc.postMessage('x'.repeat(1 << 20)); return 0;");
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'toggleMaximize'}}}"),
              json({{"ok", nullptr}}));
    EXPECT_EQ(eval("return Object.keys(window).filter((k) => /^_\\d+$/.test(k)).length;"), 0);
}

TEST_F(LiveShell, ForeignTopLevelDocumentGetsNoBridge) {
    const ForeignSite site;
    window().view()->load(site.address());  // only the program itself can put it there
    ASSERT_TRUE(spin_until([&] { return title() == "elsewhere"; }));
    const json seen = eval(R"(
        window.webkit.messageHandlers.qorvi.postMessage(JSON.stringify({cmd: 'vessa',
            callback: 1, error: 2, __vessaModule: 'Window',
            message: {cmd: 'manage', data: {cmd: {type: 'hide'}}}}));
        return ['ipc', '__VESSA_IPC__', '__VESSA_METADATA__', '__VESSA__'].filter((k) => k in window);)");
    EXPECT_EQ(seen, json::array());
    // The request went out on the window's channel before the script's answer came back on the
    // same connection. Back on the page, an allowed request through that channel and the pool
    // is answered after anything the foreign document's text could have set going.
    // Maximising goes through the window manager as a hide (an iconify, with no tray here) would,
    // so once it shows, a hide sent before it would show too.
    window().view()->load("qorvi://localhost/");
    ASSERT_TRUE(spin_until([&] { return title() == "Qorvi音乐社区"; }));
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'toggleMaximize'}}}"),
              json({{"ok", nullptr}}));
    ASSERT_TRUE(spin_until([&] { return window().is_maximized().value(); }));
    EXPECT_TRUE(window().is_visible().value());
    GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window().gtk_window()));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(gdk_window_get_state(native) & GDK_WINDOW_STATE_ICONIFIED, 0);
}

// Counts finished loads in web views other than `main`, from every emission of the signal.
class OtherViewsLoads {
public:
    explicit OtherViewsLoads(WebKitWebView* main)
        : main_(main),
          signal_(g_signal_lookup("load-changed", WEBKIT_TYPE_WEB_VIEW)),
          hook_(g_signal_add_emission_hook(signal_, 0, &OtherViewsLoads::seen, this, nullptr)) {}
    ~OtherViewsLoads() { g_signal_remove_emission_hook(signal_, hook_); }
    OtherViewsLoads(const OtherViewsLoads&) = delete;
    OtherViewsLoads& operator=(const OtherViewsLoads&) = delete;
    OtherViewsLoads(OtherViewsLoads&&) = delete;
    OtherViewsLoads& operator=(OtherViewsLoads&&) = delete;

    [[nodiscard]] int finished() const { return finished_; }

private:
    static gboolean seen(GSignalInvocationHint* /*hint*/, guint count, const GValue* values,
                         gpointer self) {
        auto* loads = static_cast<OtherViewsLoads*>(self);
        if (count == 2 && g_value_get_object(&values[0]) != loads->main_ &&
            g_value_get_enum(&values[1]) == WEBKIT_LOAD_FINISHED) {
            ++loads->finished_;
        }
        return TRUE;  // stay installed
    }

    WebKitWebView* main_;
    guint signal_;
    gulong hook_;
    int finished_ = 0;
};

TEST_F(LiveShell, PagesTheWindowOpensNeverShowTheApplication) {
    // Opened from the page itself, a popup would share its origin: the page is refused there,
    // and with it the script and everything the script could post.
    const OtherViewsLoads loads(window().web_view());
    eval("window.popup = window.open('/'); return 0;");
    // Refused or not, the engine is done with the popup's address once its load has finished.
    ASSERT_TRUE(spin_until([&] { return loads.finished() > 0; }));
    const json seen = eval(R"(
        const out = {href: popup.location.href, bridge: '__VESSA_IPC__' in popup};
        popup.close();
        return out;)");
    EXPECT_EQ(seen, json({{"href", "about:blank"}, {"bridge", false}}));
}

// The web views of the page's popups, which the engine creates through the shell.
std::vector<WebKitWebView*> popup_views(GtkWindow* main) {
    std::vector<WebKitWebView*> views;
    GList* windows = gtk_window_list_toplevels();
    for (GList* it = windows; it != nullptr; it = it->next) {
        auto* window = static_cast<GtkWindow*>(it->data);
        GtkWidget* child = window != main ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
        if (child != nullptr && WEBKIT_IS_WEB_VIEW(child)) {
            views.push_back(WEBKIT_WEB_VIEW(child));
        }
    }
    g_list_free(windows);
    return views;
}

TEST_F(LiveShell, PopupsDrawAsTheMainWindowDoes) {
    const auto expected = page.shell().rendering().rendering == web::Rendering::Software
                              ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                              : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
    const auto policy = [](WebKitWebView* view) {
        return webkit_settings_get_hardware_acceleration_policy(webkit_web_view_get_settings(view));
    };
    EXPECT_EQ(policy(window().web_view()), expected) << page.shell().rendering().reason;
    eval(
        "window.__popup = window.open('about:blank', '_blank', 'width=400,height=300'); return 0;");
    std::vector<WebKitWebView*> popups;
    ASSERT_TRUE(spin_until([&] {
        popups = popup_views(GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(window().web_view()))));
        return !popups.empty();
    }));
    for (WebKitWebView* popup : popups) {
        EXPECT_EQ(policy(popup), expected);
    }
    eval("window.__popup.close(); return 0;");
}

TEST_F(LiveShell, PageComesBackAfterAnEmptyTopLevelDocument) {
    eval("document.title = 'before'; return 0;");
    // Documents that arrive without a response are only seen once they are in the window.
    webkit_web_view_evaluate_javascript(window().web_view(), "location.href = 'about:blank'", -1,
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(spin_until([&] { return title() == "Qorvi音乐社区"; }));
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'hide'}}}"),
              json({{"ok", nullptr}}));
}

TEST_F(LiveShell, PageComesBackAfterTheWebProcessDies) {
    eval("document.title = 'before'; return 0;");
    webkit_web_view_terminate_web_process(window().web_view());
    ASSERT_TRUE(spin_until([&] { return title() == "Qorvi音乐社区"; }));
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'hide'}}}"),
              json({{"ok", nullptr}}));
}

// The drag script leaves presses in the resize band to the edge rule unless the window fills the
// screen's free area, as a maximised one does; the engine must report both sizes for that.
TEST_F(LiveShell, ThePageSeesWhetherTheWindowFillsTheScreen) {
    const std::string fills =
        "return outerWidth >= screen.availWidth && outerHeight >= screen.availHeight;";
    EXPECT_EQ(eval(fills), false);
    ASSERT_TRUE(window().maximize());
    ASSERT_TRUE(spin_until([&] { return window().is_maximized().value(); }));
    EXPECT_TRUE(spin_until([&] { return eval(fills) == true; }));
    ASSERT_TRUE(window().unmaximize());
    EXPECT_TRUE(spin_until([&] { return eval(fills) == false; }));
}

TEST_F(LiveShell, TheDefaultHandlerSaysWhyItCouldNotOpenAnAddress) {
    // A scheme no application on any desktop handles, so nothing is started by this test.
    const Status opened = page.shell().open_with_default_handler("qorvi-test-unhandled:x");
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.failure().description.empty());
}

TEST_F(LiveShell, AWebProcessThatKeepsDyingIsReloadedAfterLongerWaits) {
    using std::chrono::milliseconds;
    for (const auto wait : {milliseconds(1000), milliseconds(2000)}) {
        eval("document.title = 'before'; return 0;");
        webkit_web_view_terminate_web_process(window().web_view());
        ASSERT_TRUE(spin_until([&] { return window().view()->pending_reload().has_value(); }));
        EXPECT_EQ(window().view()->pending_reload(), wait);
        ASSERT_TRUE(spin_until([&] { return title() == "Qorvi音乐社区"; }));
        EXPECT_FALSE(window().view()->pending_reload());
    }
    EXPECT_EQ(request("Window", "{cmd: 'manage', data: {cmd: {type: 'isVisible'}}}"),
              json({{"ok", true}}));
}

// The tray keeps one copy of its picture, in the bus's layout; the X tray icon's pixbuf is made
// back from it, so the two layouts must map onto each other exactly.
TEST(TrayImage, BusLayoutAndBackKeepEveryPixel) {
    const app::RgbaImage image{2, 1, {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0x00}};
    const auto argb = to_argb_network_order(image);
    gsize size = 0;
    const auto* bytes = static_cast<const guint8*>(g_bytes_get_data(argb.get(), &size));
    EXPECT_EQ(std::vector<guint8>(bytes, bytes + size),
              (std::vector<guint8>{0x44, 0x11, 0x22, 0x33, 0x00, 0xaa, 0xbb, 0xcc}));

    const auto pixbuf = pixbuf_from_argb_network_order(argb.get(), 2, 1);
    ASSERT_TRUE(pixbuf);
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf.get()));
    const guint8* back = gdk_pixbuf_read_pixels(pixbuf.get());
    EXPECT_EQ(std::vector<guint8>(back, back + 8), image.pixels);
    // Sizes that do not match the bytes make nothing.
    for (const auto& [width, height] : {std::pair{1, 1}, {2, 2}, {0, 1}, {-2, -1}}) {
        EXPECT_FALSE(pixbuf_from_argb_network_order(argb.get(), width, height))
            << width << "x" << height;
    }
}

}  // namespace
}  // namespace qorvi::gtk
