#include "bridge/page_bridge.hpp"

#include <gtest/gtest.h>

#include "bridge/answer_script.hpp"
#include "bridge/page_script.hpp"
#include "recording_fake.hpp"

namespace qorvi::bridge {
namespace {

using runtime::testing::RecordingApp;
using runtime::testing::RecordingWindow;

constexpr const char* origin = "qorvi://localhost";

std::string manage(const std::string& type, const std::string& label = "halvenro",
                   unsigned callback = 11, unsigned error = 22) {
    return R"({"cmd":"vessa","callback":)" + std::to_string(callback) + R"(,"error":)" +
           std::to_string(error) + R"(,"__vessaModule":"Window","message":{"cmd":"manage",)" +
           R"("data":{"label":")" + label + R"(","cmd":{"type":")" + type + R"("}}}})";
}

class PageBridgeTest : public ::testing::Test {
protected:
    PageBridge bridge{app::compiled_page_access_settings(),
                      app::OpenPattern::compile(app::open_pattern_text).value(), origin};
    RecordingApp app;
    std::shared_ptr<RecordingWindow> window = app.add_window("halvenro", "qorvi://localhost/");

    void send(const std::string& text) {
        bridge.handle_message(app, window, text);
        app.drain_pool();
    }
    // The answer scripts evaluated so far, and forget them.
    std::vector<std::string> answers() {
        auto scripts = std::move(window->scripts);
        window->scripts.clear();
        return scripts;
    }
    std::vector<std::string> window_calls() {
        std::vector<std::string> calls;
        for (const auto& call : window->calls) {
            if (call != "evaluate_script" && call != "current_address") {
                calls.push_back(call);
            }
        }
        window->calls.clear();
        return calls;
    }
};

bool answers_id(const std::string& script, unsigned id, const std::string& value) {
    return script.find("window[\"_" + std::to_string(id) + "\"]") != std::string::npos &&
           script.find("f(" + value + ")") != std::string::npos;
}

TEST_F(PageBridgeTest, WindowOperationsRunOnTheWindowAndAnswer) {
    const struct {
        const char* type;
        bool maximized_before;
        bool resizable;
        std::vector<std::string> calls;
        const char* answer;
        bool visible = true;
    } cases[] = {
        {"hide", false, true, {"hide"}, "null"},
        {"close", false, true, {"close"}, nullptr},  // the window is gone: nobody to answer
        {"startDragging", false, true, {"start_dragging"}, "null"},
        {"toggleMaximize", false, true, {"is_maximized", "maximize"}, "null"},
        {"toggleMaximize", true, true, {"is_maximized", "unmaximize"}, "null"},
        {"toggleMaximize", false, false, {"is_maximized", "maximize"}, "null"},  // not consulted
        {"__toggleMaximize", false, true, {"is_resizable", "is_maximized", "maximize"}, "null"},
        {"__toggleMaximize", true, true, {"is_resizable", "is_maximized", "unmaximize"}, "null"},
        {"__toggleMaximize", false, false, {"is_resizable"}, "null"},
        // Each query both ways, so an answer that ignores the window shows.
        {"isMaximized", true, true, {"is_maximized"}, "true"},
        {"isMaximized", false, true, {"is_maximized"}, "false"},
        {"isResizable", false, false, {"is_resizable"}, "false"},
        {"isResizable", false, true, {"is_resizable"}, "true"},
        {"isVisible", false, true, {"is_visible"}, "true", true},
        {"isVisible", false, true, {"is_visible"}, "false", false},
    };
    for (const auto& c : cases) {
        window = app.add_window("halvenro", "qorvi://localhost/");
        window->maximized = c.maximized_before;
        window->resizable = c.resizable;
        window->visible = c.visible;
        send(manage(c.type));
        EXPECT_EQ(window_calls(), c.calls) << c.type;
        const auto scripts = answers();
        if (c.answer == nullptr) {
            EXPECT_TRUE(scripts.empty()) << c.type;
            continue;
        }
        ASSERT_EQ(scripts.size(), 1U) << c.type;
        EXPECT_TRUE(answers_id(scripts[0], 11, c.answer)) << scripts[0];
    }
}

TEST_F(PageBridgeTest, CommandsRunOnThePoolAndWindowWorkOnTheUiThread) {
    bridge.handle_message(app, window, manage("hide"));
    EXPECT_EQ(app.pool.size(), 1U);
    EXPECT_TRUE(window->visible) << "nothing happens before the task runs";
    app.drain_pool();
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(app.ui_calls, 1) << "one hop carries the operation and its answer";
}

TEST_F(PageBridgeTest, TwoToggleMaximizeClicksMaximizeThenRestore) {
    send(manage("toggleMaximize"));
    EXPECT_TRUE(window->maximized);
    send(manage("toggleMaximize"));
    EXPECT_FALSE(window->maximized);
}

TEST_F(PageBridgeTest, TargetsByLabelOrTheRequestingWindow) {
    const auto other = app.add_window("other", "qorvi://localhost/");
    send(manage("hide", "other"));
    EXPECT_FALSE(other->visible);
    EXPECT_TRUE(window->visible);
    send(manage("hide", ""));
    EXPECT_FALSE(window->visible);

    send(manage("hide", "nobody", 5, 6));
    const auto scripts = answers();
    ASSERT_FALSE(scripts.empty());
    EXPECT_TRUE(answers_id(scripts.back(), 6, R"("no window is labelled \"nobody\"")"))
        << scripts.back();
}

TEST_F(PageBridgeTest, RefusalsAndFailuresAnswerTheErrorIdOnce) {
    window->failing = {"hide"};
    send(manage("hide", "halvenro", 1, 2));
    send(R"({"cmd":"vessa","callback":3,"error":4,"__vessaModule":"Nope","message":{"cmd":"x"}})");
    send(manage("minimize", "halvenro", 5, 6));
    const auto scripts = answers();
    ASSERT_EQ(scripts.size(), 3U);
    EXPECT_TRUE(answers_id(scripts[0], 2, R"("hide failed on window halvenro")")) << scripts[0];
    EXPECT_TRUE(answers_id(scripts[1], 4, R"("unknown operation group \"Nope\"")")) << scripts[1];
    EXPECT_TRUE(answers_id(scripts[2], 6, R"("the Window group has no operation \"minimize\"")"))
        << scripts[2];
    EXPECT_EQ(window_calls(), (std::vector<std::string>{"hide"}));
}

TEST_F(PageBridgeTest, TextThatIsNoRequestWritesAConsoleErrorAndIsNotAnswered) {
    send("{not json");
    const auto scripts = answers();
    ASSERT_EQ(scripts.size(), 1U);
    EXPECT_EQ(scripts[0].rfind("console.error(", 0), 0U);
    EXPECT_TRUE(app.pool.empty());
}

TEST_F(PageBridgeTest, DocumentsOfOtherOriginsAreRefusedEverything) {
    for (const char* address :
         {"https://music.halvenro.com/", "qorvi://evil/", "http://localhost/", "about:blank", ""}) {
        window->navigate(address);
        send(manage("hide", "halvenro", 7, 8));
        const auto scripts = answers();
        ASSERT_EQ(scripts.size(), 1U) << address;
        EXPECT_TRUE(answers_id(scripts[0], 8,
                               "\"window \\\"halvenro\\\" at " + std::string(address) +
                                   " is not allowed to use the bridge: only the "
                                   "application's own page may\""))
            << scripts[0];
        EXPECT_TRUE(window->visible) << address;
        EXPECT_TRUE(app.pool.empty());
    }
}

TEST_F(PageBridgeTest, AnAddressThatCannotBeReadIsRefusedLikeAForeignOne) {
    window->failing.emplace_back("current_address");
    send(manage("hide", "halvenro", 7, 8));
    const auto scripts = answers();
    ASSERT_EQ(scripts.size(), 1U);
    EXPECT_TRUE(answers_id(scripts[0], 8,
                           "\"window \\\"halvenro\\\" at an unknown address is not allowed to "
                           "use the bridge: only the application's own page may\""))
        << scripts[0];
    EXPECT_TRUE(window->visible);
    EXPECT_TRUE(app.pool.empty());
    EXPECT_EQ(window_calls(), std::vector<std::string>{});
}

TEST_F(PageBridgeTest, ADefaultHandlerThatCannotOpenIsAnsweredThroughTheErrorId) {
    app.open_failure = "no application handles https";
    send(R"({"cmd":"vessa","callback":1,"error":2,"__vessaModule":"Shell",)"
         R"("message":{"cmd":"open","path":"https://ab"}})");
    const auto scripts = answers();
    ASSERT_EQ(scripts.size(), 1U);
    EXPECT_TRUE(answers_id(scripts[0], 2, R"("no application handles https")")) << scripts[0];
    EXPECT_TRUE(app.opened.empty());
}

TEST_F(PageBridgeTest, ShellOpenFollowsTheOpenPattern) {
    const auto open = [&](const std::string& path) {
        send(
            R"({"cmd":"vessa","callback":1,"error":2,"__vessaModule":"Shell","message":{"cmd":"open","path":")" +
            path + R"("}})");
        return answers().at(0);
    };
    EXPECT_TRUE(answers_id(open("https://ab"), 1, "null"));
    EXPECT_TRUE(
        answers_id(open("mailto:"), 2, R"("the open pattern does not allow this address")"));
    EXPECT_TRUE(answers_id(open("file:///etc/passwd"), 2,
                           R"("the open pattern does not allow this address")"));
    EXPECT_EQ(app.opened, (std::vector<std::string>{"https://ab"}));
}

TEST(AnswerScript, QuotesValuesSafely) {
    // Line and paragraph separators would end a script line in older engines; they are escaped.
    const std::string text = json_string("a\u2028b\"c</script>\xff");
    EXPECT_EQ(text, R"("a\u2028b\"c</script>\ufffd")");
    const std::string script = answer_script(42, "null");
    EXPECT_NE(script.find("window[\"_42\"]"), std::string::npos);
    EXPECT_NE(script.find("console.warn(\"no callback for id 42"), std::string::npos);
}

TEST(ConsoleWarning, QuotesItsText) {
    EXPECT_EQ(console_warning_script("could not open \"x\"\n</script>"),
              R"(console.warn("could not open \"x\"\n</script>");)");
}

TEST(PageScript, EveryPlaceholderIsFilledIn) {
    // One left behind is a syntax or reference error: the page would get no bridge at all.
    const std::string script =
        page_script("0123abcd", {"halvenro"}, "halvenro", origin, "https://music.test");
    EXPECT_EQ(script.find("__QORVI_"), std::string::npos);
    EXPECT_NE(script.find("'0123abcd'"), std::string::npos);
    EXPECT_NE(script.find(R"("qorvi://localhost")"), std::string::npos);
    EXPECT_NE(script.find(R"(const preconnect = "https://music.test";)"), std::string::npos);
    // No origin: an empty text, which the script takes as no hint.
    EXPECT_NE(page_script("0123abcd", {"halvenro"}, "halvenro", origin, "")
                  .find(R"(const preconnect = "";)"),
              std::string::npos);
}

}  // namespace
}  // namespace qorvi::bridge
