#pragma once

#include <gdk/gdk.h>

#include <string>

namespace qorvi::gtk {

// Whether the display is an X server: the only kind with a tray that an icon embeds into.
bool is_x11(GdkDisplay* display);

// The tokens a launcher hands a starting program so that the window it raises may take the
// focus: XDG_ACTIVATION_TOKEN on Wayland, DESKTOP_STARTUP_ID on X. Read before the toolkit
// starts, which may take them out of the environment (it does with the second).
struct StartupTokens {
    std::string wayland;
    std::string x11;
};
StartupTokens startup_tokens_from_environment();

// The one of them that the display takes; empty when there is none.
std::string startup_token_for(GdkDisplay* display, const StartupTokens& tokens);

// Spends the token on the next window this process raises. An empty one is ignored.
void use_startup_token(GdkDisplay* display, const std::string& token);

}  // namespace qorvi::gtk
