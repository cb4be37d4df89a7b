#include "platform/win32/web/web_runtime.hpp"

#include <shlobj.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/support/win32_handles.hpp"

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

std::optional<std::wstring> read_value(HKEY hive, const std::wstring& path, const wchar_t* name,
                                       REGSAM view) {
    HKEY raw = nullptr;
    if (RegOpenKeyExW(hive, path.c_str(), 0, KEY_READ | view, &raw) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    const UniqueKey key(raw);
    return read_text(key.get(), name);
}

std::optional<std::wstring> environment_text(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    std::wstring text(size, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, text.data(), size);
    text.resize(written);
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

std::wstring without_trailing_separator(std::wstring path) {
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) {
        path.pop_back();
    }
    return path;
}

// The updater names the folder of each install after its version.
std::wstring last_component(const std::wstring& path) {
    const auto at = path.find_last_of(L"\\/");
    return at == std::wstring::npos ? path : path.substr(at + 1);
}

// A fixed-version folder carries no registration: the library's own version resource says it.
std::optional<std::wstring> file_version(const std::wstring& path) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    if (size == 0) {
        return std::nullopt;
    }
    std::vector<BYTE> data(size);
    if (GetFileVersionInfoW(path.c_str(), 0, size, data.data()) == FALSE) {
        return std::nullopt;
    }
    VS_FIXEDFILEINFO* info = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) == FALSE ||
        info == nullptr || length < sizeof(VS_FIXEDFILEINFO)) {
        return std::nullopt;
    }
    // Digits only: std::to_wstring would bring the wide printf machinery into the program.
    const auto number = [](WORD part) { return to_wide(std::to_string(part)); };
    return number(HIWORD(info->dwFileVersionMS)) + L"." + number(LOWORD(info->dwFileVersionMS)) +
           L"." + number(HIWORD(info->dwFileVersionLS)) + L"." +
           number(LOWORD(info->dwFileVersionLS));
}

bool older_than_supported(const std::wstring& version) {
    const auto parsed = parse_runtime_version(version);
    return !parsed || *parsed < *parse_runtime_version(oldest_runtime_version);
}

std::string too_old_text(const std::wstring& version) {
    return "the WebView2 runtime " + to_utf8(version) + " is older than " +
           to_utf8(oldest_runtime_version) +
           ", the oldest this program works with: " + runtime_download_hint;
}

// What the search has met so far that it could not use, for the message when nothing is found.
struct Search {
    std::optional<std::wstring> too_old;

    // A candidate folder: usable, or remembered as too old, or passed over.
    std::optional<WebRuntime> consider(WebRuntime candidate) {
        if (candidate.version == L"0.0.0.0" || !file_exists(candidate.engine_library())) {
            return std::nullopt;
        }
        if (older_than_supported(candidate.version)) {
            too_old = too_old.value_or(candidate.version);
            return std::nullopt;
        }
        return candidate;
    }
};

Outcome<WebRuntime> fixed_version_runtime(const std::wstring& named) {
    const std::wstring folder = without_trailing_separator(named);
    WebRuntime fixed{L"", folder, RuntimeKind::FixedVersion};
    const std::string where =
        "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names \"" + to_utf8(folder) + "\"";
    if (!file_exists(fixed.engine_library())) {
        return Failure{where + ", which holds no WebView2 runtime"};
    }
    const auto version = file_version(fixed.engine_library());
    if (!version) {
        return Failure{where + ", whose WebView2 runtime does not tell its version"};
    }
    fixed.version = *version;
    if (older_than_supported(fixed.version)) {
        return Failure{too_old_text(fixed.version)};
    }
    return fixed;
}

}  // namespace

std::optional<RuntimeVersion> parse_runtime_version(std::wstring_view text) {
    RuntimeVersion parts{};
    std::size_t part = 0;
    bool digits = false;
    for (const wchar_t c : text) {
        if (c == L'.') {
            if (!digits || ++part == parts.size()) {
                return std::nullopt;
            }
            digits = false;
        } else if (c >= L'0' && c <= L'9') {
            if (parts[part] > 99'999'999) {
                return std::nullopt;
            }
            parts[part] = parts[part] * 10 + static_cast<unsigned>(c - L'0');
            digits = true;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || part != parts.size() - 1) {
        return std::nullopt;
    }
    return parts;
}

std::wstring WebRuntime::engine_library() const {
    return folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

std::wstring install_folder(HKEY hive, const std::optional<std::wstring>& location) {
    if (location) {
        return without_trailing_separator(*location);
    }
    const std::wstring base = hive == HKEY_CURRENT_USER ? known_folder(FOLDERID_LocalAppData)
                                                        : known_folder(FOLDERID_ProgramFilesX86);
    return base + L"\\Microsoft\\EdgeWebView\\Application";
}

Outcome<WebRuntime> find_web_runtime() {
    if (const auto named = environment_text(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER")) {
        return fixed_version_runtime(*named);
    }
    std::vector<const wchar_t*> channels(runtime_channels.begin(), runtime_channels.end());
    if (environment_text(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE") == L"1") {
        std::reverse(channels.begin(), channels.end());
    }
    Search search;
    const std::array<HKEY, 2> hives{HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER};
    for (const wchar_t* channel : channels) {
        for (HKEY hive : hives) {
            const auto folder = read_value(hive, std::wstring(client_state_key) + channel,
                                           L"EBWebView", KEY_WOW64_32KEY);
            if (!folder) {
                continue;
            }
            const std::wstring path = without_trailing_separator(*folder);
            if (auto found = search.consider({last_component(path), path})) {
                return *found;
            }
        }
    }
    // Registrations from before the updater recorded the folder: the stable runtime's version and
    // install location.
    for (HKEY hive : hives) {
        const std::wstring path = std::wstring(clients_key) + runtime_channels.front();
        const auto version = read_value(hive, path, L"pv", KEY_WOW64_32KEY);
        if (!version) {
            continue;
        }
        const auto location = read_value(hive, path, L"location", KEY_WOW64_32KEY);
        if (auto found =
                search.consider({*version, install_folder(hive, location) + L"\\" + *version})) {
            return *found;
        }
    }
    if (search.too_old) {
        return Failure{too_old_text(*search.too_old)};
    }
    return Failure{std::string("no WebView2 runtime is installed, and the window's web view needs "
                               "one: ") +
                   runtime_download_hint};
}

}  // namespace qorvi::win32
