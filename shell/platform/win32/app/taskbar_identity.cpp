#include "platform/win32/app/taskbar_identity.hpp"

#include <windows.h>
// After windows.h: the shell's declarations.
#include <shobjidl.h>

#include "platform/win32/support/wide_text.hpp"

namespace qorvi::win32 {

bool claim_taskbar_identity(std::string_view identifier) {
    return SUCCEEDED(SetCurrentProcessExplicitAppUserModelID(to_wide(identifier).c_str()));
}

}  // namespace qorvi::win32
