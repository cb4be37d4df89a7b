#include "platform/gtk/tray/status_notifier_item.hpp"

#include <unistd.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/gtk/glib/dbus_call.hpp"

namespace qorvi::gtk {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* watcher_path = "/StatusNotifierWatcher";

constexpr const char* item_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="Activate"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i"/><arg name="y" type="i"/></method>
    <method name="Scroll"><arg name="delta" type="i"/><arg name="orientation" type="s"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

std::string unique_bus_name() {
    static int serial = 0;  // one process may make more than one item, each needs its own name
    return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
           std::to_string(++serial);
}

VariantPtr icon_pixmap(const ItemLook& look) {
    // Refers to the tray icon's pixels rather than copying them: hosts read a large picture.
    GVariant* pixels =
        g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, look.icon_argb.get(), TRUE);
    GVariant* entry = g_variant_new("(ii@ay)", look.icon_width, look.icon_height, pixels);
    return own_variant(g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &entry, 1));
}

}  // namespace

StatusNotifierItem::StatusNotifierItem(GDBusConnection* connection, ItemLook look, Sink sink,
                                       Changed changed)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      look_(std::move(look)),
      sink_(std::move(sink)),
      changed_(std::move(changed)),
      bus_name_(unique_bus_name()),
      icon_pixmap_(icon_pixmap(look_)) {}

StatusNotifierItem::~StatusNotifierItem() = default;

Status StatusNotifierItem::start() {
    auto exported = DbusObject::export_on(
        connection_.get(), item_path, item_xml, "the tray item",
        {.method = [this](const DbusObject::Call& c) { call(c); },
         .property = [this](std::string_view /*interface*/,
                            std::string_view name) { return property(name); }});
    if (!exported) {
        return exported.failure();
    }
    object_ = std::move(exported).value();
    name_ = OwnedBusName(connection_.get(), bus_name_, [this](bool owned) { name_changed(owned); });
    watch_ = BusNameWatch(g_bus_watch_name_on_connection(
        connection_.get(), watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
        &StatusNotifierItem::on_watcher_appeared, &StatusNotifierItem::on_watcher_vanished, this,
        nullptr));
    return Done{};
}

void StatusNotifierItem::call(const DbusObject::Call& call) {
    gint x = 0;
    gint y = 0;
    if (call.method != "Scroll") {
        g_variant_get(call.parameters, "(ii)", &x, &y);
    }
    const tray::IconRect where{.x = double(x), .y = double(y), .width = 0, .height = 0};
    // The reply goes out before the event, so a handler that ends the process cannot swallow it.
    g_dbus_method_invocation_return_value(call.invocation, nullptr);
    if (call.method == "Activate") {
        sink_(tray::LeftClick{where});
    } else if (call.method == "ContextMenu") {
        sink_(tray::RightClick{where});
    }
    // SecondaryActivate and Scroll mean nothing to this program.
}

GVariant* StatusNotifierItem::property(std::string_view n) const {
    if (n == "Category") {
        return g_variant_new_string("ApplicationStatus");
    }
    if (n == "Id") {
        return g_variant_new_string(look_.id.c_str());
    }
    if (n == "Title") {
        return g_variant_new_string(look_.title.c_str());
    }
    if (n == "Status") {
        return g_variant_new_string("Active");
    }
    if (n == "WindowId") {
        return g_variant_new_int32(0);
    }
    if (n == "IconName") {
        return g_variant_new_string("");
    }
    if (n == "IconPixmap") {
        return g_variant_ref(icon_pixmap_.get());
    }
    if (n == "ToolTip") {
        // No tooltip: the program shows none anywhere.
        return g_variant_new("(s@a(iiay)ss)", "",
                             g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0), "", "");
    }
    if (n == "ItemIsMenu") {
        return g_variant_new_boolean(FALSE);
    }
    if (n == "Menu") {
        return g_variant_new_object_path(look_.menu_path.c_str());
    }
    return nullptr;
}

void StatusNotifierItem::name_changed(bool owned) {
    name_acquired_ = owned;
    if (owned) {
        register_with_watcher();
    } else {
        // Also when the bus connection closes: no watcher can reach the item then.
        set_state(false, false);
    }
}

void StatusNotifierItem::on_watcher_appeared(GDBusConnection* connection, const gchar* /*name*/,
                                             const gchar* owner, gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    item->forget_watcher();
    item->set_state(false, false);  // a new watcher knows nothing of the item yet
    item->watcher_owner_ = owner;
    item->watcher_calls_ = new_cancellable();
    // Bound to the owner that appeared, so a later owner's signals cannot be mistaken for its.
    item->watcher_signals_ = SignalSubscription(
        connection,
        g_dbus_connection_signal_subscribe(connection, owner, watcher_name, nullptr, watcher_path,
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                           &StatusNotifierItem::on_watcher_signal, self, nullptr));
    item->register_with_watcher();
}

void StatusNotifierItem::on_watcher_vanished(GDBusConnection* /*connection*/, const gchar* /*name*/,
                                             gpointer self) {
    auto* item = static_cast<StatusNotifierItem*>(self);
    item->forget_watcher();
    item->set_state(false, false);
}

void StatusNotifierItem::on_watcher_signal(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                                           const gchar* /*path*/, const gchar* /*interface*/,
                                           const gchar* signal, GVariant* /*parameters*/,
                                           gpointer self) {
    const std::string_view s(signal);
    if (s == "StatusNotifierHostRegistered" || s == "StatusNotifierHostUnregistered") {
        // One host leaving need not mean none is left: ask rather than guess.
        static_cast<StatusNotifierItem*>(self)->ask_host_state();
    }
}

void StatusNotifierItem::forget_watcher() {
    watcher_signals_.reset();
    watcher_calls_.reset();
    watcher_owner_.clear();
}

void StatusNotifierItem::register_with_watcher() {
    if (!name_acquired_ || watcher_owner_.empty()) {
        return;
    }
    g_dbus_connection_call(connection_.get(), watcher_owner_.c_str(), watcher_path, watcher_name,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name_.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, watcher_calls_.get(),
                           &StatusNotifierItem::on_registered, this);
}

void StatusNotifierItem::on_registered(GObject* source, GAsyncResult* result, gpointer self) {
    const CallReply reply = finish_call(source, result);
    if (reply.cancelled()) {
        return;  // the watcher went away, or the item did: self may be gone
    }
    auto* item = static_cast<StatusNotifierItem*>(self);
    if (!reply.value) {
        g_warning("the tray watcher refused the item: %s", reply.error_message());
        item->set_state(false, false);
        return;
    }
    item->registered_ = true;
    item->ask_host_state();
}

void StatusNotifierItem::ask_host_state() {
    if (watcher_owner_.empty()) {
        return;
    }
    g_dbus_connection_call(connection_.get(), watcher_owner_.c_str(), watcher_path,
                           "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", watcher_name, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, -1, watcher_calls_.get(),
                           &StatusNotifierItem::on_host_state, this);
}

void StatusNotifierItem::on_host_state(GObject* source, GAsyncResult* result, gpointer self) {
    const CallReply reply = finish_call(source, result);
    if (reply.cancelled()) {
        return;
    }
    auto* item = static_cast<StatusNotifierItem*>(self);
    bool host = false;
    if (reply.value) {
        GVariant* boxed = nullptr;
        g_variant_get(reply.value.get(), "(v)", &boxed);
        const VariantPtr value(boxed);
        host = g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN) != FALSE &&
               g_variant_get_boolean(value.get()) != FALSE;
    }
    item->set_state(item->registered_, host);
}

void StatusNotifierItem::set_state(bool registered, bool host_registered) {
    const bool was = on_screen();
    registered_ = registered;
    host_registered_ = host_registered;
    if (on_screen() != was) {
        changed_();
    }
}

}  // namespace qorvi::gtk
