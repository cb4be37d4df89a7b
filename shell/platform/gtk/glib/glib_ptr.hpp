#pragma once

#include <glib-object.h>

#include <memory>

namespace qorvi::gtk {

// Owns one reference of a GObject.
struct ObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Takes the reference a constructor returned ("transfer full").
template <class T>
ObjectPtr<T> adopt(T* object) {
    return ObjectPtr<T>(object);
}

struct GFreeDeleter {
    void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* e) const {
        if (e != nullptr) {
            g_error_free(e);
        }
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* b) const {
        if (b != nullptr) {
            g_bytes_unref(b);
        }
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

}  // namespace qorvi::gtk
