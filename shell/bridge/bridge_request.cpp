#include "bridge/bridge_request.hpp"

#include <nlohmann/json.hpp>

namespace qorvi::bridge {
namespace {

using nlohmann::json;

std::optional<CallbackId> callback_id(const json& value) {
    if (!value.is_number_integer()) {  // floats and strings are not ids
        return std::nullopt;
    }
    if (value.is_number_unsigned()) {
        const auto id = value.get<std::uint64_t>();
        if (id <= UINT32_MAX) {
            return static_cast<CallbackId>(id);
        }
        return std::nullopt;
    }
    const auto id = value.get<std::int64_t>();
    if (id < 0) {
        return std::nullopt;
    }
    return static_cast<CallbackId>(id);
}

const json* member(const json& object, const char* name) {
    const auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

GroupCommand window_command(const json& message) {
    const auto& command = message.at("cmd").get_ref<const std::string&>();
    if (command != "manage") {
        return Refusal{"the Window group has no command \"" + command + "\""};
    }
    const json* data = member(message, "data");
    if (data == nullptr || !data->is_object()) {
        return Refusal{"Window manage needs a \"data\" object"};
    }
    WindowManage manage;
    if (const json* label = member(*data, "label"); label != nullptr && !label->is_null()) {
        if (!label->is_string()) {
            return Refusal{"Window manage \"label\" must be a string"};
        }
        if (!label->get_ref<const std::string&>().empty()) {
            manage.label = label->get<std::string>();
        }
    }
    const json* cmd = member(*data, "cmd");
    const json* type = cmd != nullptr && cmd->is_object() ? member(*cmd, "type") : nullptr;
    if (type == nullptr || !type->is_string()) {
        return Refusal{"Window manage needs \"cmd\": {\"type\": <operation>}"};
    }
    const auto operation = window_operation_from_name(type->get_ref<const std::string&>());
    if (!operation) {
        return Refusal{"the Window group has no operation \"" + type->get<std::string>() + "\""};
    }
    manage.operation = *operation;
    return manage;
}

GroupCommand shell_command(const json& message) {
    const auto& command = message.at("cmd").get_ref<const std::string&>();
    if (command != "open") {
        if (command == "execute" || command == "spawn" || command == "sidecar") {
            return Refusal{"the shell scope allows no program"};
        }
        return Refusal{"the Shell group has no command \"" + command + "\""};
    }
    const json* path = member(message, "path");
    if (path == nullptr || !path->is_string()) {
        return Refusal{"Shell open needs a \"path\" string"};
    }
    if (const json* with = member(message, "with"); with != nullptr && !with->is_null()) {
        return Refusal{"the shell scope allows no program to open with"};
    }
    return ShellOpen{path->get<std::string>()};
}

GroupCommand group_command(const std::string& group_name, const json& message,
                           const app::PageAccessSettings& access) {
    const auto group = app::operation_group_from_name(group_name);
    if (!group || !access.group_enabled(*group)) {
        return Refusal{"unknown operation group \"" + group_name + "\""};
    }
    switch (*group) {
        case app::OperationGroup::Window:
            return window_command(message);
        case app::OperationGroup::Shell:
            return shell_command(message);
        case app::OperationGroup::Fs:
            return Refusal{"the file-system scope allows no path"};
        case app::OperationGroup::Http:
            return Refusal{"the http scope allows no address"};
        default:
            break;
    }
    return Refusal{"the " + group_name + " group is not provided by this program (command \"" +
                   message.at("cmd").get<std::string>() + "\")"};
}

}  // namespace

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

Outcome<BridgeRequest> parse_bridge_request(std::string_view text,
                                            const app::PageAccessSettings& access) {
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        return Failure{"not JSON"};
    }
    if (!root.is_object()) {
        return Failure{"not a request object"};
    }
    const json* cmd = member(root, "cmd");
    if (cmd == nullptr || !cmd->is_string() || cmd->get_ref<const std::string&>() != "vessa") {
        return Failure{"\"cmd\" is not \"vessa\""};
    }
    const json* callback = member(root, "callback");
    const json* error = member(root, "error");
    const auto callback_value = callback != nullptr ? callback_id(*callback) : std::nullopt;
    const auto error_value = error != nullptr ? callback_id(*error) : std::nullopt;
    if (!callback_value || !error_value) {
        return Failure{"\"callback\" and \"error\" must be unsigned 32-bit integers"};
    }
    const json* group = member(root, "__vessaModule");
    if (group == nullptr || !group->is_string()) {
        return Failure{"\"__vessaModule\" is not a string"};
    }
    const json* message = member(root, "message");
    const json* message_cmd =
        message != nullptr && message->is_object() ? member(*message, "cmd") : nullptr;
    if (message_cmd == nullptr || !message_cmd->is_string()) {
        return Failure{"\"message\" is not an object with a \"cmd\" string"};
    }
    BridgeRequest request;
    request.callback = *callback_value;
    request.error = *error_value;
    request.group = group->get<std::string>();
    request.command = group_command(request.group, *message, access);
    return request;
}

}  // namespace qorvi::bridge
