#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "common/outcome.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "platform/gtk/tray/native_tray_menu.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::gtk {

// The icon for desktops whose tray only takes embedded X windows, or that have no session bus.
class StatusIconFallback {
public:
    using Sink = std::function<void(const tray::TrayEvent&)>;

    static Outcome<std::unique_ptr<StatusIconFallback>> create(GdkPixbuf* image,
                                                               const tray::TrayMenu& menu,
                                                               const std::string& name, Sink sink);

    StatusIconFallback(const tray::TrayMenu& menu, Sink sink);
    StatusIconFallback(const StatusIconFallback&) = delete;
    StatusIconFallback& operator=(const StatusIconFallback&) = delete;
    StatusIconFallback(StatusIconFallback&&) = delete;
    StatusIconFallback& operator=(StatusIconFallback&&) = delete;
    ~StatusIconFallback();

    // Made hidden, so that nothing flashes before it is wanted; shown once it is.
    void show();
    // Whether an X tray shows the icon now.
    [[nodiscard]] bool embedded() const;

private:
    static gboolean on_press(GObject* icon, GdkEventButton* event, gpointer self);
    static gboolean on_release(GObject* icon, GdkEventButton* event, gpointer self);

    Sink sink_;
    NativeTrayMenu menu_;
    ObjectPtr<GObject> icon_;
};

}  // namespace qorvi::gtk
