#pragma once

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "web/rendering_policy.hpp"

namespace qorvi::gtk {

// The rendering choice for this machine, from the program's variable, the GL library's variables
// and the render nodes in /dev/dri. Reads a folder and a few small files; opens no device and
// makes no GL context.
web::RenderingChoice machine_rendering();

// Readies the engine for the choice; call before the first web context. On the CPU path the
// engine is told not to share its drawing through DMA-BUF buffers: finding out which buffers the
// machine could share brings up a GL display in this process, which costs start-up time and memory
// and serves nothing when no GPU draws. Returns the variable it set for that, if any: programs the
// shell opens must not inherit it. A value the user set is left as it is.
std::optional<std::string> prepare_engine(web::Rendering rendering);

// Makes web views built with these settings draw as chosen. Popups are built with their opener's
// settings, so they follow.
void apply_rendering(WebKitSettings* settings, web::Rendering rendering);

}  // namespace qorvi::gtk
