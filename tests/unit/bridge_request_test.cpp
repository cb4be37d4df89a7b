#include "bridge/bridge_request.hpp"

#include <gtest/gtest.h>

#include "app/page_access_settings.hpp"

namespace qorvi::bridge {
namespace {

const app::PageAccessSettings access = app::compiled_page_access_settings();

std::string request(const std::string& group, const std::string& message,
                    const std::string& ids = R"("callback":1,"error":2)") {
    return R"({"cmd":"vessa",)" + ids + R"(,"__vessaModule":")" + group + R"(","message":)" +
           message + "}";
}

std::string manage(const std::string& data) {
    return request("Window", R"({"cmd":"manage","data":)" + data + "}");
}

TEST(BridgeRequest, ParsesWindowManageAsTheButtonsSendIt) {
    const auto parsed = parse_bridge_request(
        R"({"cmd":"vessa","callback":4294967295,"error":0,"__vessaModule":"Window",)"
        R"("message":{"cmd":"manage","data":{"label":"halvenro","cmd":{"type":"hide"}}}})",
        access);
    ASSERT_TRUE(parsed) << parsed.failure().description;
    EXPECT_EQ(parsed.value().callback, 4294967295U);
    EXPECT_EQ(parsed.value().error, 0U);
    EXPECT_EQ(parsed.value().group, "Window");
    const auto& m = std::get<WindowManage>(parsed.value().command);
    EXPECT_EQ(m.label, "halvenro");
    EXPECT_EQ(m.operation, WindowOperation::Hide);
}

TEST(BridgeRequest, WindowOperationsAndLabels) {
    const struct {
        std::string data;
        std::optional<std::string> label;
        WindowOperation operation;
    } cases[] = {
        {R"({"cmd":{"type":"toggleMaximize"}})", std::nullopt, WindowOperation::ToggleMaximize},
        {R"({"label":"","cmd":{"type":"close"}})", std::nullopt, WindowOperation::Close},
        {R"({"label":null,"cmd":{"type":"startDragging"}})", std::nullopt,
         WindowOperation::StartDragging},
        {R"({"label":"other","cmd":{"type":"__toggleMaximize","payload":null}})", "other",
         WindowOperation::ToggleMaximizeIfResizable},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_bridge_request(manage(c.data), access);
        ASSERT_TRUE(parsed) << c.data;
        const auto* m = std::get_if<WindowManage>(&parsed.value().command);
        ASSERT_NE(m, nullptr) << c.data;
        EXPECT_EQ(m->label, c.label) << c.data;
        EXPECT_EQ(m->operation, c.operation) << c.data;
    }
}

// Well-formed requests that cannot be carried out are refused through their error id.
TEST(BridgeRequest, RefusalsNameWhatIsWrong) {
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {request("Updater", R"({"cmd":"check"})"), "unknown operation group \"Updater\""},
        {request("window", R"({"cmd":"manage"})"), "unknown operation group \"window\""},
        {request("", R"({"cmd":"x"})"), "unknown operation group \"\""},
        {request("Window", R"({"cmd":"setTitle"})"), "no command \"setTitle\""},
        {manage(R"({"cmd":{"type":"minimize"}})"), "no operation \"minimize\""},
        {manage(R"({"cmd":{"type":"Hide"}})"), "no operation \"Hide\""},
        {manage(R"({"cmd":{"type":7}})"), "needs \"cmd\""},
        {manage(R"({"cmd":"hide"})"), "needs \"cmd\""},
        {manage(R"({"label":5,"cmd":{"type":"hide"}})"), "\"label\" must be a string"},
        {manage(R"([])"), "needs a \"data\" object"},
        {request("Window", R"({"cmd":"manage"})"), "needs a \"data\" object"},
        {request("Fs", R"({"cmd":"readFile","path":"/etc/passwd"})"), "file-system scope"},
        {request("Http", R"({"cmd":"fetch","url":"https://x"})"), "http scope"},
        {request("Shell", R"({"cmd":"execute","program":"sh"})"), "shell scope allows no program"},
        {request("Shell", R"({"cmd":"open","path":"https://ab","with":"firefox"})"),
         "no program to open with"},
        {request("Shell", R"({"cmd":"open","path":5})"), "needs a \"path\" string"},
        {request("Clipboard", R"({"cmd":"readText"})"), "not provided by this program"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse_bridge_request(c.text, access);
        ASSERT_TRUE(parsed) << c.text;
        const auto* refusal = std::get_if<Refusal>(&parsed.value().command);
        ASSERT_NE(refusal, nullptr) << c.text;
        EXPECT_NE(refusal->reason.find(c.says), std::string::npos) << refusal->reason;
    }
}

// Texts that are no request at all get no answer: there is no id to answer through.
TEST(BridgeRequest, TextsThatAreNotRequestsFail) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    for (
        const std::string& text : std::initializer_list<std::string>{
            std::string(""),
            std::string("null"),
            std::string("[]"),
            std::string("\"vessa\""),
            std::string("{"),
            std::string("__WEBVIEW_MOUSE_MOVE__"),
            deep,
            std::string(R"({"cmd":"vessa","callback":1,"error":2,"__vessaModule":"Window"})"),
            std::string(
                R"({"cmd":"other","callback":1,"error":2,"__vessaModule":"Window","message":{"cmd":"manage"}})"),
            request("Window", R"({"cmd":"manage"})", R"("callback":-1,"error":2)"),
            request("Window", R"({"cmd":"manage"})", R"("callback":4294967296,"error":2)"),
            request("Window", R"({"cmd":"manage"})", R"("callback":1.5,"error":2)"),
            request("Window", R"({"cmd":"manage"})", R"("callback":"1","error":2)"),
            request("Window", R"({"cmd":"manage"})", R"("callback":1)"),
            request("Window", R"("manage")"),
            request("Window", R"({"cmd":["manage"]})"),
            std::string(
                R"({"cmd":"vessa","callback":1,"error":2,"__vessaModule":7,"message":{"cmd":"x"}})"),
            std::string("{\"cmd\":\"vessa\xff\"}"),
        }) {
        EXPECT_FALSE(parse_bridge_request(text, access)) << text.substr(0, 120);
    }
}

}  // namespace
}  // namespace qorvi::bridge
