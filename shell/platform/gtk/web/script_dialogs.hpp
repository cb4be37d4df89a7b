#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "common/address.hpp"

namespace qorvi::gtk {

// What the dialogs a document asks for are titled by (see web::script_dialog_title).
struct DialogRules {
    Address app_origin;
    std::string community_url;  // empty in a build without a community site
    std::string product_name;
};

// The engine titles a document's alert, confirmation, prompt and leave-page dialog with the
// view's top-level address: in the main window the program's own page address, whoever asked.
// This view shows dialogs of the shell's own instead, titled with the site's host, modal to the
// view's window and answered without holding up the program's loop. `rules` must outlive the
// view.
void use_own_script_dialogs(WebKitWebView* view, const DialogRules& rules);

}  // namespace qorvi::gtk
