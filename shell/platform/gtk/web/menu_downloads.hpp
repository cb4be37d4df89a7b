#pragma once

#include <webkit2/webkit2.h>

#include "web/gesture_ledger.hpp"

namespace qorvi::gtk {

// The context menu's download items of `view` (a link's file, an image, a sound, a video) become
// items of the shell's own, under the engine's own labels, that tell `ledger` of the user's choice
// and then start the download: the engine's items would start it with nothing behind it but the
// right press that opened the menu, which the gesture rule forgets after a few seconds, while the
// user may read the menu for as long as they like. `ledger` must outlive `view`.
void offer_menu_downloads(WebKitWebView* view, web::GestureLedger& ledger);

}  // namespace qorvi::gtk
