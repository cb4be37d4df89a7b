#pragma once

#include <webkit2/webkit2.h>

namespace qorvi::gtk {

// Opens the print dialog for what the view shows, modal to its window, once the event that asked
// for it has been handled (the dialog runs a loop of its own). One at a time.
void print_view(WebKitWebView* view);

}  // namespace qorvi::gtk
