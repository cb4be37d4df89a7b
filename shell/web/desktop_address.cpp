#include "web/desktop_address.hpp"

#include <algorithm>
#include <cctype>
#include <string>

namespace qorvi::web {

bool desktop_only_address(std::string_view address, const app::OpenPattern& open_pattern) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    std::string scheme(address.substr(0, colon));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme != "http" && scheme != "https" && open_pattern.matches(address);
}

}  // namespace qorvi::web
