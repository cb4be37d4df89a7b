#pragma once

#include <gio/gio.h>

#include <memory>
#include <utility>

#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {

// Owns one numeric id that GLib hands out and wants back through `release`.
template <auto release>
class GlibId {
public:
    GlibId() = default;
    explicit GlibId(guint id) : id_(id) {}
    GlibId(const GlibId&) = delete;
    GlibId& operator=(const GlibId&) = delete;
    GlibId(GlibId&& other) noexcept : id_(std::exchange(other.id_, 0)) {}
    GlibId& operator=(GlibId&& other) noexcept {
        if (this != &other) {
            reset();
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~GlibId() { reset(); }

    void reset() {
        if (id_ != 0) {
            release(std::exchange(id_, 0));
        }
    }
    [[nodiscard]] guint get() const { return id_; }
    // Gives the id up without handing it back, for one GLib has already dropped.
    guint forget() { return std::exchange(id_, 0); }

private:
    guint id_ = 0;
};

using BusNameOwnership = GlibId<&g_bus_unown_name>;
using BusNameWatch = GlibId<&g_bus_unwatch_name>;

// An id that only the connection which issued it can take back.
template <auto release>
class ConnectionId {
public:
    ConnectionId() = default;
    ConnectionId(GDBusConnection* connection, guint id)
        : connection_(G_DBUS_CONNECTION(g_object_ref(connection))), id_(id) {}
    ConnectionId(const ConnectionId&) = delete;
    ConnectionId& operator=(const ConnectionId&) = delete;
    ConnectionId(ConnectionId&& other) noexcept
        : connection_(std::move(other.connection_)), id_(std::exchange(other.id_, 0)) {}
    ConnectionId& operator=(ConnectionId&& other) noexcept {
        if (this != &other) {
            reset();
            connection_ = std::move(other.connection_);
            id_ = std::exchange(other.id_, 0);
        }
        return *this;
    }
    ~ConnectionId() { reset(); }

    void reset() {
        if (id_ != 0 && connection_) {
            release(connection_.get(), std::exchange(id_, 0));
        }
        connection_.reset();
    }
    [[nodiscard]] guint get() const { return id_; }

private:
    ObjectPtr<GDBusConnection> connection_;
    guint id_ = 0;
};

inline void unregister_object(GDBusConnection* connection, guint id) {
    g_dbus_connection_unregister_object(connection, id);
}

using ObjectRegistration = ConnectionId<&unregister_object>;
using SignalSubscription = ConnectionId<&g_dbus_connection_signal_unsubscribe>;

struct VariantUnref {
    void operator()(GVariant* v) const {
        if (v != nullptr) {
            g_variant_unref(v);
        }
    }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Takes a reply or a floating value; either way the pointer holds one strong reference.
inline VariantPtr own_variant(GVariant* v) {
    return VariantPtr(v != nullptr ? g_variant_take_ref(v) : nullptr);
}

// Cancels outstanding calls when dropped, so their callbacks never reach a dead owner.
struct CancelAndUnref {
    void operator()(GCancellable* c) const {
        if (c != nullptr) {
            g_cancellable_cancel(c);
            g_object_unref(c);
        }
    }
};
using CancellablePtr = std::unique_ptr<GCancellable, CancelAndUnref>;

inline CancellablePtr new_cancellable() {
    return CancellablePtr(g_cancellable_new());
}

}  // namespace qorvi::gtk
