#include "platform/gtk/download/desktop_notifications.hpp"

#include <algorithm>
#include <memory>

#include "platform/gtk/glib/dbus_call.hpp"

namespace qorvi::gtk {
namespace {

constexpr const char* service = "org.freedesktop.Notifications";
constexpr const char* object_path = "/org/freedesktop/Notifications";
constexpr const char* interface = "org.freedesktop.Notifications";
// The action a service runs when the notice itself is clicked.
constexpr const char* default_action = "default";
constexpr int call_timeout_ms = 10000;

// A shown notice on its way to the service, until the service answers with its id.
struct PendingNotice {
    DesktopNotifications* owner;
    std::string folder_address;
};

}  // namespace

DesktopNotifications::DesktopNotifications(
    std::string app_name, std::string desktop_entry,
    std::function<void(const std::string& folder_address)> open_folder)
    : app_name_(std::move(app_name)),
      desktop_entry_(std::move(desktop_entry)),
      open_folder_(std::move(open_folder)),
      bus_(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
    if (!bus_) {
        return;
    }
    action_invoked_ = SignalSubscription(
        bus_.get(), g_dbus_connection_signal_subscribe(
                        bus_.get(), service, interface, "ActionInvoked", object_path, nullptr,
                        G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifications::on_signal, this, nullptr));
    closed_ = SignalSubscription(
        bus_.get(), g_dbus_connection_signal_subscribe(
                        bus_.get(), service, interface, "NotificationClosed", object_path, nullptr,
                        G_DBUS_SIGNAL_FLAGS_NONE, &DesktopNotifications::on_signal, this, nullptr));
    g_dbus_connection_call(bus_.get(), service, object_path, interface, "GetCapabilities", nullptr,
                           G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, call_timeout_ms,
                           cancellable_.get(), &DesktopNotifications::on_capabilities, this);
}

void DesktopNotifications::show(const download::DownloadNotice& notice,
                                const std::string& folder_address) {
    if (!bus_) {
        return;
    }
    const GCharPtr escaped(g_markup_escape_text(notice.body.c_str(), -1));
    const char* body = body_markup_ ? escaped.get() : notice.body.c_str();

    GVariantBuilder actions;
    g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
    if (notice.opens_folder) {
        g_variant_builder_add(&actions, "s", default_action);
        g_variant_builder_add(&actions, "s", std::string(download::open_folder_label).c_str());
    }
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "desktop-entry",
                          g_variant_new_string(desktop_entry_.c_str()));
    g_variant_builder_add(
        &hints, "{sv}", "category",
        g_variant_new_string(notice.opens_folder ? "transfer.complete" : "transfer.error"));

    auto pending = std::make_unique<PendingNotice>(
        PendingNotice{this, notice.opens_folder ? folder_address : std::string()});
    g_dbus_connection_call(
        bus_.get(), service, object_path, interface, "Notify",
        g_variant_new("(susssasa{sv}i)", app_name_.c_str(), 0U, desktop_entry_.c_str(),
                      notice.summary.c_str(), body, &actions, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, call_timeout_ms, cancellable_.get(),
        &DesktopNotifications::on_shown, pending.release());
}

void DesktopNotifications::on_capabilities(GObject* bus, GAsyncResult* result, gpointer self) {
    const CallReply reply = finish_call(bus, result);
    if (reply.cancelled() || !reply.value) {
        return;  // no service yet: keep escaping, which most services want
    }
    GVariant* list = g_variant_get_child_value(reply.value.get(), 0);
    gsize count = 0;
    const gchar** names = g_variant_get_strv(list, &count);
    auto* notifications = static_cast<DesktopNotifications*>(self);
    notifications->body_markup_ = std::any_of(
        names, names + count, [](const gchar* n) { return g_str_equal(n, "body-markup"); });
    g_free(static_cast<gpointer>(names));
    g_variant_unref(list);
}

void DesktopNotifications::on_shown(GObject* bus, GAsyncResult* result, gpointer pending) {
    const std::unique_ptr<PendingNotice> notice(static_cast<PendingNotice*>(pending));
    const CallReply reply = finish_call(bus, result);
    if (reply.cancelled() || !reply.value || notice->folder_address.empty()) {
        return;
    }
    guint32 id = 0;
    g_variant_get(reply.value.get(), "(u)", &id);
    notice->owner->folders_[id] = notice->folder_address;
}

void DesktopNotifications::on_signal(GDBusConnection* /*bus*/, const gchar* /*sender*/,
                                     const gchar* /*path*/, const gchar* /*interface*/,
                                     const gchar* signal, GVariant* parameters, gpointer self) {
    auto* notifications = static_cast<DesktopNotifications*>(self);
    guint32 id = 0;
    if (g_str_equal(signal, "ActionInvoked")) {
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)")) == FALSE) {
            return;
        }
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        const auto it = notifications->folders_.find(id);
        if (it != notifications->folders_.end() && g_str_equal(action, default_action)) {
            notifications->open_folder_(it->second);
        }
        return;
    }
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)")) != FALSE) {
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        notifications->folders_.erase(id);
    }
}

}  // namespace qorvi::gtk
