#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "web/gesture_ledger.hpp"

namespace qorvi::gtk {

// What kind of gesture a real input event on a view starts, if any: a press, a key or the touch
// of a finger does; a finger's moves and lifting, and the double- and triple-click events that
// follow a press, belong to the gesture already started.
inline std::optional<web::GestureLedger::Input> input_kind(const GdkEvent* event) {
    if (event == nullptr) {
        return std::nullopt;
    }
    switch (event->type) {
        case GDK_BUTTON_PRESS:
        case GDK_TOUCH_BEGIN:
            return web::GestureLedger::Input::Press;
        case GDK_KEY_PRESS:
            return web::GestureLedger::Input::Key;
        default:
            return std::nullopt;
    }
}

}  // namespace qorvi::gtk
