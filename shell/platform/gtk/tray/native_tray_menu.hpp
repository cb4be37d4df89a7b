#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "platform/gtk/glib/glib_ptr.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::gtk {

// The tray menu as a native pop-up, for the icon that lives in an X tray.
class NativeTrayMenu {
public:
    using Chosen = std::function<void(const std::string& id)>;

    NativeTrayMenu(const tray::TrayMenu& menu, Chosen chosen);
    NativeTrayMenu(const NativeTrayMenu&) = delete;
    NativeTrayMenu& operator=(const NativeTrayMenu&) = delete;
    NativeTrayMenu(NativeTrayMenu&&) = delete;
    NativeTrayMenu& operator=(NativeTrayMenu&&) = delete;
    ~NativeTrayMenu();

    // Opens the menu with its bottom-left corner at the pointer of `trigger`.
    void pop_up(const GdkEventButton* trigger);

private:
    static void on_activate(GtkMenuItem* item, gpointer self);

    Chosen chosen_;
    ObjectPtr<GtkWidget> menu_;
};

}  // namespace qorvi::gtk
