// One text as a window's top-level document posts it (secret prefix already removed), through
// the parser and through the bridge with a recording seam. What must hold for every text, read
// from what the page is given rather than from a second copy of the bridge's rules: a text is
// answered at most once, through one of the request's two ids, with a value that is JSON in ASCII
// only; a refusal goes through the error id and changes nothing; only a live window is answered;
// an address is opened only when the answer says so. Exact answers are the unit tables' business.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/open_pattern.hpp"
#include "app/page_access_settings.hpp"
#include "bridge/answer_script.hpp"
#include "bridge/bridge_request.hpp"
#include "bridge/page_bridge.hpp"
#include "fuzz_check.hpp"
#include "recording_fake.hpp"

namespace {

using namespace qorvi;
using fuzz::check;

constexpr std::string_view app_origin = "qorvi://localhost";
constexpr std::string_view main_label = "halvenro";

bool ascii_only(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What an answer script hands the page: the callback id it calls and the value's JSON text.
struct Received {
    std::uint64_t id = 0;
    std::string value;
};

std::optional<Received> received_by_page(std::string_view script) {
    static constexpr std::string_view name_at = "window[\"_";
    static constexpr std::string_view call_at = "{f(";
    static constexpr std::string_view call_end = ");}else{";
    const auto name = script.find(name_at);
    const auto call = script.find(call_at);
    const auto end = script.rfind(call_end);
    if (name == std::string_view::npos || call == std::string_view::npos ||
        end == std::string_view::npos || end < call) {
        return std::nullopt;
    }
    Received out;
    std::size_t i = name + name_at.size();
    for (; i < script.size() && script[i] >= '0' && script[i] <= '9'; ++i) {
        out.id = out.id * 10 + static_cast<std::uint64_t>(script[i] - '0');
    }
    if (i == name + name_at.size() || script.substr(i, 2) != "\"]") {
        return std::nullopt;
    }
    out.value = std::string(script.substr(call + call_at.size(), end - call - call_at.size()));
    return out;
}

// Window calls that change something; the rest only ask.
bool changed_the_window(const std::vector<std::string>& calls) {
    static constexpr std::array<std::string_view, 6> changes = {
        "hide", "show", "close", "maximize", "unmaximize", "start_dragging"};
    return std::ranges::any_of(calls, [](const std::string& call) {
        return std::ranges::find(changes, call) != changes.end();
    });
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
    window->visible = size % 5 != 0;
    window->maximized = size % 2 == 1;
    window->resizable = size % 3 != 0;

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
    check(window->scripts.size() <= 1, "a request is answered at most once");
    if (window->scripts.empty()) {
        check(window->closed, "a request to a live window is answered");
        check(app.opened.empty(), "closing the window opens nothing");
        return 0;
    }
    const auto answer = received_by_page(window->scripts[0]);
    check(answer.has_value(), "the answer calls one callback id with one value");
    check(answer->id == request.callback || answer->id == request.error,
          "the answer goes through one of the request's two ids");
    const auto value = nlohmann::json::parse(answer->value, nullptr, false);
    check(!value.is_discarded(), "the value the page is given is JSON");
    // With both ids the same the id cannot tell; no command's success is a text.
    const bool failed =
        answer->id == request.error && (request.error != request.callback || value.is_string());
    if (failed) {
        check(value.is_string(), "a failure reaches the page as a text");
        check(!changed_the_window(window->calls) && app.opened.empty(),
              "a refused or failed request changes nothing");
    }

    if (std::holds_alternative<bridge::Refusal>(request.command)) {
        check(answer->id == request.error, "a refusal goes through the error id");
        check(window->calls == std::vector<std::string>{"current_address", "evaluate_script"},
              "a refusal asks the window nothing but its address");
    }
    if (const auto* manage = std::get_if<bridge::WindowManage>(&request.command);
        manage != nullptr && manage->label && !manage->label->empty() &&
        *manage->label != main_label) {
        check(answer->id == request.error, "a label no window has is refused");
    }
    const auto* open = std::get_if<bridge::ShellOpen>(&request.command);
    if (open != nullptr && !failed) {
        check(app.opened == std::vector<std::string>{open->path},
              "an allowed address is opened once");
    } else {
        check(app.opened.empty(), "only an allowed open request opens anything");
    }
    return 0;
}
