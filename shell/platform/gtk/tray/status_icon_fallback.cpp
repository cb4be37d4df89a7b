#include "platform/gtk/tray/status_icon_fallback.hpp"

// The status icon is deprecated in GTK 3 yet is the only way into an X tray; its use is kept to
// this file.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace qorvi::gtk {
namespace {

GtkStatusIcon* status_icon(const ObjectPtr<GObject>& icon) {
    return GTK_STATUS_ICON(icon.get());
}

tray::IconRect area_of(GtkStatusIcon* icon) {
    GdkRectangle area{};
    if (gtk_status_icon_get_geometry(icon, nullptr, &area, nullptr) == FALSE) {
        return {};
    }
    return {.x = double(area.x),
            .y = double(area.y),
            .width = double(area.width),
            .height = double(area.height)};
}

}  // namespace

Outcome<std::unique_ptr<StatusIconFallback>> StatusIconFallback::create(GdkPixbuf* image,
                                                                        const tray::TrayMenu& menu,
                                                                        const std::string& name,
                                                                        Sink sink) {
    auto fallback = std::make_unique<StatusIconFallback>(menu, std::move(sink));
    GtkStatusIcon* icon = gtk_status_icon_new_from_pixbuf(image);
    if (icon == nullptr) {
        return Failure{"the X tray icon cannot be created"};
    }
    fallback->icon_ = adopt(G_OBJECT(icon));
    gtk_status_icon_set_name(icon, name.c_str());
    gtk_status_icon_set_has_tooltip(icon, FALSE);
    gtk_status_icon_set_visible(icon, FALSE);
    g_signal_connect(icon, "button-press-event", G_CALLBACK(&StatusIconFallback::on_press),
                     fallback.get());
    g_signal_connect(icon, "button-release-event", G_CALLBACK(&StatusIconFallback::on_release),
                     fallback.get());
    return fallback;
}

StatusIconFallback::StatusIconFallback(const tray::TrayMenu& menu, Sink sink)
    : sink_(std::move(sink)),
      menu_(menu, [this](const std::string& id) { sink_(tray::ItemChosen{id}); }) {}

StatusIconFallback::~StatusIconFallback() {
    if (icon_) {
        g_signal_handlers_disconnect_by_data(icon_.get(), this);
        gtk_status_icon_set_visible(status_icon(icon_), FALSE);
    }
}

void StatusIconFallback::show() {
    gtk_status_icon_set_visible(status_icon(icon_), TRUE);
}

bool StatusIconFallback::embedded() const {
    GtkStatusIcon* icon = status_icon(icon_);
    return gtk_status_icon_get_visible(icon) != FALSE && gtk_status_icon_is_embedded(icon) != FALSE;
}

gboolean StatusIconFallback::on_press(GObject* icon, GdkEventButton* event, gpointer self) {
    if (event->type == GDK_2BUTTON_PRESS && event->button == GDK_BUTTON_PRIMARY) {
        static_cast<StatusIconFallback*>(self)->sink_(
            tray::DoubleClick{area_of(GTK_STATUS_ICON(icon))});
    }
    return TRUE;
}

gboolean StatusIconFallback::on_release(GObject* icon, GdkEventButton* event, gpointer self) {
    auto* fallback = static_cast<StatusIconFallback*>(self);
    if (event->button == GDK_BUTTON_PRIMARY) {
        fallback->sink_(tray::LeftClick{area_of(GTK_STATUS_ICON(icon))});
    } else if (event->button == GDK_BUTTON_SECONDARY) {
        fallback->sink_(tray::RightClick{area_of(GTK_STATUS_ICON(icon))});
        fallback->menu_.pop_up(event);
    }
    return TRUE;
}

}  // namespace qorvi::gtk

G_GNUC_END_IGNORE_DEPRECATIONS
