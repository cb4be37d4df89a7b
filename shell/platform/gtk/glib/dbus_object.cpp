#include "platform/gtk/glib/dbus_object.hpp"

#include <utility>

#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {
namespace {

struct NodeInfoUnref {
    void operator()(GDBusNodeInfo* info) const {
        if (info != nullptr) {
            g_dbus_node_info_unref(info);
        }
    }
};
using NodeInfoPtr = std::unique_ptr<GDBusNodeInfo, NodeInfoUnref>;

void on_method(GDBusConnection* /*connection*/, const gchar* /*sender*/, const gchar* /*path*/,
               const gchar* interface, const gchar* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer hooks) {
    const auto& answer = static_cast<const DbusObject::Hooks*>(hooks)->method;
    if (!answer) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "no method %s", method);
        return;
    }
    answer({interface, method, parameters, invocation});
}

GVariant* on_get_property(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                          const gchar* /*path*/, const gchar* interface, const gchar* property,
                          GError** error, gpointer hooks) {
    const auto& read = static_cast<const DbusObject::Hooks*>(hooks)->property;
    GVariant* value = read ? read(interface, property) : nullptr;
    if (value == nullptr) {
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    }
    return value;
}

constexpr GDBusInterfaceVTable vtable{&on_method, &on_get_property, nullptr, {}};

void on_name_acquired(GDBusConnection* /*connection*/, const gchar* /*name*/, gpointer changed) {
    (*static_cast<OwnedBusName::Changed*>(changed))(true);
}

void on_name_lost(GDBusConnection* /*connection*/, const gchar* /*name*/, gpointer changed) {
    (*static_cast<OwnedBusName::Changed*>(changed))(false);
}

void free_changed(gpointer changed) {
    const std::unique_ptr<OwnedBusName::Changed> owned(
        static_cast<OwnedBusName::Changed*>(changed));
}

}  // namespace

DbusObject& DbusObject::operator=(DbusObject&& other) noexcept {
    if (this != &other) {
        reset();
        hooks_ = std::move(other.hooks_);
        registrations_ = std::move(other.registrations_);
    }
    return *this;
}

Outcome<DbusObject> DbusObject::export_on(GDBusConnection* connection, const char* path,
                                          const char* introspection_xml, const std::string& what,
                                          Hooks hooks) {
    // The connection keeps its own reference to each interface's description.
    const NodeInfoPtr node(g_dbus_node_info_new_for_xml(introspection_xml, nullptr));
    if (!node || node->interfaces == nullptr || node->interfaces[0] == nullptr) {
        return Failure{what + "'s interface description does not parse"};
    }
    DbusObject object;
    object.hooks_ = std::make_unique<Hooks>(std::move(hooks));
    for (GDBusInterfaceInfo** info = node->interfaces; *info != nullptr; ++info) {
        GError* raw = nullptr;
        const guint id = g_dbus_connection_register_object(connection, path, *info, &vtable,
                                                           object.hooks_.get(), nullptr, &raw);
        const GErrorPtr error(raw);
        if (id == 0) {
            return Failure{what + " cannot be exported: " + (error ? error->message : "unknown")};
        }
        object.registrations_.emplace_back(connection, id);
    }
    return object;
}

void DbusObject::reset() {
    registrations_.clear();
    hooks_.reset();
}

OwnedBusName::OwnedBusName(GDBusConnection* connection, const std::string& name, Changed changed) {
    constexpr auto flags = G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE;
    if (!changed) {
        ownership_ = BusNameOwnership(g_bus_own_name_on_connection(
            connection, name.c_str(), flags, nullptr, nullptr, nullptr, nullptr));
        return;
    }
    // GLib frees the hook once the name is given back and no call to it is pending.
    ownership_ = BusNameOwnership(g_bus_own_name_on_connection(
        connection, name.c_str(), flags, &on_name_acquired, &on_name_lost,
        std::make_unique<Changed>(std::move(changed)).release(), &free_changed));
}

}  // namespace qorvi::gtk
