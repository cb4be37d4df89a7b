#include "platform/win32/web_runtime.hpp"

#include <shlobj.h>

#include <array>
#include <vector>

#include "platform/win32/win32_handles.hpp"

namespace qorvi::win32 {
namespace {

std::optional<std::wstring> read_text(HKEY key, const wchar_t* name) {
    DWORD type = 0;
    DWORD bytes = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS ||
        type != REG_SZ || bytes == 0) {
        return std::nullopt;
    }
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::wstring text(buffer.data());
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

std::wstring known_folder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path))) {
        out = path;
    }
    CoTaskMemFree(path);
    return out;
}

bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::wstring WebRuntime::engine_library() const {
    return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

std::wstring install_folder(HKEY hive, const std::optional<std::wstring>& location) {
    if (location) {
        return *location;
    }
    const std::wstring base = hive == HKEY_CURRENT_USER ? known_folder(FOLDERID_LocalAppData)
                                                        : known_folder(FOLDERID_ProgramFilesX86);
    return base + L"\\Microsoft\\EdgeWebView\\Application";
}

Outcome<WebRuntime> find_web_runtime() {
    const std::array<HKEY, 2> hives{HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    const std::array<const wchar_t*, 2> roots{L"SOFTWARE\\WOW6432Node\\", L"SOFTWARE\\"};
    for (HKEY hive : hives) {
        for (const wchar_t* root : roots) {
            const std::wstring path = std::wstring(root) + runtime_client_key;
            HKEY raw = nullptr;
            if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | KEY_WOW64_64KEY, &raw) !=
                ERROR_SUCCESS) {
                continue;
            }
            const UniqueKey key(raw);
            const auto version = read_text(key.get(), L"pv");
            // An uninstalled runtime leaves its key behind with the version "0.0.0.0".
            if (!version || *version == L"0.0.0.0") {
                continue;
            }
            WebRuntime found{*version, install_folder(hive, read_text(key.get(), L"location")) +
                                           L"\\" + *version};
            if (file_exists(found.engine_library())) {
                return found;
            }
        }
    }
    return Failure{"no WebView2 runtime is installed, and the window's web view needs one"};
}

}  // namespace qorvi::win32
