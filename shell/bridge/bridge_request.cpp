#include "bridge/bridge_request.hpp"

namespace qorvi::bridge {

std::optional<WindowOperation> window_operation_from_name(std::string_view name) {
    for (const auto& [text, operation] : window_operation_names) {
        if (text == name) {
            return operation;
        }
    }
    return std::nullopt;
}

std::string_view window_operation_name(WindowOperation operation) {
    for (const auto& [text, op] : window_operation_names) {
        if (op == operation) {
            return text;
        }
    }
    return {};
}

}  // namespace qorvi::bridge
