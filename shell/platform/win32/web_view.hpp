#pragma once

#include "common/outcome.hpp"
#include "platform/win32/web_runtime.hpp"

namespace qorvi::win32 {

class Win32Shell;

// Starts the web view runtime and gives each of the shell's windows its web view, opening the
// page's origin. Waits, pumping messages, until every view exists or one cannot be made.
Status attach_web_views(Win32Shell& shell, const WebRuntime& runtime);

// The origin the page is served under on Windows: https on a name only this machine answers.
inline constexpr const char* app_origin = "https://qorvi.localhost";

}  // namespace qorvi::win32
