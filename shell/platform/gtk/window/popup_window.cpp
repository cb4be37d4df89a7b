#include "platform/gtk/window/popup_window.hpp"

#include <gtk/gtk.h>

#include <algorithm>

#include "platform/gtk/web/gesture_input.hpp"
#include "platform/gtk/web/menu_downloads.hpp"
#include "platform/gtk/web/navigation_response.hpp"
#include "platform/gtk/web/script_dialogs.hpp"
#include "web/navigation_rule.hpp"
#include "window/popup_size.hpp"

namespace qorvi::gtk {
namespace {

const PopupRules& rules_of(gpointer rules) {
    return *static_cast<const PopupRules*>(rules);
}

GtkWindow* window_of(WebKitWebView* view) {
    return GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
}

void on_title_changed(WebKitWebView* view, GParamSpec* /*property*/, gpointer rules) {
    const char* own = webkit_web_view_get_title(view);
    gtk_window_set_title(window_of(view),
                         own != nullptr && *own != '\0' ? own : rules_of(rules).title.c_str());
}

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer rules) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        rules_of(rules).gestures != nullptr) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        rules_of(rules).gestures->navigation_asked(
            uri != nullptr ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE);
        return FALSE;
    }
    const auto response = navigation_response(decision, type);
    if (!response) {
        return FALSE;
    }
    // The popup's own document and its frames alike.
    if (!web::may_show_in_frame_or_popup(response->address, rules_of(rules).app_origin)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    return FALSE;
}

// The page's size request, kept within the screen the window opens on.
void size_from_page(WebKitWebView* view, GtkWindow* popup) {
    GdkRectangle asked{};
    webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(popup));
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    GdkRectangle area{0, 0, std::max(asked.width, window::default_popup_size.width),
                      std::max(asked.height, window::default_popup_size.height)};  // no monitor
    if (monitor != nullptr) {
        gdk_monitor_get_workarea(monitor, &area);
    }
    const auto size = window::popup_size({asked.width, asked.height}, {area.width, area.height});
    gtk_window_set_default_size(popup, size.width, size.height);
}

void on_ready_to_show(WebKitWebView* view, gpointer /*rules*/) {
    GtkWindow* window = window_of(view);
    size_from_page(view, window);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_widget_show_all(GTK_WIDGET(window));
    gtk_window_present(window);
}

// window.close() from the popup's own script.
void on_close(WebKitWebView* view, gpointer /*rules*/) {
    gtk_widget_destroy(GTK_WIDGET(window_of(view)));
}

GtkWidget* on_create(WebKitWebView* opener, WebKitNavigationAction* /*action*/, gpointer rules) {
    auto* view =
        WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, "settings",
                                     webkit_web_view_get_settings(opener), nullptr));
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), rules_of(rules).title.c_str());
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));  // the window owns the view
    g_signal_connect(view, "decide-policy", G_CALLBACK(&on_decide_policy), rules);
    g_signal_connect(view, "ready-to-show", G_CALLBACK(&on_ready_to_show), rules);
    g_signal_connect(view, "close", G_CALLBACK(&on_close), rules);
    g_signal_connect(view, "notify::title", G_CALLBACK(&on_title_changed), rules);
    // The user's input and menu choices in a popup are gestures as in the main window.
    if (rules_of(rules).gestures != nullptr) {
        GestureInput::attach(view, *rules_of(rules).gestures);
        offer_menu_downloads(view, *rules_of(rules).gestures);
    }
    allow_popups(view, rules_of(rules));
    if (rules_of(rules).dialogs != nullptr) {
        use_own_script_dialogs(view, *rules_of(rules).dialogs);
    }
    return GTK_WIDGET(view);
}

}  // namespace

void allow_popups(WebKitWebView* view, const PopupRules& rules) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): GLib's user data is not const
    g_signal_connect(view, "create", G_CALLBACK(&on_create), const_cast<PopupRules*>(&rules));
}

}  // namespace qorvi::gtk
