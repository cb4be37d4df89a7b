#include "platform/gtk/web/print_view.hpp"

#include <gtk/gtk.h>

#include <memory>

#include "platform/gtk/glib/weak_ref.hpp"

namespace qorvi::gtk {
namespace {

// Whether a dialog is open or about to; the UI thread's alone.
bool& printing() {
    static bool open = false;
    return open;
}

gboolean open_dialog(gpointer data) {
    const auto view = static_cast<WeakRef<WebKitWebView>*>(data)->get();
    if (!view) {
        printing() = false;
        return G_SOURCE_REMOVE;  // its window went before the dialog could open
    }
    const auto operation = adopt(webkit_print_operation_new(view.get()));
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view.get()));
    (void)webkit_print_operation_run_dialog(
        operation.get(), gtk_widget_is_toplevel(top) != FALSE ? GTK_WINDOW(top) : nullptr);
    printing() = false;
    return G_SOURCE_REMOVE;
}

}  // namespace

void print_view(WebKitWebView* view) {
    if (printing()) {
        return;
    }
    printing() = true;
    g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &open_dialog,
                    std::make_unique<WeakRef<WebKitWebView>>(view).release(), [](gpointer data) {
                        const std::unique_ptr<WeakRef<WebKitWebView>> owned(
                            static_cast<WeakRef<WebKitWebView>*>(data));
                    });
}

}  // namespace qorvi::gtk
