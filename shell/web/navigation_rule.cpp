#include "web/navigation_rule.hpp"

#include <algorithm>
#include <cctype>

namespace qorvi::web {

TopLevelNavigation top_level_navigation(std::string_view address, const Address& app_origin,
                                        const app::OpenPattern& open_pattern) {
    if (on_origin(address, app_origin)) {
        return TopLevelNavigation::Load;
    }
    return open_pattern.matches(address) ? TopLevelNavigation::OpenOutside
                                         : TopLevelNavigation::Drop;
}

bool may_show_in_frame_or_popup(std::string_view address, const Address& app_origin) {
    // By the scheme alone, so no spelling of the rest ("qorvi:x", an odd authority) slips by.
    const auto colon = address.find(':');
    if (colon == std::string_view::npos) {
        return true;  // no absolute address: nothing the engine would load
    }
    const auto scheme = address.substr(0, colon);
    return !std::equal(scheme.begin(), scheme.end(), app_origin.scheme.begin(),
                       app_origin.scheme.end(), [](char a, char b) {
                           return std::tolower(static_cast<unsigned char>(a)) ==
                                  std::tolower(static_cast<unsigned char>(b));
                       });
}

}  // namespace qorvi::web
