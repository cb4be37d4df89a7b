#pragma once

#include <webkit2/webkit2.h>

#include "window/rendering_policy.hpp"

namespace qorvi::gtk {

// The rendering choice for this machine, from the program's variable, the GL library's variables
// and the render nodes in /dev/dri. Reads a folder and a few small files; opens no device and
// makes no GL context.
window::RenderingChoice machine_rendering();

// Makes web views built with these settings draw as chosen. Popups are built with their opener's
// settings, so they follow.
void apply_rendering(WebKitSettings* settings, window::Rendering rendering);

}  // namespace qorvi::gtk
