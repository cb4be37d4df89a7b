#pragma once

#include <glib-object.h>

#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {

// Refers to a GObject without keeping it alive, for a callback that may come after it is gone.
template <class T>
class WeakRef {
public:
    explicit WeakRef(T* object) { g_weak_ref_init(&ref_, object); }
    WeakRef(const WeakRef&) = delete;
    WeakRef& operator=(const WeakRef&) = delete;
    WeakRef(WeakRef&&) = delete;
    WeakRef& operator=(WeakRef&&) = delete;
    ~WeakRef() { g_weak_ref_clear(&ref_); }

    // A strong reference while the object lives; none once it is gone.
    [[nodiscard]] ObjectPtr<T> get() {
        return ObjectPtr<T>(static_cast<T*>(g_weak_ref_get(&ref_)));
    }

private:
    GWeakRef ref_{};
};

}  // namespace qorvi::gtk
