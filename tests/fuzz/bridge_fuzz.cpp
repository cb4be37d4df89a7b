// One text as a window's top-level document posts it (secret prefix already removed), through
// the parser and through the bridge with a recording seam. What must hold for every text: the
// parser and the bridge agree, a text is answered at most once, and the answer goes through the
// id the outcome calls for with a value that is valid JSON in ASCII only.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

#include "app/open_pattern.hpp"
#include "app/page_access_settings.hpp"
#include "bridge/answer_script.hpp"
#include "bridge/bridge_request.hpp"
#include "bridge/page_bridge.hpp"
#include "fuzz_check.hpp"
#include "runtime/recording_fake.hpp"

namespace {

using namespace qorvi;
using fuzz::check;

constexpr std::string_view app_origin = "qorvi://localhost";
constexpr std::string_view main_label = "halvenro";

struct Expected {
    enum class Through { Callback, Error, Nobody } through = Through::Nobody;
    std::string value;  // the JSON text handed to the page's function
};

bool ascii_only(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

struct WindowState {
    bool visible;
    bool maximized;
    bool resizable;
};

Expected expected_for(const bridge::BridgeRequest& request, const app::OpenPattern& pattern,
                      const WindowState& before) {
    using Through = Expected::Through;
    const auto fail = [](std::string_view reason) {
        return Expected{Through::Error, bridge::json_string(reason)};
    };
    if (const auto* refusal = std::get_if<bridge::Refusal>(&request.command)) {
        return fail(refusal->reason);
    }
    if (const auto* open = std::get_if<bridge::ShellOpen>(&request.command)) {
        return pattern.matches(open->path) ? Expected{Through::Callback, "null"}
                                           : fail("the open pattern does not allow this address");
    }
    const auto& manage = std::get<bridge::WindowManage>(request.command);
    const std::string target = manage.label.value_or(std::string(main_label));
    if (target != main_label) {
        return fail("no window is labelled \"" + target + "\"");
    }
    using Op = bridge::WindowOperation;
    switch (manage.operation) {
        case Op::Close:
            return {};  // the window is gone, so nobody is left to answer
        case Op::IsVisible:
            return {Through::Callback, before.visible ? "true" : "false"};
        case Op::IsMaximized:
            return {Through::Callback, before.maximized ? "true" : "false"};
        case Op::IsResizable:
            return {Through::Callback, before.resizable ? "true" : "false"};
        default:
            return {Through::Callback, "null"};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const app::PageAccessSettings access = app::compiled_page_access_settings();
    static const app::OpenPattern pattern =
        app::OpenPattern::compile(app::open_pattern_text).value();
    static const bridge::PageBridge page_bridge(access, pattern, std::string(app_origin));

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto parsed = bridge::parse_bridge_request(text, access);

    runtime::testing::RecordingApp app;
    const auto window = app.add_window(std::string(main_label), std::string(app_origin) + "/");
    // The state varies with the input so that every query answer is reachable.
    const WindowState before{size % 5 != 0, size % 2 == 1, size % 3 != 0};
    window->visible = before.visible;
    window->maximized = before.maximized;
    window->resizable = before.resizable;

    page_bridge.handle_message(app, window, text);
    app.drain_pool();
    for (const auto& script : window->scripts) {
        check(ascii_only(script), "every script the page gets is ASCII");
    }

    if (!parsed) {
        check(window->scripts.size() == 1, "a text that is no request gets one console error");
        check(window->scripts[0] == bridge::console_error_script(parsed.failure().description),
              "the console error says why the text was not read");
        check(app.ui_calls == 0 && app.opened.empty(), "a text that is no request does nothing");
        return 0;
    }

    const bridge::BridgeRequest& request = parsed.value();
    const Expected expected = expected_for(request, pattern, before);
    check(window->scripts.size() <= 1, "a request is answered at most once");
    if (expected.through == Expected::Through::Nobody) {
        check(window->scripts.empty() && window->closed, "a closed window gets no answer");
        return 0;
    }
    check(window->scripts.size() == 1, "a request to a live window is answered");
    const auto id =
        expected.through == Expected::Through::Callback ? request.callback : request.error;
    check(window->scripts[0] == bridge::answer_script(id, expected.value),
          "the answer goes through the id the outcome calls for, with the outcome's value");
    check(!nlohmann::json::parse(expected.value, nullptr, false).is_discarded(),
          "the answered value is JSON");

    const auto* open = std::get_if<bridge::ShellOpen>(&request.command);
    const bool opens = open != nullptr && expected.through == Expected::Through::Callback;
    check(opens ? app.opened == std::vector<std::string>{open->path} : app.opened.empty(),
          "only an address the open pattern allows is opened, once");
    return 0;
}
