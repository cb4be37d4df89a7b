#pragma once

#include <libdbusmenu-glib/server.h>

#include <functional>
#include <map>
#include <string>

#include "platform/gtk/glib/glib_ptr.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::gtk {

// The tray menu published on the session bus for a tray host to draw. Each entry chosen there
// comes back as the id it was made with.
class DbusMenu {
public:
    using Chosen = std::function<void(const std::string& id)>;

    DbusMenu(const tray::TrayMenu& menu, const char* object_path, Chosen chosen);
    DbusMenu(const DbusMenu&) = delete;
    DbusMenu& operator=(const DbusMenu&) = delete;
    DbusMenu(DbusMenu&&) = delete;
    DbusMenu& operator=(DbusMenu&&) = delete;
    ~DbusMenu();

private:
    static void on_activated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

    Chosen chosen_;
    ObjectPtr<DbusmenuMenuitem> root_;
    ObjectPtr<DbusmenuServer> server_;
    std::map<DbusmenuMenuitem*, std::string> ids_;
};

}  // namespace qorvi::gtk
