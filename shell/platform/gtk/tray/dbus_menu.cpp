#include "platform/gtk/tray/dbus_menu.hpp"

#include <libdbusmenu-glib/client.h>
#include <libdbusmenu-glib/menuitem.h>

namespace qorvi::gtk {
namespace {

struct AddEntry {
    DbusmenuMenuitem* item;

    void operator()(const tray::MenuItem& entry) const {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL, entry.title.c_str());
        dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED,
                                            entry.enabled ? TRUE : FALSE);
        if (entry.checked) {
            dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                           DBUSMENU_MENUITEM_TOGGLE_CHECK);
            dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                               DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED);
        }
    }
    void operator()(const tray::Separator& /*unused*/) const {
        dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TYPE,
                                       DBUSMENU_CLIENT_TYPES_SEPARATOR);
    }
};

}  // namespace

DbusMenu::DbusMenu(const tray::TrayMenu& menu, const char* object_path, Chosen chosen)
    : chosen_(std::move(chosen)), root_(adopt(dbusmenu_menuitem_new())) {
    for (const auto& entry : menu.entries) {
        const auto child = adopt(dbusmenu_menuitem_new());
        std::visit(AddEntry{child.get()}, entry);
        if (const auto* item = std::get_if<tray::MenuItem>(&entry)) {
            ids_[child.get()] = item->id;
            g_signal_connect(child.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                             G_CALLBACK(&DbusMenu::on_activated), this);
        }
        dbusmenu_menuitem_child_append(root_.get(), child.get());  // the root takes its own ref
    }
    server_ = adopt(dbusmenu_server_new(object_path));
    dbusmenu_server_set_root(server_.get(), root_.get());
}

DbusMenu::~DbusMenu() {
    // The server may hold the items past this object; they must not call back into it.
    for (const auto& [item, id] : ids_) {
        g_signal_handlers_disconnect_by_data(item, this);
    }
}

void DbusMenu::on_activated(DbusmenuMenuitem* item, guint /*timestamp*/, gpointer self) {
    auto* menu = static_cast<DbusMenu*>(self);
    const auto it = menu->ids_.find(item);
    if (it != menu->ids_.end()) {
        const std::string id = it->second;  // the handler may end the process or this object
        menu->chosen_(id);
    }
}

}  // namespace qorvi::gtk
