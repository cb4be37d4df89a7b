#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>

#include "app/embedded_images.hpp"
#include "app/identity.hpp"
#include "common/outcome.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::gtk {

class DbusMenu;
class StatusNotifierItem;
class StatusIconFallback;

// The program's one tray icon. It is offered to the desktop's item watcher over the session
// bus; whenever no host draws such items, an X tray icon with a native menu stands in.
class TrayIcon {
public:
    using Sink = std::function<void(const tray::TrayEvent&)>;

    // Fails only when no icon can be made at all; a missing bus or tray host is not a failure.
    // Takes the image over: once the icon is up, one copy of its pixels stays, in the layout the
    // bus carries; the X tray icon's own is made only while that icon is needed.
    static Outcome<std::unique_ptr<TrayIcon>> create(const tray::TrayDescription& description,
                                                     app::RgbaImage image,
                                                     const app::AppIdentity& identity, Sink sink);

    explicit TrayIcon(Sink sink);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    TrayIcon(TrayIcon&&) = delete;
    TrayIcon& operator=(TrayIcon&&) = delete;
    ~TrayIcon();

    // Whether the user can see the icon anywhere now.
    [[nodiscard]] bool shown() const;
    // Sends whatever replies are still queued for the bus; for use right before the process ends.
    void flush();

private:
    // What setting up needs, kept from creation until the loop first idles.
    struct Pending {
        tray::TrayDescription description;
        app::RgbaImage image;
        app::AppIdentity identity;
    };

    void set_up();
    void start_on_bus(const tray::TrayDescription& description, const app::AppIdentity& identity);
    // Shows the X tray icon exactly while the item is not on screen.
    void place();

    // The X tray icon's makings, kept for whenever the item leaves the screen.
    struct FallbackLook {
        tray::TrayMenu menu;
        std::string name;
    };

    // Declared so that the item and its menu go before the fallback and the bus they use.
    Sink sink_;
    std::unique_ptr<Pending> pending_;
    guint setup_source_ = 0;
    GBytesPtr icon_argb_;  // network byte order
    int icon_width_ = 0;
    int icon_height_ = 0;
    FallbackLook fallback_look_;
    ObjectPtr<GDBusConnection> bus_;
    std::unique_ptr<StatusIconFallback> fallback_;
    std::unique_ptr<DbusMenu> menu_;
    std::unique_ptr<StatusNotifierItem> item_;
};

}  // namespace qorvi::gtk
