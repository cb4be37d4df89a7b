#include "platform/gtk/web/gesture_input.hpp"

#include "window/page_areas.hpp"

namespace qorvi::gtk {
namespace {

using Input = web::GestureLedger::Input;

bool activates(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            return true;
        default:
            return false;
    }
}

}  // namespace

GestureInput::GestureInput(WebKitWebView* view, web::GestureLedger& ledger, Page page)
    : view_(view),
      ledger_(ledger),
      page_(page),
      handlers_{
          g_signal_connect(view, "button-press-event", G_CALLBACK(&GestureInput::on_button), this),
          g_signal_connect(view, "touch-event", G_CALLBACK(&GestureInput::on_touch), this),
          g_signal_connect(view, "key-press-event", G_CALLBACK(&GestureInput::on_key_press), this),
          g_signal_connect(view, "key-release-event", G_CALLBACK(&GestureInput::on_key_release),
                           this),
          g_signal_connect(view, "focus-out-event", G_CALLBACK(&GestureInput::on_focus_out),
                           this)} {}

GestureInput::~GestureInput() {
    if (!attached_) {
        for (const gulong handler : handlers_) {
            g_signal_handler_disconnect(view_, handler);
        }
    }
}

void GestureInput::attach(WebKitWebView* view, web::GestureLedger& ledger) {
    auto* input = new GestureInput(view, ledger, Page::SiteOnly);
    input->attached_ = true;
    g_object_set_data_full(G_OBJECT(view), "qorvi-gesture-input", input,
                           [](gpointer data) { delete static_cast<GestureInput*>(data); });
}

gboolean GestureInput::on_button(GtkWidget* /*widget*/, GdkEventButton* event, gpointer self) {
    // The double- and triple-click events that follow a press belong to its gesture.
    if (event->type == GDK_BUTTON_PRESS) {
        static_cast<GestureInput*>(self)->pressed(event->x, event->y);
    }
    return FALSE;
}

gboolean GestureInput::on_touch(GtkWidget* /*widget*/, GdkEvent* event, gpointer self) {
    // A finger's moves and lifting belong to the gesture its touch started.
    if (event->type == GDK_TOUCH_BEGIN) {
        static_cast<GestureInput*>(self)->pressed(event->touch.x, event->touch.y);
    }
    return FALSE;
}

void GestureInput::pressed(double x, double y) {
    if (page_ == Page::WithTitleBar) {
        // The page lays itself out in CSS pixels, which the view's zoom enlarges.
        const double zoom = webkit_web_view_get_zoom_level(view_);
        const double scale = zoom > 0 ? zoom : 1;
        GtkWidget* widget = GTK_WIDGET(view_);
        if (window::page_area_at(
                x / scale, y / scale, gtk_widget_get_allocated_width(widget) / scale,
                gtk_widget_get_allocated_height(widget) / scale) != window::PageArea::Frame) {
            return;
        }
    }
    ledger_.user_input(Input::Press, web::GestureLedger::Clock::now());
}

gboolean GestureInput::on_key_press(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
    auto* input = static_cast<GestureInput*>(self);
    if (event->is_modifier != 0) {
        return FALSE;
    }
    const bool first = input->held_.pressed(event->hardware_keycode);
    input->ledger_.user_input(
        first && activates(event->keyval) ? Input::ActivationKey : Input::OtherKey,
        web::GestureLedger::Clock::now());
    return FALSE;
}

gboolean GestureInput::on_key_release(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
    static_cast<GestureInput*>(self)->held_.released(event->hardware_keycode);
    return FALSE;
}

gboolean GestureInput::on_focus_out(GtkWidget* /*widget*/, GdkEventFocus* /*event*/,
                                    gpointer self) {
    static_cast<GestureInput*>(self)->held_.clear();
    return FALSE;
}

}  // namespace qorvi::gtk
