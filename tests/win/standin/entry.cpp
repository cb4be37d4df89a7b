// The library's entry point, named and typed as the runtime's own, and its load and unload.

#include <windows.h>

#include <array>
#include <string_view>
#include <type_traits>

#include "call_log.hpp"
#include "dispatcher.hpp"
#include "environment.hpp"
#include "import_hooks.hpp"
#include "references.hpp"
#include "taskbar_list.hpp"

namespace {

namespace standin = qorvi::standin;
namespace wv2 = qorvi::win32::wv2;

std::string module_path(HMODULE module) {
    std::array<wchar_t, MAX_PATH * 2> path{};
    GetModuleFileNameW(module, path.data(), path.size());
    return standin::utf8(path.data());
}

// What the program put in its options, read back the way the runtime reads them.
nlohmann::json read_options(IUnknown* given) {
    if (given == nullptr) {
        return nullptr;
    }
    const standin::Held<IUnknown> options(given, "EnvironmentOptions");
    wv2::ICoreWebView2EnvironmentOptions* typed = nullptr;
    if (FAILED(given->QueryInterface(wv2::iid_environment_options,
                                     reinterpret_cast<void**>(&typed))) ||
        typed == nullptr) {
        return "no ICoreWebView2EnvironmentOptions";
    }
    const standin::Ref<wv2::ICoreWebView2EnvironmentOptions> owned(typed);
    auto text = [](auto getter) {
        LPWSTR value = nullptr;
        const HRESULT got = getter(&value);
        std::string out = SUCCEEDED(got) ? standin::utf8(value) : std::string("<failed>");
        CoTaskMemFree(value);
        return out;
    };
    return {
        {"arguments", text([&](LPWSTR* v) { return owned->get_AdditionalBrowserArguments(v); })},
        {"language", text([&](LPWSTR* v) { return owned->get_Language(v); })},
        {"target_version",
         text([&](LPWSTR* v) { return owned->get_TargetCompatibleBrowserVersion(v); })}};
}

}  // namespace

extern "C" __declspec(dllexport) HRESULT STDMETHODCALLTYPE
    CreateWebViewEnvironmentWithOptionsInternal(
        bool check_running, int kind, PCWSTR profile, IUnknown* options,
        wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    auto& log = standin::CallLog::instance();
    log.call(
        "Library", "CreateWebViewEnvironmentWithOptionsInternal",
        {{"check_running", check_running},
         {"kind", kind},
         {"profile", profile != nullptr ? nlohmann::json(standin::utf8(profile)) : nullptr},
         {"options", read_options(options)},
         {"background_colour", standin::environment_text(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR")},
         {"thread_apartment", [] {
              APTTYPE type{};
              APTTYPEQUALIFIER qualifier{};
              return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) ? static_cast<int>(type) : -1;
          }()}});
    if (handler == nullptr) {
        return E_POINTER;
    }
    auto held = std::make_shared<
        standin::Held<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>>(
        handler, "EnvironmentCompletedHandler");
    const standin::Ref<standin::Environment> environment(standin::make<standin::Environment>());
    standin::Dispatcher::post([held, environment] { (*held)->Invoke(S_OK, environment.get()); });
    return S_OK;
}

// The program finds the entry by the name its header gives and calls it with the type it gives.
static_assert(std::string_view(wv2::create_environment_export) ==
              "CreateWebViewEnvironmentWithOptionsInternal");
static_assert(std::is_same_v<decltype(&CreateWebViewEnvironmentWithOptionsInternal),
                             wv2::CreateEnvironmentEntry>);

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        standin::set_module_instance(instance);
        standin::CallLog::instance().event(
            "loaded", {{"path", module_path(instance)}, {"program", module_path(nullptr)}});
        standin::record_program_imports();
        standin::record_taskbar_list();
    } else if (reason == DLL_PROCESS_DETACH) {
        // reserved is set when the process is ending, null when the library is freed early.
        standin::CallLog::instance().event_unlocked("detach",
                                                    {{"process_ending", reserved != nullptr},
                                                     {"held", standin::held_objects()},
                                                     {"live", standin::live_objects()}});
    }
    return TRUE;
}
