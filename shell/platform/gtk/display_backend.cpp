#include "platform/gtk/display_backend.hpp"

#include <gdk/gdkwayland.h>
// After the toolkit's own headers: X's defines `Status`, which nothing below uses.
#include <gdk/gdkx.h>

#include <cstdlib>

namespace qorvi::gtk {

bool is_x11(GdkDisplay* display) {
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

std::string startup_token_from_environment(GdkDisplay* display) {
    const char* name = (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display))
                           ? "XDG_ACTIVATION_TOKEN"
                           : "DESKTOP_STARTUP_ID";
    const char* value = std::getenv(name);
    // Only text goes over the bus; anything else is not a token.
    if (value == nullptr || g_utf8_validate(value, -1, nullptr) == FALSE) {
        return {};
    }
    return value;
}

void use_startup_token(GdkDisplay* display, const std::string& token) {
    if (display == nullptr || token.empty()) {
        return;
    }
    if (GDK_IS_WAYLAND_DISPLAY(display)) {
        gdk_wayland_display_set_startup_notification_id(display, token.c_str());
    } else if (GDK_IS_X11_DISPLAY(display)) {
        gdk_x11_display_set_startup_notification_id(display, token.c_str());
    }
}

}  // namespace qorvi::gtk
