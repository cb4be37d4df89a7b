#include "app/community_site.hpp"

#ifndef QORVI_COMMUNITY_URL
#define QORVI_COMMUNITY_URL ""
#endif

namespace qorvi::app {

const std::string_view community_url_text = QORVI_COMMUNITY_URL;

}  // namespace qorvi::app
