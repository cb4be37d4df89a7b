#include "platform/gtk/web/view_keys.hpp"

#include <cmath>
#include <optional>

#include "web/zoom_steps.hpp"

namespace qorvi::gtk {
namespace {

enum class ViewKey { Reload, ZoomIn, ZoomOut, ZoomReset };

std::optional<ViewKey> view_key(const GdkEventKey& event) {
    const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    if (modifiers == 0 && event.keyval == GDK_KEY_F5) {
        return ViewKey::Reload;
    }
    // Shift is part of how some layouts type + and so is let through.
    if ((modifiers & ~GDK_SHIFT_MASK) != GDK_CONTROL_MASK) {
        return std::nullopt;
    }
    switch (event.keyval) {
        case GDK_KEY_r:
        case GDK_KEY_R:
            return modifiers == GDK_CONTROL_MASK ? std::optional(ViewKey::Reload) : std::nullopt;
        case GDK_KEY_equal:
        case GDK_KEY_plus:
        case GDK_KEY_KP_Add:
            return ViewKey::ZoomIn;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract:
            return ViewKey::ZoomOut;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert:  // keypad 0 with Num Lock off
            return ViewKey::ZoomReset;
        default:
            return std::nullopt;
    }
}

void zoom(WebKitWebView* view, double level) {
    webkit_web_view_set_zoom_level(view, level);
}

}  // namespace

bool handle_view_key(WebKitWebView* view, const GdkEventKey& event) {
    const auto key = view_key(event);
    if (!key) {
        return false;
    }
    const double level = webkit_web_view_get_zoom_level(view);
    switch (*key) {
        case ViewKey::Reload:
            webkit_web_view_reload(view);
            break;
        case ViewKey::ZoomIn:
            zoom(view, web::zoom_in(level));
            break;
        case ViewKey::ZoomOut:
            zoom(view, web::zoom_out(level));
            break;
        case ViewKey::ZoomReset:
            zoom(view, web::zoom_reset);
            break;
    }
    return true;
}

bool handle_view_scroll(WebKitWebView* view, const GdkEventScroll& event) {
    if ((event.state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) {
        return false;
    }
    double up = 0;
    if (event.direction == GDK_SCROLL_UP) {
        up = 1;
    } else if (event.direction == GDK_SCROLL_DOWN) {
        up = -1;
    } else if (event.direction == GDK_SCROLL_SMOOTH && std::abs(event.delta_y) >= 1) {
        up = -event.delta_y;  // a wheel's notch; a touchpad's small steps zoom nothing
    }
    const double level = webkit_web_view_get_zoom_level(view);
    if (up > 0) {
        zoom(view, web::zoom_in(level));
    } else if (up < 0) {
        zoom(view, web::zoom_out(level));
    }
    return true;  // a sideways turn with Ctrl scrolls nothing either
}

}  // namespace qorvi::gtk
