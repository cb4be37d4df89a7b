#include "bridge/page_bridge.hpp"

#include <functional>
#include <stdexcept>
#include <variant>

#include "bridge/answer_script.hpp"

namespace qorvi::bridge {
namespace {

using runtime::AppHandle;
using runtime::WindowHandle;

// A command's result: the JSON text of its value, or the failure text.
using CommandResult = Outcome<std::string>;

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
        case WindowOperation::Hide:
            return null_or_failure(window.hide());
        case WindowOperation::Close:
            return null_or_failure(window.close());
        case WindowOperation::StartDragging:
            return null_or_failure(window.start_dragging());
        case WindowOperation::ToggleMaximize:
            return null_or_failure(toggle_maximize(window));
        case WindowOperation::ToggleMaximizeIfResizable: {
            const auto resizable = window.is_resizable();
            if (!resizable) {
                return resizable.failure();
            }
            return null_or_failure(resizable.value() ? toggle_maximize(window) : Status(Done{}));
        }
        case WindowOperation::IsVisible:
            return boolean_or_failure(window.is_visible());
        case WindowOperation::IsMaximized:
            return boolean_or_failure(window.is_maximized());
        case WindowOperation::IsResizable:
            return boolean_or_failure(window.is_resizable());
    }
    return Failure{"unknown window operation"};
}

// Answers one request through exactly one of its ids. Runs on the UI thread.
void answer(AppHandle& app, const std::string& label, const BridgeRequest& request,
            const CommandResult& result) {
    // The window may have closed meanwhile; then nobody is left to answer.
    const auto window = app.find_window(label);
    if (!window) {
        return;
    }
    const std::string script =
        result ? answer_script(request.callback, result.value())
               : answer_script(request.error, json_string(result.failure().description));
    (void)window->evaluate_script(script);
}

// Carries out a request on the pool. Work that needs the window goes to the UI thread together
// with its answer, so a request crosses threads once each way and no pool thread waits.
struct Execute {
    AppHandle& app;
    std::shared_ptr<const BridgeRequest> request;
    std::string source_label;
    const app::OpenPattern& open_pattern;

    void on_ui(std::function<CommandResult()> work) const {
        app.run_on_ui_thread([app = &app, request = request, label = source_label,
                              work = std::move(work)] { answer(*app, label, *request, work()); });
    }

    void operator()(const WindowManage& manage) const {
        const std::string label = manage.label.value_or(source_label);
        on_ui([app = &app, label, operation = manage.operation]() -> CommandResult {
            const auto target = app->find_window(label);
            if (!target) {
                return Failure{"no window is labelled \"" + label + "\""};
            }
            return apply(*target, operation);
        });
    }

    void operator()(const ShellOpen& open) const {
        if (!open_pattern.matches(open.path)) {
            on_ui([] {
                return CommandResult(Failure{"the open pattern does not allow this address"});
            });
            return;
        }
        on_ui([app = &app, path = open.path] {
            return null_or_failure(app->open_with_default_handler(path));
        });
    }

    void operator()(const Refusal& refusal) const {
        on_ui([reason = refusal.reason] { return CommandResult(Failure{reason}); });
    }
};

}  // namespace

PageBridge::PageBridge(app::PageAccessSettings access, app::OpenPattern open_pattern,
                       const std::string& app_origin)
    : access_(std::move(access)), open_pattern_(std::move(open_pattern)) {
    auto origin = parse_address(app_origin);
    if (!origin) {
        throw std::invalid_argument("the application origin is not an absolute address");
    }
    origin_ = std::move(*origin);
}

bool PageBridge::is_local(std::string_view top_level_address) const {
    return on_origin(top_level_address, origin_);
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
        answer(app, label, request,
               Failure{"window \"" + label + "\" at " + shown +
                       " is not allowed to use the bridge: only the application's own page may"});
        return;
    }

    auto shared = std::make_shared<const BridgeRequest>(std::move(request));
    app.spawn([&app, label, shared, this] {
        std::visit(Execute{app, shared, label, open_pattern_}, shared->command);
    });
}

}  // namespace qorvi::bridge
