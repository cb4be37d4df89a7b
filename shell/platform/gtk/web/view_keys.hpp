#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>

#include "web/view_commands.hpp"

namespace qorvi::gtk {

// The command a key press stands for (see web::view_command), read off the keyboard whatever
// case Shift or Caps Lock give a letter and wherever the key lies, main keys or keypad.
std::optional<web::ViewCommand> view_command_of(const GdkEventKey& event);

// Carries out one of the view's own commands: reload, zoom, history, print. False for those of
// the window's find bar, which the view does not answer.
bool run_view_command(WebKitWebView* view, web::ViewCommand command);

// The view's own commands by key (run_view_command); true when the event was one of them.
bool handle_view_key(WebKitWebView* view, const GdkEventKey& event);

// The mouse's side buttons, over the page and the frame alike: back and forward in the view's
// history. True when the press was one of them and has been acted on.
bool handle_view_button(WebKitWebView* view, const GdkEventButton& event);

// Ctrl with the wheel zooms the view in the runtime's steps.
bool handle_view_scroll(WebKitWebView* view, const GdkEventScroll& event);

}  // namespace qorvi::gtk
