#include "bridge/page_bridge.hpp"

#include <future>
#include <stdexcept>
#include <variant>

#include "bridge/answer_script.hpp"

namespace qorvi::bridge {
namespace {

using runtime::AppHandle;
using runtime::WindowHandle;

// A command's result: the JSON text of its value, or the failure text.
using CommandResult = Outcome<std::string>;

// Runs `work` on the UI thread and waits for its result. On the UI thread itself the work runs
// at once, so this never waits on itself.
template <class Work>
auto on_ui_thread(AppHandle& app, Work work) -> decltype(work()) {
    using Result = decltype(work());
    std::promise<Result> promise;
    auto future = promise.get_future();
    app.run_on_ui_thread([&] { promise.set_value(work()); });
    return future.get();
}

Status toggle_maximize(WindowHandle& window) {
    const auto maximized = window.is_maximized();
    if (!maximized) {
        return maximized.failure();
    }
    return maximized.value() ? window.unmaximize() : window.maximize();
}

CommandResult null_or_failure(const Status& status) {
    if (!status) {
        return status.failure();
    }
    return std::string("null");
}

CommandResult boolean_or_failure(const Outcome<bool>& answer) {
    if (!answer) {
        return answer.failure();
    }
    return std::string(answer.value() ? "true" : "false");
}

CommandResult apply(WindowHandle& window, WindowOperation operation) {
    switch (operation) {
        case WindowOperation::Hide: return null_or_failure(window.hide());
        case WindowOperation::Close: return null_or_failure(window.close());
        case WindowOperation::StartDragging: return null_or_failure(window.start_dragging());
        case WindowOperation::ToggleMaximize: return null_or_failure(toggle_maximize(window));
        case WindowOperation::ToggleMaximizeIfResizable: {
            const auto resizable = window.is_resizable();
            if (!resizable) {
                return resizable.failure();
            }
            return null_or_failure(resizable.value() ? toggle_maximize(window) : Status(Done{}));
        }
        case WindowOperation::IsVisible: return boolean_or_failure(window.is_visible());
        case WindowOperation::IsMaximized: return boolean_or_failure(window.is_maximized());
        case WindowOperation::IsResizable: return boolean_or_failure(window.is_resizable());
    }
    return Failure{"unknown window operation"};
}

struct Execute {
    AppHandle& app;
    const std::string& source_label;
    const app::OpenPattern& open_pattern;

    CommandResult operator()(const WindowManage& manage) const {
        const std::string label = manage.label.value_or(source_label);
        return on_ui_thread(app, [&]() -> CommandResult {
            const auto target = app.find_window(label);
            if (!target) {
                return Failure{"no window is labelled \"" + label + "\""};
            }
            return apply(*target, manage.operation);
        });
    }

    CommandResult operator()(const ShellOpen& open) const {
        if (!open_pattern.matches(open.path)) {
            return Failure{"the open pattern does not allow this address"};
        }
        return null_or_failure(
            on_ui_thread(app, [&] { return app.open_with_default_handler(open.path); }));
    }

    CommandResult operator()(const Refusal& refusal) const { return Failure{refusal.reason}; }
};

void answer(AppHandle& app, const std::string& label, CallbackId id, std::string json_value) {
    app.run_on_ui_thread([&app, label, id, value = std::move(json_value)] {
        // The window may have closed meanwhile; then nobody is left to answer.
        if (const auto window = app.find_window(label)) {
            (void)window->evaluate_script(answer_script(id, value));
        }
    });
}

}  // namespace

PageBridge::PageBridge(app::PageAccessSettings access, app::OpenPattern open_pattern,
                       std::string app_origin)
    : access_(std::move(access)), open_pattern_(std::move(open_pattern)) {
    auto origin = parse_address(app_origin);
    if (!origin) {
        throw std::invalid_argument("the application origin is not an absolute address");
    }
    origin_ = std::move(*origin);
}

bool PageBridge::is_local(std::string_view top_level_address) const {
    const auto address = parse_address(top_level_address);
    return address && same_origin(*address, origin_);
}

void PageBridge::handle_message(AppHandle& app, const std::shared_ptr<WindowHandle>& source,
                                std::string_view text) const {
    auto parsed = parse_bridge_request(text, access_);
    if (!parsed) {
        (void)source->evaluate_script(console_error_script(parsed.failure().description));
        return;
    }
    BridgeRequest request = std::move(parsed).value();
    const std::string label = source->label();

    const auto address = source->current_address();
    const std::string shown = address ? address.value() : "an unknown address";
    if (!address || !is_local(address.value())) {
        answer(app, label, request.error,
               json_string("window \"" + label + "\" at " + shown +
                           " is not allowed to use the bridge: only the application's own page "
                           "may"));
        return;
    }

    app.spawn([&app, label, request = std::move(request), this] {
        const CommandResult result =
            std::visit(Execute{app, label, open_pattern_}, request.command);
        if (result) {
            answer(app, label, request.callback, result.value());
        } else {
            answer(app, label, request.error, json_string(result.failure().description));
        }
    });
}

}  // namespace qorvi::bridge
