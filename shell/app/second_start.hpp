#pragma once

#include "common/outcome.hpp"
#include "runtime/window_handle.hpp"

namespace qorvi::app {

// A second start of the program hands over to the one running, which brings its main window back
// from wherever it is: hidden in the tray, minimised or behind other windows. The second start's
// arguments are not passed on. A failure (the window already closing) is reported, never fatal:
// a second start must not end the first.
Status handle_second_start(runtime::AppHandle& app);

}  // namespace qorvi::app
