// The application origin against web content, with the real web engine: a hostile site in the
// page's frame tries to load the page's origin every way it can, script-made presses try to move
// and resize the window, and the icon-font host is asked for what the program must and must not
// answer. Needs a display (run under Xvfb) and the build's loopback addresses for the community
// site (-DQORVI_COMMUNITY_URL=http://127.0.0.1:47831) and the icon-font host
// (-DQORVI_ICONFONT_HOST=127.0.0.1:47832), whose ports it takes: on the font host's a listener
// records whatever asks, which nothing ever may.

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "live_page.hpp"

namespace qorvi::gtk {
namespace {

using nlohmann::json;
using testing::spin_until;

constexpr guint community_port = 47831;
constexpr guint font_port = 47832;
constexpr const char* font_file = "/t/c/font_4174381_9u18loxikrh.ttf?t=1692523267311";
constexpr const char* woff_file = "/t/c/font_4174381_9u18loxikrh.woff?t=1692523267311";
constexpr const char* woff2_file = "/t/c/font_4174381_9u18loxikrh.woff2?t=1692523267311";

// One canned answer of a loopback server.
struct Answer {
    guint status = 200;
    std::string content_type = "text/html";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A loopback server on a fixed port, answering "path?query" from a table the test fills, and
// recording every request and every POSTed report. The first answers come with it, so they are
// there before anything can ask.
class LoopbackServer {
public:
    LoopbackServer(guint port, std::map<std::string, Answer> answers)
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): GObject's constructor is variadic
        : server_(adopt(soup_server_new(nullptr, nullptr))), answers_(std::move(answers)) {
        soup_server_add_handler(server_.get(), nullptr, &LoopbackServer::on_request, this, nullptr);
        GError* raw = nullptr;
        listening_ = soup_server_listen_local(server_.get(), port, SOUP_SERVER_LISTEN_IPV4_ONLY,
                                              &raw) != FALSE;
        const GErrorPtr error(raw);
        if (!listening_) {
            failure_ = error ? error->message : "cannot listen";
        }
    }

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    void answer(const std::string& target, Answer answer) { answers_[target] = std::move(answer); }
    [[nodiscard]] const std::vector<std::string>& requests() const { return requests_; }
    [[nodiscard]] const std::map<std::string, json>& reports() const { return reports_; }

private:
    static void on_request(SoupServer* /*server*/, SoupServerMessage* msg, const char* path,
                           GHashTable* /*query*/, gpointer self) {
        auto* server = static_cast<LoopbackServer*>(self);
        GUri* uri = soup_server_message_get_uri(msg);
        const char* query = g_uri_get_query(uri);
        const std::string target =
            std::string(path) + (query != nullptr ? "?" + std::string(query) : "");
        server->requests_.push_back(target);
        if (std::string_view(soup_server_message_get_method(msg)) == "POST") {
            SoupMessageBody* body = soup_server_message_get_request_body(msg);
            const json report = json::parse(std::string(body->data, body->length), nullptr, false);
            if (report.is_object() && report.contains("kind")) {
                server->reports_[report["kind"].get<std::string>()] = report;
            }
            soup_server_message_set_status(msg, 204, nullptr);
            return;
        }
        const auto it = server->answers_.find(target);
        if (it == server->answers_.end()) {
            soup_server_message_set_status(msg, 404, nullptr);
            return;
        }
        const Answer& a = it->second;
        soup_server_message_set_status(msg, a.status, nullptr);
        SoupMessageHeaders* headers = soup_server_message_get_response_headers(msg);
        for (const auto& [name, value] : a.headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        soup_server_message_set_response(msg, a.content_type.c_str(), SOUP_MEMORY_COPY,
                                         a.body.data(), a.body.size());
    }

    ObjectPtr<SoupServer> server_;
    bool listening_ = false;
    std::string failure_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> requests_;
    std::map<std::string, json> reports_;
};

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The community frame's page in these tests: it tries, once the test says go, every way a web
// document has to load the application origin, each beside an allowed twin that shows the probe
// can see a load, and reports what came of each.
constexpr const char* hostile_page = R"(<!doctype html><meta charset="utf-8"><title>site</title>
<body><script>
const APP = 'qorvi://localhost';
const OTHER = 'http://localhost:' + location.port;  // another origin, the same server
const report = (kind, extra) => fetch('/report', {method: 'POST',
    body: JSON.stringify(Object.assign({kind}, extra))});
const frameAt = (src) => {
  const f = document.createElement('iframe');
  f.src = src;
  document.body.append(f);
  return f;
};
// A document of another origin cannot be read; an empty frame or our own document can. A frame
// the engine refused to create has no window at all.
const reads = (w) => {
  if (!w) return 'no window';
  try { return String(w.location.href); } catch (e) { return 'foreign document'; }
};
const loaded = (f) => new Promise((resolve) => f.addEventListener('load', resolve, {once: true}));
const image = (src) => new Promise((resolve) => {
  const i = new Image();
  i.onload = () => resolve('loaded');
  i.onerror = () => resolve('failed');
  i.src = src;
});
const noCors = (src) => fetch(src, {mode: 'no-cors'}).then(() => 'answered', () => 'failed');
const until = async (test) => { while (!test()) await new Promise((r) => setTimeout(r, 50)); };

async function attack() {
  const out = {};
  out.image = await image(APP + '/kelo.svg');
  out.imageControl = await image(OTHER + '/pixel.svg');
  out.fetch = await noCors(APP + '/kelo.svg');
  out.fetchControl = await noCors(OTHER + '/pixel.svg');

  // Forbidden loads first, then an allowed one through the same channel; once that one has
  // landed, the forbidden ones have had their turn.
  const child = frameAt(APP + '/');
  const self = frameAt('/selfnav');
  await until(() => self.dataset.tried === 'yes');
  const control = frameAt(OTHER + '/landed');
  await loaded(control);
  out.child = reads(child.contentWindow);
  out.selfNavigated = reads(self.contentWindow);
  out.frameControl = reads(control.contentWindow);

  const popup = window.open(APP + '/', 'app');
  const popupControl = window.open(OTHER + '/landed', 'other');
  await until(() => reads(popupControl) === 'foreign document');
  out.popup = popup ? reads(popup) : 'not opened';
  out.popupControl = reads(popupControl);
  if (popup) popup.close();
  popupControl.close();
  return out;
}

addEventListener('message', (e) => {
  if (e.data === 'tried') document.querySelector('iframe[src="/selfnav"]').dataset.tried = 'yes';
});
report('load').then(async () => {
  while ((await fetch('/go')).status !== 200) await new Promise((r) => setTimeout(r, 50));
  report('attacks', {seen: await attack().catch((e) => ({error: String(e)}))});
});
</script>
)";

// A frame of the hostile site that takes itself to the application origin once it is loaded.
constexpr const char* self_navigating_page = R"(<!doctype html><script>
addEventListener('load', () => {
  location.href = 'qorvi://localhost/';
  parent.postMessage('tried', '*');
});
</script>)";

class SealedOrigin : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_STREQ(QORVI_ICONFONT_HOST, "127.0.0.1:47832")
            << "build with -DQORVI_ICONFONT_HOST=127.0.0.1:47832";
        ASSERT_TRUE(site.listening()) << site.failure();
        ASSERT_TRUE(font.listening()) << font.failure();
        ASSERT_TRUE(page.ready()) << page.failure();
    }

    json eval(const std::string& body) { return page.eval(body); }

    // Up, and answering, before the page: the page's start runs the main loop, which serves its
    // frame as soon as it asks, and it may ask before its start is over.
    LoopbackServer site{community_port,
                        {{"/?appver=1.0.1", {200, "text/html", hostile_page, {}}},
                         {"/selfnav", {200, "text/html", self_navigating_page, {}}},
                         {"/landed", {200, "text/html", "<!doctype html><p>landed", {}}},
                         {"/pixel.svg",
                          {200,
                           "image/svg+xml",
                           R"(<svg xmlns="http://www.w3.org/2000/svg" width="1" height="1"/>)",
                           {}}}}};
    // Where the style sheet's font host is: it answers nothing and records whatever asks.
    LoopbackServer font{font_port, {}};
    testing::LivePage page;
};

TEST_F(SealedOrigin, WebContentCannotLoadTheApplicationOrigin) {
    ASSERT_TRUE(spin_until([&] { return site.reports().contains("load"); }, 60))
        << "the frame never loaded the hostile site; it was asked for " << site.requests().size()
        << " addresses";
    // Popups without a click, so the frame can try one at once; the rule under test is what a
    // popup may show, not when one may open.
    webkit_settings_set_javascript_can_open_windows_automatically(
        webkit_web_view_get_settings(page.window().web_view()), TRUE);
    site.answer("/go", {200, "text/plain", "go", {}});
    ASSERT_TRUE(spin_until([&] { return site.reports().contains("attacks"); }, 60))
        << "the hostile site never finished; it was asked for " << site.requests().size()
        << " addresses";
    const json seen = site.reports().at("attacks")["seen"];

    EXPECT_EQ(seen["imageControl"], "loaded") << seen.dump();
    EXPECT_EQ(seen["image"], "failed") << seen.dump();
    EXPECT_EQ(seen["fetchControl"], "answered") << seen.dump();
    EXPECT_EQ(seen["fetch"], "failed") << seen.dump();
    EXPECT_EQ(seen["frameControl"], "foreign document") << seen.dump();
    EXPECT_NE(seen["child"], "foreign document") << seen.dump();
    EXPECT_EQ(seen["selfNavigated"], "http://127.0.0.1:47831/selfnav") << seen.dump();
    EXPECT_EQ(seen["popupControl"], "foreign document") << seen.dump();
    EXPECT_NE(seen["popup"], "foreign document") << seen.dump();

    // The trusted page, its frame and its font are all still there.
    const json own = eval(R"(
        await document.fonts.ready;
        const faces = await document.fonts.load('16px iconfont');
        return {href: location.href, bridge: typeof __VESSA_IPC__,
                font: faces.map((f) => f.status),
                frame: (() => { try { return frames[0].location.href; }
                                catch (e) { return 'foreign document'; } })()};)");
    EXPECT_EQ(own["href"], "qorvi://localhost/");
    EXPECT_EQ(own["bridge"], "function");
    EXPECT_EQ(own["frame"], "foreign document") << "the frame no longer shows the site";
    EXPECT_EQ(own["font"], json::array({"loaded"})) << own.dump();
    EXPECT_TRUE(font.requests().empty()) << "the font was asked of its host";
}

// What the page gets for one address on the icon-font host.
json fetch_from_font_host(testing::LivePage& page, const std::string& target) {
    return page.eval(R"(
        try {
          const r = await fetch('//127.0.0.1:47832' + )" +
                     json(target).dump() + R"(, {cache: 'no-store'});
          const body = new Uint8Array(await r.arrayBuffer());
          return {status: r.status, type: r.headers.get('content-type'), size: body.length,
                  head: Array.from(body.slice(0, 4), (b) => b.toString(16)).join(' ')};
        } catch (e) {
          return {failed: String(e)};
        })");
}

TEST_F(SealedOrigin, IconFontHostAnswersTheStyleSheetsFontFilesFromTheProgramOnly) {
    const auto size_of = [](const char* name) {
        return read_file((std::string(QORVI_ICON_FONT_DIR) + "/" + name).c_str()).size();
    };
    const struct {
        const char* name;
        std::string target;  // asked for by the page
        json expected;       // what the page sees, or nothing when the fetch must fail
    } cases[] = {
        {"the woff2 file the style sheet names",
         woff2_file,
         {{"status", 200},
          {"type", "font/woff2"},
          {"size", size_of("iconfont.woff2")},
          {"head", "77 4f 46 32"}}},
        {"the woff file",
         woff_file,
         {{"status", 200},
          {"type", "font/woff"},
          {"size", size_of("iconfont.woff")},
          {"head", "77 4f 46 46"}}},
        {"the ttf file",
         font_file,
         {{"status", 200},
          {"type", "font/ttf"},
          {"size", size_of("iconfont.ttf")},
          {"head", "0 1 0 0"}}},
        {"a file the style sheet does not name", "/t/c/index.html", nullptr},
        {"a named file with another query", "/t/c/font_4174381_9u18loxikrh.ttf?t=2", nullptr},
        {"a named file without its query", "/t/c/font_4174381_9u18loxikrh.woff2", nullptr},
        {"the host's root", "/", nullptr},
    };
    for (const auto& c : cases) {
        const json seen = fetch_from_font_host(page, c.target);
        if (c.expected.is_null()) {
            EXPECT_TRUE(seen.contains("failed")) << c.name << ": " << seen.dump();
        } else {
            EXPECT_EQ(seen, c.expected) << c.name;
        }
    }
    // Every fetch above has been answered, so a request of any of them would be here by now.
    EXPECT_EQ(font.requests(), std::vector<std::string>{}) << "a request reached the font host";
}

TEST_F(SealedOrigin, IconFontAnswerNeverRunsAsScript) {
    // The shell's font type and nosniff keep a font address from running as a script.
    const json seen = eval(R"(
        const load = (src) => new Promise((resolve) => {
          const s = document.createElement('script');
          s.onload = () => resolve('ran');
          s.onerror = () => resolve('refused');
          s.src = src;
          document.head.append(s);
        });
        const control = await load('data:text/javascript,window.controlRan=true');
        return {control, controlRan: window.controlRan === true,
                font: await load('//127.0.0.1:47832' + )" +
                           json(font_file).dump() + R"()};)");
    EXPECT_EQ(seen, json({{"control", "ran"}, {"controlRan", true}, {"font", "refused"}}));
    EXPECT_TRUE(font.requests().empty());
}

// Every text the page posts to the shell, as the shell's handler receives it.
class PostedTexts {
public:
    explicit PostedTexts(WebKitWebView* view)
        : manager_(webkit_web_view_get_user_content_manager(view)),
          id_(g_signal_connect(manager_, "script-message-received::qorvi",
                               G_CALLBACK(&PostedTexts::on_message), this)) {}
    ~PostedTexts() { g_signal_handler_disconnect(manager_, id_); }
    PostedTexts(const PostedTexts&) = delete;
    PostedTexts& operator=(const PostedTexts&) = delete;
    PostedTexts(PostedTexts&&) = delete;
    PostedTexts& operator=(PostedTexts&&) = delete;

    // Waits for a text containing `part`; returns every text up to and including it.
    std::vector<std::string> until(std::string_view part) {
        std::vector<std::string> seen;
        spin_until([&] {
            return std::any_of(texts_.begin(), texts_.end(), [&](const std::string& t) {
                return t.find(part) != std::string::npos;
            });
        });
        seen.swap(texts_);
        return seen;
    }

private:
    static void on_message(WebKitUserContentManager* /*manager*/, WebKitJavascriptResult* result,
                           gpointer self) {
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        const GCharPtr text(jsc_value_to_string(value));
        static_cast<PostedTexts*>(self)->texts_.emplace_back(text.get());
    }

    WebKitUserContentManager* manager_;
    gulong id_;
    std::vector<std::string> texts_;
};

bool contains_any(const std::vector<std::string>& texts,
                  std::initializer_list<std::string_view> parts) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](std::string_view p) { return t.find(p) != std::string::npos; });
    });
}

// The real pointer, through the X server, as a person's hand would move it.
void xdotool(const std::vector<std::string>& args) {
    // GLib takes a non-const argv: hand it copies it may write to.
    std::vector<std::string> words{"xdotool"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<gchar*> argv;
    argv.reserve(words.size() + 1);
    for (auto& w : words) {
        argv.push_back(w.data());
    }
    argv.push_back(nullptr);
    gint status = 0;
    GError* raw = nullptr;
    const gboolean ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr,
                                      nullptr, nullptr, nullptr, &status, &raw);
    const GErrorPtr error(raw);
    ASSERT_TRUE(ran != FALSE && g_spawn_check_wait_status(status, nullptr) != FALSE)
        << "xdotool failed" << (error ? std::string(": ") + error->message : "");
}

TEST_F(SealedOrigin, ScriptMadePressesNeitherMoveNorResizeTheWindow) {
    WebKitWebView* view = page.window().web_view();
    PostedTexts posted(view);
    // Real pointer moves would post texts of their own: keep the pointer off the window.
    xdotool({"mousemove", "--sync", "0", "0"});
    const json prevented = eval(R"(
        const area = document.querySelector('[data-vessa-drag-region]');
        const press = (target, detail) => !target.dispatchEvent(new MouseEvent('mousedown',
            {bubbles: true, cancelable: true, buttons: 1, detail}));
        const out = {
          dragPress: press(area, 1),
          dragDoublePress: press(area, 2),
          edgePress: press(document.body, 1),
          move: !window.dispatchEvent(new MouseEvent('mousemove', {bubbles: true})),
        };
        ipc.postMessage('synthetic-done');
        return out;)");
    EXPECT_EQ(prevented, json({{"dragPress", false},
                               {"dragDoublePress", false},
                               {"edgePress", false},
                               {"move", false}}))
        << "the drag-area script took a script-made press";
    const auto synthetic = posted.until("synthetic-done");
    EXPECT_FALSE(contains_any(synthetic, {"startDragging", "__toggleMaximize",
                                          "__WEBVIEW_LEFT_MOUSE_DOWN__", "__WEBVIEW_MOUSE_MOVE__"}))
        << synthetic.size() << " texts, the first: " << synthetic.front();
    EXPECT_FALSE(page.window().is_maximized().value());

    // The user's own presses still count: on a drag area, and at the window's edge.
    const json area = eval(R"(
        const r = document.querySelector('[data-vessa-drag-region]').getBoundingClientRect();
        return {x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2),
                h: innerHeight};)");
    gint left = 0;
    gint top = 0;
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(view)), &left, &top);
    xdotool({"mousemove", "--sync", std::to_string(left + area["x"].get<int>()),
             std::to_string(top + area["y"].get<int>()), "click", "1"});
    EXPECT_TRUE(contains_any(posted.until("startDragging"), {"startDragging"}));
    xdotool({"mousemove", "--sync", std::to_string(left + 1),
             std::to_string(top + area["h"].get<int>() / 2), "mousedown", "1", "mouseup", "1"});
    EXPECT_TRUE(
        contains_any(posted.until("__WEBVIEW_LEFT_MOUSE_DOWN__"), {"__WEBVIEW_LEFT_MOUSE_DOWN__"}));
}

}  // namespace
}  // namespace qorvi::gtk
