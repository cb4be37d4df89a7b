#pragma once

#include <windows.h>

#include <array>
#include <optional>
#include <string>

#include "common/outcome.hpp"

namespace qorvi::win32 {

// How the runtime library is told where it came from when it is started.
enum class RuntimeKind : int {
    Installed = 0,     // an evergreen install registered with the updater
    FixedVersion = 1,  // a folder named by WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
};

// Where the web view runtime lives. There is no loader library to ask, so the program looks where
// the published loader looks, in its order.
struct WebRuntime {
    std::wstring version;
    std::wstring folder;  // the folder that holds EBWebView
    RuntimeKind kind = RuntimeKind::Installed;
    [[nodiscard]] std::wstring engine_library() const;
};

// A runtime version, four numbers.
using RuntimeVersion = std::array<unsigned, 4>;
std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text);

// The oldest runtime that has every interface this program calls without asking first.
inline constexpr const wchar_t* oldest_runtime_version = L"86.0.616.0";

// The updater's channels, most stable first: the WebView2 Runtime, then Beta, Dev and Canary.
inline constexpr std::array<const wchar_t*, 4> runtime_channels{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};
// The updater keys, below SOFTWARE in its 32-bit registry view.
inline constexpr const wchar_t* client_state_key =
    L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\";
inline constexpr const wchar_t* clients_key = L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\";

// Where the program and the user are told to get the runtime from.
inline constexpr const char* runtime_download_hint =
    "install the Microsoft Edge WebView2 Runtime (Evergreen) from "
    "https://developer.microsoft.com/microsoft-edge/webview2/";

// In the published loader's order: the WEBVIEW2_BROWSER_EXECUTABLE_FOLDER override; then, channel
// by channel (most stable first, least stable first when WEBVIEW2_RELEASE_CHANNEL_PREFERENCE is
// 1), the EBWebView folder the updater records per machine and then per user; last the updater's
// version and location of the stable runtime. Folders without the library, the version
// "0.0.0.0" and runtimes older than the oldest this program works with are passed over.
Outcome<WebRuntime> find_web_runtime();

// The install folder that belongs to a registration: its "location" value when it has one,
// else the standard folder under the program-files folder of the key's hive.
std::wstring install_folder(HKEY hive, const std::optional<std::wstring>& location);

}  // namespace qorvi::win32
