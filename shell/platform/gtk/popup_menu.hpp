#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::gtk {

// The tray menu as a native pop-up, for the icon that lives in an X tray.
class PopupMenu {
public:
    using Chosen = std::function<void(const std::string& id)>;

    PopupMenu(const tray::TrayMenu& menu, Chosen chosen);
    PopupMenu(const PopupMenu&) = delete;
    PopupMenu& operator=(const PopupMenu&) = delete;
    PopupMenu(PopupMenu&&) = delete;
    PopupMenu& operator=(PopupMenu&&) = delete;
    ~PopupMenu();

    // Opens the menu with its bottom-left corner at the pointer of `trigger`.
    void pop_up(const GdkEventButton* trigger);

private:
    static void on_activate(GtkMenuItem* item, gpointer self);

    Chosen chosen_;
    ObjectPtr<GtkWidget> menu_;
};

}  // namespace qorvi::gtk
