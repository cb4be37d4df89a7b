#include "platform/win32/app/failure_notice.hpp"

#include <windows.h>

#include <string>

#include "platform/win32/support/wide_text.hpp"
#include "startup.hpp"

namespace qorvi::win32 {

void show_failure_notice(const Failure& failure) {
    const std::wstring text = to_wide(failure_line(failure));
    const std::wstring title = to_wide(failure_notice_title);
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace qorvi::win32
