#include "app/page_access_settings.hpp"

#include <algorithm>

namespace qorvi::app {

std::optional<OperationGroup> operation_group_from_name(std::string_view name) {
    for (const auto& [text, group] : operation_group_names) {
        if (text == name) {
            return group;
        }
    }
    return std::nullopt;
}

std::string_view operation_group_name(OperationGroup group) {
    for (const auto& [text, g] : operation_group_names) {
        if (g == group) {
            return text;
        }
    }
    return {};
}

bool PageAccessSettings::group_enabled(OperationGroup group) const {
    return std::find(enabled_groups.begin(), enabled_groups.end(), group) != enabled_groups.end();
}

PageAccessSettings compiled_page_access_settings() {
    PageAccessSettings s;
    for (const auto& entry : operation_group_names) {
        s.enabled_groups.push_back(entry.second);
    }
    s.open_pattern = std::string(open_pattern_text);
    return s;
}

}  // namespace qorvi::app
