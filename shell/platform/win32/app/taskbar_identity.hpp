#pragma once

#include <string_view>

namespace qorvi::win32 {

// Names the process to the taskbar by the program's own AppUserModelID, `identifier`, as the
// system asks before the program shows anything: its windows group and pin under it, and the
// installer's Start-menu shortcut carries the same. Without it the web view runtime would name
// the process after the executable. False when the system did not take it; nothing else
// depends on that.
bool claim_taskbar_identity(std::string_view identifier);

}  // namespace qorvi::win32
