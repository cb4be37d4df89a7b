#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace qorvi::win32 {

// A text a call handed back in task memory, as UTF-8, the memory freed whatever the call said;
// none when the call failed or gave no text.
std::optional<std::string> text_of(HRESULT got, LPWSTR raw);

}  // namespace qorvi::win32
