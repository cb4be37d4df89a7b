#pragma once

#include "common/outcome.hpp"
#include "platform/win32/web/web_runtime.hpp"

namespace qorvi::win32 {

class Win32Shell;

// Starts the web view runtime and gives each of the shell's windows its web view, opening the
// page's origin. Waits, pumping messages, until every view exists or one cannot be made.
Status attach_web_views(Win32Shell& shell, const WebRuntime& runtime);

}  // namespace qorvi::win32
