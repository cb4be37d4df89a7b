#include "platform/gtk/web/view_keys.hpp"

#include <cmath>

#include "platform/gtk/web/hard_reload.hpp"
#include "platform/gtk/web/print_view.hpp"
#include "web/zoom_steps.hpp"

namespace qorvi::gtk {
namespace {

using web::Key;
using web::ViewCommand;

Key key_of(guint keyval) {
    switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_F3:
            return Key::F3;
        case GDK_KEY_F5:
            return Key::F5;
        case GDK_KEY_f:
            return Key::F;
        case GDK_KEY_g:
            return Key::G;
        case GDK_KEY_p:
            return Key::P;
        case GDK_KEY_r:
            return Key::R;
        case GDK_KEY_plus:
        case GDK_KEY_KP_Add:
            return Key::Plus;
        case GDK_KEY_equal:
            return Key::Equal;
        case GDK_KEY_minus:
        case GDK_KEY_underscore:
        case GDK_KEY_KP_Subtract:
            return Key::Minus;
        case GDK_KEY_0:
        case GDK_KEY_KP_0:
        case GDK_KEY_KP_Insert:  // keypad 0 with Num Lock off
            return Key::Zero;
        case GDK_KEY_Left:
        case GDK_KEY_KP_Left:
            return Key::Left;
        case GDK_KEY_Right:
        case GDK_KEY_KP_Right:
            return Key::Right;
        case GDK_KEY_Back:
            return Key::Back;
        case GDK_KEY_Forward:
            return Key::Forward;
        default:
            return Key::Other;
    }
}

void zoom(WebKitWebView* view, double level) {
    webkit_web_view_set_zoom_level(view, level);
}

}  // namespace

std::optional<ViewCommand> view_command_of(const GdkEventKey& event) {
    const auto modifiers = event.state & gtk_accelerator_get_default_mod_mask();
    return web::view_command({
        .key = key_of(event.keyval),
        .control = (modifiers & GDK_CONTROL_MASK) != 0,
        .shift = (modifiers & GDK_SHIFT_MASK) != 0,
        .alt = (modifiers & GDK_MOD1_MASK) != 0,
        .other_modifier = (modifiers & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK)) != 0,
    });
}

bool run_view_command(WebKitWebView* view, ViewCommand command) {
    const double level = webkit_web_view_get_zoom_level(view);
    switch (command) {
        case ViewCommand::Reload:
            webkit_web_view_reload(view);
            return true;
        case ViewCommand::HardReload:
            hard_reload(view);
            return true;
        case ViewCommand::ZoomIn:
            zoom(view, web::zoom_in(level));
            return true;
        case ViewCommand::ZoomOut:
            zoom(view, web::zoom_out(level));
            return true;
        case ViewCommand::ZoomReset:
            zoom(view, web::zoom_reset);
            return true;
        // Whatever the history holds, the top-level rule still decides what the window shows.
        case ViewCommand::Back:
            if (webkit_web_view_can_go_back(view) != FALSE) {
                webkit_web_view_go_back(view);
            }
            return true;
        case ViewCommand::Forward:
            if (webkit_web_view_can_go_forward(view) != FALSE) {
                webkit_web_view_go_forward(view);
            }
            return true;
        case ViewCommand::Print:
            print_view(view);
            return true;
        case ViewCommand::Find:
        case ViewCommand::FindNext:
        case ViewCommand::FindPrevious:
            return false;
    }
    return false;
}

bool handle_view_key(WebKitWebView* view, const GdkEventKey& event) {
    const auto command = view_command_of(event);
    return command && run_view_command(view, *command);
}

bool handle_view_button(WebKitWebView* view, const GdkEventButton& event) {
    if (event.type != GDK_BUTTON_PRESS) {
        return false;
    }
    const auto command = web::view_command_for_button(event.button);
    return command && run_view_command(view, *command);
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
