#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/outcome.hpp"
#include "platform/gtk/glib/glib_handles.hpp"

namespace qorvi::gtk {

// An object the program exports on a bus connection: every interface its introspection text
// describes, at one path, answered by its owner's hooks. Dropping it takes it off the bus.
class DbusObject {
public:
    struct Call {
        std::string_view interface;
        std::string_view method;
        GVariant* parameters;
        GDBusMethodInvocation* invocation;  // the hook answers through it, once
    };
    struct Hooks {
        std::function<void(const Call& call)> method;
        // A new value, or nullptr for a property the object does not have (the caller is told so).
        std::function<GVariant*(std::string_view interface, std::string_view property)> property;
    };

    // Exports nothing.
    DbusObject() = default;
    DbusObject(const DbusObject&) = delete;
    DbusObject& operator=(const DbusObject&) = delete;
    DbusObject(DbusObject&& other) noexcept = default;
    DbusObject& operator=(DbusObject&& other) noexcept;
    ~DbusObject() = default;

    // `what` names the object in the failure ("the tray item"). On failure nothing stays
    // exported.
    static Outcome<DbusObject> export_on(GDBusConnection* connection, const char* path,
                                         const char* introspection_xml, const std::string& what,
                                         Hooks hooks);

    [[nodiscard]] bool exported() const { return !registrations_.empty(); }
    void reset();

private:
    // Heap-held so the address GLib calls back with survives a move. Declared before the
    // registrations so they are gone before the hooks are.
    std::unique_ptr<Hooks> hooks_;
    std::vector<ObjectRegistration> registrations_;
};

// A well-known name the program holds on a bus connection, never queued behind another owner;
// given back when dropped. `changed` hears whether the name is held, when it is given one.
class OwnedBusName {
public:
    using Changed = std::function<void(bool owned)>;

    OwnedBusName() = default;
    OwnedBusName(GDBusConnection* connection, const std::string& name, Changed changed = {});

    void reset() { ownership_.reset(); }

private:
    BusNameOwnership ownership_;
};

}  // namespace qorvi::gtk
