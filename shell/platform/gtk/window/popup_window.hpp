#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "common/address.hpp"
#include "web/gesture_ledger.hpp"

namespace qorvi::gtk {

struct DialogRules;

struct PopupRules {
    std::string title;   // a popup's name until its page names itself
    Address app_origin;  // never shown in a popup
    // Told of the user's input in a popup and of its navigations, as the main window's are.
    web::GestureLedger* gestures = nullptr;
    const DialogRules* dialogs = nullptr;  // what a popup's dialogs are titled by
};

// Lets the documents of `view` open windows of their own (window.open, links to a new window),
// as sign-in flows need. Each request gets a plain decorated window whose web view is related to
// its opener's: same profile, cookies and session, and a working opener link. The engine gives a
// related view its opener's page script and message handler; the script stays inert off the
// application origin, which a popup never shows (nor anything of the application's scheme, in
// its own document or its frames), and the shell drops the texts it
// can post without the script's secret. It also gets the media relay, which acts only in the
// main window's community frame, never in a popup's document. A popup never keeps the program
// alive. `rules` must outlive every view.
void allow_popups(WebKitWebView* view, const PopupRules& rules);

}  // namespace qorvi::gtk
