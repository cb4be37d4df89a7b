#pragma once

#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/outcome.hpp"
#include "platform/gtk/glib/dbus_object.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::gtk {

struct ItemLook {
    std::string id;
    std::string title;
    int icon_width = 0;
    int icon_height = 0;
    GBytesPtr icon_argb;  // network byte order, shared with the tray icon
    std::string menu_path;
};

// The tray item as the session bus knows it: an exported object under a name of its own, which
// announces itself to the desktop's item watcher each time a watcher comes up. The item counts
// as on screen only while the watcher accepted it and says a host draws items.
class StatusNotifierItem {
public:
    using Sink = std::function<void(const tray::TrayEvent&)>;
    using Changed = std::function<void()>;

    StatusNotifierItem(GDBusConnection* connection, ItemLook look, Sink sink, Changed changed);
    StatusNotifierItem(const StatusNotifierItem&) = delete;
    StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;
    StatusNotifierItem(StatusNotifierItem&&) = delete;
    StatusNotifierItem& operator=(StatusNotifierItem&&) = delete;
    ~StatusNotifierItem();

    // Exports the object and starts looking for a watcher.
    Status start();
    [[nodiscard]] bool on_screen() const { return registered_ && host_registered_; }

private:
    void call(const DbusObject::Call& call);
    void name_changed(bool owned);
    static void on_watcher_appeared(GDBusConnection* connection, const gchar* name,
                                    const gchar* owner, gpointer self);
    static void on_watcher_vanished(GDBusConnection* connection, const gchar* name, gpointer self);
    static void on_watcher_signal(GDBusConnection* connection, const gchar* sender,
                                  const gchar* path, const gchar* interface, const gchar* signal,
                                  GVariant* parameters, gpointer self);
    static void on_registered(GObject* source, GAsyncResult* result, gpointer self);
    static void on_host_state(GObject* source, GAsyncResult* result, gpointer self);

    [[nodiscard]] GVariant* property(std::string_view name) const;
    void register_with_watcher();
    void ask_host_state();
    void forget_watcher();
    void set_state(bool registered, bool host_registered);

    ObjectPtr<GDBusConnection> connection_;
    ItemLook look_;
    Sink sink_;
    Changed changed_;
    std::string bus_name_;
    VariantPtr icon_pixmap_;
    DbusObject object_;
    OwnedBusName name_;
    BusNameWatch watch_;
    SignalSubscription watcher_signals_;
    CancellablePtr watcher_calls_;
    std::string watcher_owner_;
    bool name_acquired_ = false;
    bool registered_ = false;
    bool host_registered_ = false;
};

}  // namespace qorvi::gtk
