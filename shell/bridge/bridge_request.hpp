#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/page_access_settings.hpp"
#include "common/outcome.hpp"

namespace qorvi::bridge {

using CallbackId = std::uint32_t;

enum class WindowOperation {
    Hide,
    ToggleMaximize,
    Close,
    StartDragging,
    // Sent by the drag areas' double press: toggles only while the window is resizable.
    ToggleMaximizeIfResizable,
    // State queries; the page itself sends none, but scripts of the page's origin may ask.
    IsVisible,
    IsMaximized,
    IsResizable,
};

inline constexpr std::array<std::pair<std::string_view, WindowOperation>, 8> window_operation_names{
    {
        {"hide", WindowOperation::Hide},
        {"toggleMaximize", WindowOperation::ToggleMaximize},
        {"close", WindowOperation::Close},
        {"startDragging", WindowOperation::StartDragging},
        {"__toggleMaximize", WindowOperation::ToggleMaximizeIfResizable},
        {"isVisible", WindowOperation::IsVisible},
        {"isMaximized", WindowOperation::IsMaximized},
        {"isResizable", WindowOperation::IsResizable},
    }};

std::optional<WindowOperation> window_operation_from_name(std::string_view name);
std::string_view window_operation_name(WindowOperation operation);

// Window "manage": one operation on the window named by label, or on the requesting window when
// the label is absent or empty.
struct WindowManage {
    std::optional<std::string> label;
    WindowOperation operation = WindowOperation::Hide;
};

// Shell "open": hand an address to the desktop's default handler, if the open pattern allows.
struct ShellOpen {
    std::string path;
};

// A request that is well formed as a request but cannot be carried out: an unknown group, a
// command or operation the group lacks, fields of the wrong shape, or a scope that admits
// nothing. It is answered through the error id with this text.
struct Refusal {
    std::string reason;
};

using GroupCommand = std::variant<WindowManage, ShellOpen, Refusal>;

struct BridgeRequest {
    CallbackId callback = 0;
    CallbackId error = 0;
    std::string group;  // as the page named it
    GroupCommand command;
};

// Parses one text from the page. A text that is not a request at all (not JSON, not the
// request's shape, callback ids out of range) fails; everything else becomes a typed request.
Outcome<BridgeRequest> parse_bridge_request(std::string_view text,
                                            const app::PageAccessSettings& access);

}  // namespace qorvi::bridge
