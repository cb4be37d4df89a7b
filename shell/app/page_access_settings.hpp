#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qorvi::app {

// The operation groups a page may address by name. Nothing outside this list is dispatched.
enum class OperationGroup {
    App,
    Process,
    Fs,
    Os,
    Path,
    Window,
    Shell,
    Event,
    Dialog,
    Notification,
    Http,
    GlobalShortcut,
    Clipboard,
};

inline constexpr std::array<std::pair<std::string_view, OperationGroup>, 13> operation_group_names{{
    {"App", OperationGroup::App},
    {"Process", OperationGroup::Process},
    {"Fs", OperationGroup::Fs},
    {"Os", OperationGroup::Os},
    {"Path", OperationGroup::Path},
    {"Window", OperationGroup::Window},
    {"Shell", OperationGroup::Shell},
    {"Event", OperationGroup::Event},
    {"Dialog", OperationGroup::Dialog},
    {"Notification", OperationGroup::Notification},
    {"Http", OperationGroup::Http},
    {"GlobalShortcut", OperationGroup::GlobalShortcut},
    {"Clipboard", OperationGroup::Clipboard},
}};

// Exact, case-sensitive lookup.
std::optional<OperationGroup> operation_group_from_name(std::string_view name);
std::string_view operation_group_name(OperationGroup group);

struct PathScope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;
};

// How page requests reach the shell: straight to the host channel, or through an isolating frame.
enum class RequestPath { Direct, IsolatingFrame };

struct PageAccessSettings {
    std::vector<OperationGroup> enabled_groups;
    PathScope fs_scope;
    PathScope asset_protocol_scope;
    std::vector<std::string> http_scope;
    std::vector<std::string> shell_scope;
    std::string open_pattern;
    std::vector<std::string> remote_access;
    std::optional<std::string> content_security_policy;
    std::optional<std::string> dev_content_security_policy;
    bool freeze_prototype = false;
    RequestPath request_path = RequestPath::Direct;
    bool with_global_api = false;

    [[nodiscard]] bool group_enabled(OperationGroup group) const;
};

inline constexpr std::string_view open_pattern_text =
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

PageAccessSettings compiled_page_access_settings();

}  // namespace qorvi::app
