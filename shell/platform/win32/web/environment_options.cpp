#include "platform/win32/web/environment_options.hpp"

#include <objbase.h>
#include <shlobj.h>

#include <algorithm>
#include <array>

#include "platform/win32/support/com_object.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/web_runtime.hpp"

namespace qorvi::win32 {
namespace {

// Settings that name no arguments of their own get these.
constexpr const wchar_t* default_browser_arguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

constexpr const wchar_t* start_colour_variable = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

LPWSTR task_memory_copy(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (out != nullptr) {
        std::copy(text.c_str(), text.c_str() + text.size() + 1, out);
    }
    return out;
}

class EnvironmentOptions final : public ComObject<wv2::ICoreWebView2EnvironmentOptions> {
public:
    EnvironmentOptions(std::wstring arguments, std::wstring language)
        : arguments_(std::move(arguments)), language_(std::move(language)) {}

    HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override {
        return give(arguments_, value);
    }
    HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override {
        arguments_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override {
        return give(language_, value);
    }
    HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override {
        language_ = value != nullptr ? value : L"";
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override {
        return give(oldest_runtime_version, value);
    }
    HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR /*value*/) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override {
        if (allow == nullptr) {
            return E_POINTER;
        }
        *allow = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL /*allow*/) override {
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override { return wv2::iid_environment_options; }
    static HRESULT give(const std::wstring& text, LPWSTR* out) {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = task_memory_copy(text);
        return *out != nullptr ? S_OK : E_OUTOFMEMORY;
    }

    std::wstring arguments_;
    std::wstring language_;
};

std::wstring user_language() {
    std::array<wchar_t, LOCALE_NAME_MAX_LENGTH> name{};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name.data(),
                         static_cast<int>(name.size()), 0) == 0 &&
        GetUserDefaultLocaleName(name.data(), static_cast<int>(name.size())) == 0) {
        return {};
    }
    return name.data();
}

}  // namespace

ComPtr<wv2::ICoreWebView2EnvironmentOptions> environment_options(
    const std::vector<app::WindowSettings>& windows) {
    std::wstring arguments = default_browser_arguments;
    if (!windows.empty() && windows.front().extra_browser_arguments) {
        arguments = to_wide(*windows.front().extra_browser_arguments);
    }
    const auto options = make_com<EnvironmentOptions>(arguments, user_language());
    return ComPtr<wv2::ICoreWebView2EnvironmentOptions>::share(options.get());
}

std::wstring profile_folder(const std::string& identifier) {
    PWSTR base = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) {
        out = std::wstring(base) + L"\\" + to_wide(identifier);
    }
    CoTaskMemFree(base);
    return out;
}

void set_start_colour(const std::vector<app::WindowSettings>& windows) {
    if (std::any_of(windows.begin(), windows.end(),
                    [](const auto& each) { return each.transparent; })) {
        SetEnvironmentVariableW(start_colour_variable, L"00000000");
    }
}

void forget_start_colour() {
    SetEnvironmentVariableW(start_colour_variable, nullptr);
}

}  // namespace qorvi::win32
