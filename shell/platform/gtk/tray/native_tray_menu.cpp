#include "platform/gtk/tray/native_tray_menu.hpp"

namespace qorvi::gtk {
namespace {

constexpr const char* id_key = "qorvi-tray-item-id";

}  // namespace

NativeTrayMenu::NativeTrayMenu(const tray::TrayMenu& menu, Chosen chosen)
    : chosen_(std::move(chosen)), menu_(GTK_WIDGET(g_object_ref_sink(gtk_menu_new()))) {
    for (const auto& entry : menu.entries) {
        GtkWidget* widget = nullptr;
        if (const auto* item = std::get_if<tray::MenuItem>(&entry)) {
            widget = item->checked ? gtk_check_menu_item_new_with_label(item->title.c_str())
                                   : gtk_menu_item_new_with_label(item->title.c_str());
            if (item->checked) {
                gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), TRUE);
            }
            gtk_widget_set_sensitive(widget, item->enabled ? TRUE : FALSE);
            g_object_set_data_full(G_OBJECT(widget), id_key, g_strdup(item->id.c_str()), g_free);
            g_signal_connect(widget, "activate", G_CALLBACK(&NativeTrayMenu::on_activate), this);
        } else {
            widget = gtk_separator_menu_item_new();
        }
        gtk_widget_show(widget);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu_.get()), widget);  // the menu owns it
    }
}

NativeTrayMenu::~NativeTrayMenu() {
    gtk_widget_destroy(menu_.get());
}

void NativeTrayMenu::pop_up(const GdkEventButton* trigger) {
    const GdkRectangle at{static_cast<int>(trigger->x), static_cast<int>(trigger->y), 1, 1};
    gtk_menu_popup_at_rect(
        GTK_MENU(menu_.get()), trigger->window, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_SOUTH_WEST,
        reinterpret_cast<const GdkEvent*>(trigger));  // NOLINT: GDK's event union
}

void NativeTrayMenu::on_activate(GtkMenuItem* item, gpointer self) {
    const auto* id = static_cast<const gchar*>(g_object_get_data(G_OBJECT(item), id_key));
    if (id != nullptr) {
        const std::string chosen(id);  // the handler may end the process
        static_cast<NativeTrayMenu*>(self)->chosen_(chosen);
    }
}

}  // namespace qorvi::gtk
