#pragma once

#include <string>
#include <string_view>

#include "common/address.hpp"

namespace qorvi::web {

// The title of a dialog that a document asks for (an alert, a confirmation, a prompt, leaving
// the page), so the user can tell whose it is; never the program's own page address. The engine
// does not say which frame asked. In the main window, whose top-level document is the program's
// page and asks for none, it is the community site, shown in the frame: its host (and port, when
// not the scheme's default). A popup's top-level document is the one that asks: its host. The
// product name where there is no host to show.
std::string script_dialog_title(std::string_view view_address, const Address& app_origin,
                                std::string_view community_url, std::string_view product_name);

}  // namespace qorvi::web
