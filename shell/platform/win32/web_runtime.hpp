#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "common/outcome.hpp"

namespace qorvi::win32 {

// Where the installed web view runtime lives. There is no loader library to ask, so the
// program reads the runtime's own update registration.
struct WebRuntime {
    std::wstring version;
    std::wstring folder;  // the folder named after the version, holding EBWebView
    [[nodiscard]] std::wstring engine_library() const;
};

// The registration key of the evergreen runtime, under both registry views and both hives.
inline constexpr const wchar_t* runtime_client_key =
    L"Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";

// Machine-wide first, then the user's own installation.
Outcome<WebRuntime> find_web_runtime();

// The install folder that belongs to a registration: its "location" value when it has one,
// else the standard folder under the program-files folder of the key's hive.
std::wstring install_folder(HKEY hive, const std::optional<std::wstring>& location);

}  // namespace qorvi::win32
