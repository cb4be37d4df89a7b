#pragma once

#include <string>
#include <string_view>

namespace qorvi::win32 {

// The program keeps its texts in UTF-8; the system's wide calls take UTF-16.
std::wstring to_wide(std::string_view text);
std::string to_utf8(std::wstring_view text);

}  // namespace qorvi::win32
