#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "app/page_access_settings.hpp"

namespace qorvi::bridge {

using CallbackId = std::uint32_t;

enum class WindowOperation {
    Hide,
    ToggleMaximize,
    Close,
    StartDragging,
    // Sent by the drag areas' double press: toggles only while the window is resizable.
    ToggleMaximizeIfResizable,
};

inline constexpr std::array<std::pair<std::string_view, WindowOperation>, 5> window_operation_names{{
    {"hide", WindowOperation::Hide},
    {"toggleMaximize", WindowOperation::ToggleMaximize},
    {"close", WindowOperation::Close},
    {"startDragging", WindowOperation::StartDragging},
    {"__toggleMaximize", WindowOperation::ToggleMaximizeIfResizable},
}};

std::optional<WindowOperation> window_operation_from_name(std::string_view name);
std::string_view window_operation_name(WindowOperation operation);

// Window "manage": one operation on the window named by label, or on the requesting window when
// the label is absent or empty.
struct WindowManage {
    std::optional<std::string> label;
    WindowOperation operation = WindowOperation::Hide;
};

// A command of an enabled group that this shell does not carry out; it is answered with a
// refusal that names it.
struct UnprovidedCommand {
    std::string command;
};

using GroupCommand = std::variant<WindowManage, UnprovidedCommand>;

struct BridgeRequest {
    CallbackId callback = 0;
    CallbackId error = 0;
    app::OperationGroup group = app::OperationGroup::Window;
    GroupCommand command;
};

}  // namespace qorvi::bridge
