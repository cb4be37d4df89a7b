#pragma once

#include <string_view>

#include "app/open_pattern.hpp"

namespace qorvi::web {

// Whether a navigation of any frame to `address` is one only the desktop can follow: an address
// of a scheme no web view shows (mail, telephone) that the open pattern lets the desktop's
// default handler have. The engine would just fail such a navigation, silently. Web addresses
// are not among them: where they may go is decided on their response, by the top-level rule.
bool desktop_only_address(std::string_view address, const app::OpenPattern& open_pattern);

}  // namespace qorvi::web
