#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>

#include "download/download_outcome.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {

// Desktop notifications over the session bus (org.freedesktop.Notifications). Without a bus or
// a notification service nothing is shown and nothing fails.
class DesktopNotifications {
public:
    // `open_folder` is handed a folder's address when the user clicks a notice that offers it.
    DesktopNotifications(std::string app_name, std::string desktop_entry,
                         std::function<void(const std::string& folder_address)> open_folder);
    DesktopNotifications(const DesktopNotifications&) = delete;
    DesktopNotifications& operator=(const DesktopNotifications&) = delete;
    DesktopNotifications(DesktopNotifications&&) = delete;
    DesktopNotifications& operator=(DesktopNotifications&&) = delete;
    ~DesktopNotifications() = default;

    void show(const download::DownloadNotice& notice, const std::string& folder_address);

private:
    static void on_capabilities(GObject* bus, GAsyncResult* result, gpointer self);
    static void on_shown(GObject* bus, GAsyncResult* result, gpointer pending);
    static void on_signal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* signal, GVariant* parameters,
                          gpointer self);

    std::string app_name_;
    std::string desktop_entry_;
    std::function<void(const std::string&)> open_folder_;
    ObjectPtr<GDBusConnection> bus_;
    CancellablePtr cancellable_ = new_cancellable();
    SignalSubscription action_invoked_;
    SignalSubscription closed_;
    // Servers that do not take markup show the body as it is; the others need it escaped.
    bool body_markup_ = true;
    // Shown notices that open a folder, by the id the service gave them.
    std::map<guint32, std::string> folders_;
};

}  // namespace qorvi::gtk
