#include "platform/gtk/app/display_backend.hpp"

#include <gdk/gdkwayland.h>
// After the toolkit's own headers: X's defines `Status`, which nothing below uses.
#include <gdk/gdkx.h>

#include <cstdlib>

namespace qorvi::gtk {
namespace {

// Only text goes over the bus; anything else is not a token.
std::string text_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || g_utf8_validate(value, -1, nullptr) == FALSE) {
        return {};
    }
    return value;
}

}  // namespace

bool is_x11(GdkDisplay* display) {
    return display != nullptr && GDK_IS_X11_DISPLAY(display);
}

StartupTokens startup_tokens_from_environment() {
    return {.wayland = text_variable("XDG_ACTIVATION_TOKEN"),
            .x11 = text_variable("DESKTOP_STARTUP_ID")};
}

std::string startup_token_for(GdkDisplay* display, const StartupTokens& tokens) {
    if (display != nullptr && GDK_IS_WAYLAND_DISPLAY(display)) {
        return tokens.wayland;
    }
    return is_x11(display) ? tokens.x11 : std::string();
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
