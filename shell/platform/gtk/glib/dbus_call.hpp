#pragma once

#include <gio/gio.h>

#include <utility>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {

// What an asynchronous method call on a bus connection came back with.
struct CallReply {
    VariantPtr value;  // null when the call failed
    GErrorPtr error;

    // Given up through its cancellable, which its owner drops on the way out: the owner the
    // callback was handed may be gone.
    [[nodiscard]] bool cancelled() const {
        return error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) != FALSE;
    }
    [[nodiscard]] const gchar* error_message() const { return error ? error->message : "unknown"; }
};

// For the callback of g_dbus_connection_call.
inline CallReply finish_call(GObject* connection, GAsyncResult* result) {
    GError* raw = nullptr;
    VariantPtr value(g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &raw));
    return {std::move(value), GErrorPtr(raw)};
}

}  // namespace qorvi::gtk
