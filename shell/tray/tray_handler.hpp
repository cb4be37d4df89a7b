#pragma once

#include "runtime/window_handle.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::tray {

// Shows, hides and ends the program from tray events. Any failure to reach the main window
// means the shell is broken beyond use, so the process ends with a non-zero status.
void handle_tray_event(runtime::AppHandle& app, const TrayEvent& event);

inline constexpr int fatal_internal_error_status = 70;

}  // namespace qorvi::tray
