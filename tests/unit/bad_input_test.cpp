// Hostile input at the two places outside text enters: the page's bridge texts and the page
// store's request addresses. Complements bridge_request_test.cpp, page_bridge_test.cpp and
// page_store_test.cpp with what they leave out.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/page_access_settings.hpp"
#include "bridge/bridge_request.hpp"
#include "bridge/page_bridge.hpp"
#include "recording_fake.hpp"
#include "store/asset_table.hpp"
#include "store/page_store.hpp"

namespace qorvi {
namespace {

using nlohmann::json;

const app::PageAccessSettings access = app::compiled_page_access_settings();

const json base_request = json::parse(R"({
  "cmd": "vessa", "callback": 1, "error": 2, "__vessaModule": "Window",
  "message": {"cmd": "manage", "data": {"label": "halvenro", "cmd": {"type": "hide"}}}})");

const json base_open = json::parse(R"({
  "cmd": "vessa", "callback": 1, "error": 2, "__vessaModule": "Shell",
  "message": {"cmd": "open", "path": "https://ab", "with": null}})");

enum class Outcome { NotARequest, Refused };

// Every field, one at a time, given a value of each wrong type. A wrong type at the top makes
// no request (there is nothing trustworthy to answer through); inside the message it is refused.
TEST(BadInput, EveryFieldOfTheWrongTypeIsRejected) {
    const json all_kinds = {nullptr, true, 0, -1, 1.5, "text", json::array(), json::object()};
    const struct {
        const json* base;
        const char* pointer;
        std::vector<json> accepted;  // the kinds that are of the right type
        Outcome outcome;
    } fields[] = {
        {&base_request, "/cmd", {}, Outcome::NotARequest},
        {&base_request, "/callback", {0}, Outcome::NotARequest},
        {&base_request, "/error", {0}, Outcome::NotARequest},
        {&base_request, "/__vessaModule", {"text"}, Outcome::NotARequest},
        {&base_request, "/message", {}, Outcome::NotARequest},
        {&base_request, "/message/cmd", {"text"}, Outcome::NotARequest},
        {&base_request, "/message/data", {}, Outcome::Refused},
        {&base_request, "/message/data/label", {nullptr, "text"}, Outcome::Refused},
        {&base_request, "/message/data/cmd", {}, Outcome::Refused},
        {&base_request, "/message/data/cmd/type", {}, Outcome::Refused},
        {&base_open, "/message/path", {"text"}, Outcome::Refused},
        {&base_open, "/message/with", {nullptr}, Outcome::Refused},
    };
    for (const auto& field : fields) {
        for (const auto& value : all_kinds) {
            if (std::find(field.accepted.begin(), field.accepted.end(), value) !=
                field.accepted.end()) {
                continue;
            }
            json request = *field.base;
            request[json::json_pointer(field.pointer)] = value;
            const std::string text = request.dump();
            const auto parsed = bridge::parse_bridge_request(text, access);
            if (field.outcome == Outcome::NotARequest) {
                EXPECT_FALSE(parsed) << text;
                continue;
            }
            ASSERT_TRUE(parsed) << text;
            EXPECT_TRUE(std::holds_alternative<bridge::Refusal>(parsed.value().command)) << text;
        }
    }
}

TEST(BadInput, CallbackIdsOutsideUnsigned32BitsAreNoRequest) {
    const struct {
        std::string callback;
        std::string error;
        bool request;
    } cases[] = {
        {"0", "4294967295", true},
        {"-0", "7", true},  // JSON's negative zero is the integer 0
        {"1", "4294967296", false},
        {"1", "-1", false},
        {"1", "18446744073709551615", false},
        {"1", "18446744073709551616", false},  // read as a floating-point number
        {"-9223372036854775808", "1", false},
        {"-9223372036854775809", "1", false},
        {"1e2", "1", false},
        {"1", "2.0", false},
        {"1", "1" + std::string(400, '0'), false},
    };
    for (const auto& c : cases) {
        const std::string text = R"({"cmd":"vessa","callback":)" + c.callback + R"(,"error":)" +
                                 c.error + R"(,"__vessaModule":"Window","message":{"cmd":"x"}})";
        EXPECT_EQ(static_cast<bool>(bridge::parse_bridge_request(text, access)), c.request)
            << text.substr(0, 120);
    }
}

// Tens of megabytes, and nesting deep inside an otherwise sound request: read without a crash,
// answered with a refusal or not read at all.
TEST(BadInput, HugeAndDeeplyNestedTextsAreReadOrRejected) {
    const std::size_t huge = 20U << 20U;
    const std::string big(huge, 'a');
    const std::string deep_arrays = std::string(100000, '[') + std::string(100000, ']');
    std::string deep_objects;
    for (int i = 0; i < 100000; ++i) {
        deep_objects += R"({"a":)";
    }
    deep_objects += "0" + std::string(100000, '}');
    const auto with = [](const std::string& group, const std::string& data) {
        return R"({"cmd":"vessa","callback":1,"error":2,"__vessaModule":")" + group +
               R"(","message":{"cmd":"manage","data":)" + data + "}}";
    };
    enum class Read { No, Refused, Hide };
    const struct {
        std::string text;
        Read read;
    } cases[] = {
        {big, Read::No},
        {std::string(huge, ' ') + "{", Read::No},
        {with(big, "{}"), Read::Refused},
        {with("Window", R"({"cmd":{"type":"hide"},"payload":)" + deep_arrays + "}"), Read::Hide},
        {with("Window", R"({"cmd":{"type":"hide"},"payload":)" + deep_objects + "}"), Read::Hide},
        {with("Window", R"({"cmd":)" + deep_objects + "}"), Read::Refused},
        {with("Window", deep_arrays), Read::Refused},
        {with("Window", std::string(100000, '[')), Read::No},
    };
    for (const auto& c : cases) {
        const auto parsed = bridge::parse_bridge_request(c.text, access);
        const std::string shown = c.text.substr(0, 120);
        ASSERT_EQ(static_cast<bool>(parsed), c.read != Read::No) << shown;
        if (c.read == Read::Refused) {
            EXPECT_TRUE(std::holds_alternative<bridge::Refusal>(parsed.value().command)) << shown;
        } else if (c.read == Read::Hide) {
            const auto* manage = std::get_if<bridge::WindowManage>(&parsed.value().command);
            ASSERT_NE(manage, nullptr) << shown;
            EXPECT_EQ(manage->operation, bridge::WindowOperation::Hide) << shown;
        }
    }
}

// Labels are compared exactly: no folding, trimming or cutting at NUL finds the window.
TEST(BadInput, LabelsNoWindowHasAreAnsweredThroughTheErrorId) {
    const bridge::PageBridge page_bridge(
        access, app::OpenPattern::compile(app::open_pattern_text).value(), "qorvi://localhost");
    for (const std::string& label : std::initializer_list<std::string>{
             std::string("Halvenro"), std::string("halvenro "), std::string(" halvenro"),
             std::string("halvenro\0", 9), std::string("halvenr"), std::string("halvenro\xff"),
             std::string("*"), std::string(1 << 20, 'h')}) {
        runtime::testing::RecordingApp app;
        const auto window = app.add_window("halvenro", "qorvi://localhost/");
        json request = base_request;
        request["callback"] = 5;
        request["error"] = 6;
        request["message"]["data"]["label"] = label;
        page_bridge.handle_message(app, window,
                                   request.dump(-1, ' ', false, json::error_handler_t::replace));
        app.drain_pool();
        EXPECT_TRUE(window->visible);
        ASSERT_EQ(window->scripts.size(), 1U);
        EXPECT_NE(window->scripts[0].find("window[\"_6\"]"), std::string::npos);
        EXPECT_NE(window->scripts[0].find("no window is labelled"), std::string::npos);
    }
}

// Encoded separators, "..", NUL, overlong UTF-8 and broken escapes in the real table's paths:
// each names no key, so the index document is what comes back.
TEST(BadInput, StorePathsThatNameNoKeyGetTheIndex) {
    const store::PageStore page_store(
        std::make_shared<store::AssetTable>(store::embedded_page_assets()), "qorvi://localhost");
    const auto index = page_store.handle("qorvi://localhost/");
    ASSERT_TRUE(index);
    for (const std::string& path : std::initializer_list<std::string>{
             "/%2Fkelo.svg",
             "/assets%2F..%2Fkelo.svg",
             "/assets/%2E%2E/kelo.svg",
             "/assets/..%2Fkelo.svg",
             "/.%2E/kelo.svg",
             "/%5Ckelo.svg",
             "/kelo.svg%2F",
             "/kelo.svg%3Fv=1",
             "/kelo.svg%23top",
             "/%c0%afkelo.svg",
             "/%c0%ae%c0%ae/kelo.svg",
             "/%e0%80%ae/kelo.svg",
             "/kelo.svg%c0%80",
             "/kelo.svg%2500",
             std::string("/kelo.svg\0", 10),
             std::string("/kelo.svg\0.js", 13),
             "/kelo%2.svg",
             "/kelo%g1.svg",
             "/kelo%1g.svg",
             "/kelo%%6b.svg",
             "/kelo% 6.svg",
             "/kelo%+6.svg",
             "/kelo%-6.svg",
             "/kelo.sv%",
             "/%6B%45%4C%4F.svg",
         }) {
        const auto answer = page_store.handle("qorvi://localhost" + path);
        ASSERT_TRUE(answer) << path;
        EXPECT_EQ(answer.value().body, index.value().body) << path;
        EXPECT_EQ(answer.value().content_type, "text/html") << path;
    }
    // The same file through a correct escape, so the cases above are not misses by accident.
    const auto icon = page_store.handle("qorvi://localhost/%6B%65%6c%6F.svg");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon.value().content_type, "image/svg+xml");
}

}  // namespace
}  // namespace qorvi
