#include "window/navigation_rule.hpp"

namespace qorvi::window {

TopLevelNavigation top_level_navigation(std::string_view address, const Address& app_origin,
                                        const app::OpenPattern& open_pattern) {
    if (on_origin(address, app_origin)) {
        return TopLevelNavigation::Load;
    }
    return open_pattern.matches(address) ? TopLevelNavigation::OpenOutside
                                         : TopLevelNavigation::Drop;
}

}  // namespace qorvi::window
