#include "platform/gtk/tray/tray_icon.hpp"

#include "platform/gtk/app/display_backend.hpp"
#include "platform/gtk/tray/dbus_menu.hpp"
#include "platform/gtk/tray/status_icon_fallback.hpp"
#include "platform/gtk/tray/status_notifier_item.hpp"
#include "platform/gtk/tray/tray_image.hpp"

namespace qorvi::gtk {
namespace {

constexpr const char* menu_path = "/MenuBar";

}  // namespace

Outcome<std::unique_ptr<TrayIcon>> TrayIcon::create(const tray::TrayDescription& description,
                                                    app::RgbaImage image,
                                                    const app::AppIdentity& identity, Sink sink) {
    if (!is_complete(image)) {
        return Failure{"the tray icon image cannot be used"};
    }
    auto icon = std::make_unique<TrayIcon>(std::move(sink));
    // Putting the icon on screen takes tens of milliseconds of X and bus round trips; done
    // once the loop runs, it overlaps the web engine's start instead of delaying the window.
    icon->pending_ = std::make_unique<Pending>(Pending{description, std::move(image), identity});
    icon->setup_source_ = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        [](gpointer self) -> gboolean {
            auto* tray = static_cast<TrayIcon*>(self);
            tray->setup_source_ = 0;
            tray->set_up();
            return G_SOURCE_REMOVE;
        },
        icon.get(), nullptr);
    return icon;
}

TrayIcon::TrayIcon(Sink sink) : sink_(std::move(sink)) {}

TrayIcon::~TrayIcon() {
    if (setup_source_ != 0) {
        g_source_remove(setup_source_);
    }
}

void TrayIcon::set_up() {
    const auto pending = std::move(pending_);
    icon_argb_ = to_argb_network_order(pending->image);
    icon_width_ = static_cast<int>(pending->image.width);
    icon_height_ = static_cast<int>(pending->image.height);
    fallback_look_ = {pending->description.menu, pending->identity.identifier};
    start_on_bus(pending->description, pending->identity);
    place();
}

void TrayIcon::start_on_bus(const tray::TrayDescription& description,
                            const app::AppIdentity& identity) {
    GError* raw = nullptr;
    bus_ = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    const GErrorPtr error(raw);
    if (!bus_) {
        g_debug("no session bus for the tray item (%s); the X tray icon stands in",
                error ? error->message : "unknown");
        return;
    }
    // A bus that goes away must leave the program running, with the X tray icon.
    g_dbus_connection_set_exit_on_close(bus_.get(), FALSE);
    menu_ = std::make_unique<DbusMenu>(description.menu, menu_path, [this](const std::string& id) {
        sink_(tray::ItemChosen{id});
    });
    ItemLook look{.id = identity.identifier,
                  .title = identity.product_name,
                  .icon_width = icon_width_,
                  .icon_height = icon_height_,
                  .icon_argb = GBytesPtr(g_bytes_ref(icon_argb_.get())),
                  .menu_path = menu_path};
    item_ = std::make_unique<StatusNotifierItem>(
        bus_.get(), std::move(look), [this](const tray::TrayEvent& event) { sink_(event); },
        [this] { place(); });
    if (auto started = item_->start(); !started) {
        g_warning("%s; the X tray icon stands in", started.failure().description.c_str());
        item_.reset();
        menu_.reset();
    }
}

void TrayIcon::place() {
    if (item_ && item_->on_screen()) {
        fallback_.reset();
        return;
    }
    // The stand-in embeds into an X tray; elsewhere (Wayland) there is none to embed into, and the
    // toolkit's status icon would only complain.
    if (fallback_ || !is_x11(gdk_display_get_default())) {
        return;
    }
    const auto pixbuf = pixbuf_from_argb_network_order(icon_argb_.get(), icon_width_, icon_height_);
    auto fallback =
        pixbuf ? StatusIconFallback::create(pixbuf.get(), fallback_look_.menu, fallback_look_.name,
                                            [this](const tray::TrayEvent& event) { sink_(event); })
               : Failure{"the tray icon image cannot be used"};
    if (!fallback) {
        g_warning("%s; no tray icon", fallback.failure().description.c_str());
        return;
    }
    fallback_ = std::move(fallback).value();
    fallback_->show();
}

bool TrayIcon::shown() const {
    return (item_ && item_->on_screen()) || (fallback_ && fallback_->embedded());
}

void TrayIcon::flush() {
    if (bus_) {
        g_dbus_connection_flush_sync(bus_.get(), nullptr, nullptr);
    }
}

}  // namespace qorvi::gtk
