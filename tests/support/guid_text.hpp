#pragma once

#include <objbase.h>

#include <array>
#include <cstdio>
#include <string>

namespace qorvi::test_support {

// An interface identifier as the published definitions write it: upper-case hexadecimal groups,
// no braces. The declarations' check and the stand-in runtime's log both name interfaces so.
inline std::string guid_text(REFIID iid) {
    std::array<char, 40> text{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): the one formatter for this layout
    std::snprintf(text.data(), text.size(), "%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  static_cast<unsigned long>(iid.Data1), iid.Data2, iid.Data3, iid.Data4[0],
                  iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4], iid.Data4[5],
                  iid.Data4[6], iid.Data4[7]);
    return text.data();
}

}  // namespace qorvi::test_support
