#pragma once

#include <string_view>

namespace qorvi::app {

// The origin of the community site the page's frame loads, as the build was given it; empty in a
// build without a community site.
extern const std::string_view community_url_text;

}  // namespace qorvi::app
