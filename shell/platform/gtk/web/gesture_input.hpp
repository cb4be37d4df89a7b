#pragma once

#include <webkit2/webkit2.h>

#include <array>

#include "web/gesture_ledger.hpp"
#include "web/held_keys.hpp"

namespace qorvi::gtk {

// Tells the gesture ledger of the real input one web view gets, each event as the kind of
// gesture it is: a pointer press or a touch on the web content; the first press of a key that
// activates what has the focus (Enter, Space); any other key, or a held key repeating (GTK's key
// events carry no repeat flag: a press of a key still down is one). Modifier keys start nothing.
// In the main window the web content is the community frame's area: a press on the program's own
// title bar or rim moves, resizes, hides or closes the window and asks nothing of the site, so it
// is not told. Nothing is taken from the view: the page still gets every event.
class GestureInput {
public:
    enum class Page {
        WithTitleBar,  // the program's page, whose title bar lies over the frame's top
        SiteOnly,      // a popup: the site's page fills the view
    };

    // `view` must outlive this object.
    GestureInput(WebKitWebView* view, web::GestureLedger& ledger, Page page);
    GestureInput(const GestureInput&) = delete;
    GestureInput& operator=(const GestureInput&) = delete;
    GestureInput(GestureInput&&) = delete;
    GestureInput& operator=(GestureInput&&) = delete;
    ~GestureInput();

    // One that lives as long as `view` (a popup's, which GTK destroys with its window).
    static void attach(WebKitWebView* view, web::GestureLedger& ledger);

private:
    static gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean on_touch(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_key_release(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_focus_out(GtkWidget* widget, GdkEventFocus* event, gpointer self);

    void pressed(double x, double y);

    WebKitWebView* view_;
    web::GestureLedger& ledger_;
    Page page_;
    web::HeldKeys held_;
    bool attached_ = false;  // the view's own teardown drops the handlers
    std::array<gulong, 5> handlers_{};
};

}  // namespace qorvi::gtk
