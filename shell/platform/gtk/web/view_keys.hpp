#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace qorvi::gtk {

// The keys users know from the Windows runtime's browser, wherever the keyboard focus is, the
// community frame included: F5 and Ctrl+R reload the whole view; Ctrl with =, +, - and 0 (also
// on the keypad) zoom it in the runtime's steps, as does Ctrl with the wheel. True when the
// event was one of them and has been acted on.
bool handle_view_key(WebKitWebView* view, const GdkEventKey& event);
bool handle_view_scroll(WebKitWebView* view, const GdkEventScroll& event);

}  // namespace qorvi::gtk
