#include "platform/win32/web/web_view.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/web/app_origin.hpp"
#include "platform/win32/web/environment_options.hpp"
#include "platform/win32/web/page_state.hpp"
#include "platform/win32/web/view_maker.hpp"
#include "platform/win32/win32_shell.hpp"

namespace qorvi::win32 {
namespace {

// Dispatches messages until `ready` holds. False when the loop was told to quit meanwhile; the
// quit is posted again for the main loop to see.
bool pump_until(const std::function<bool()>& ready) {
    MSG message{};
    while (!ready()) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got <= 0) {
            if (got == 0) {
                PostQuitMessage(static_cast<int>(message.wParam));
            }
            return false;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return true;
}

std::wstring start_address(const app::WindowSettings& settings) {
    const bool absolute = settings.page.find("://") != std::string::npos;
    const std::string start = absolute ? settings.page
                              : settings.page == "index.html"
                                  ? std::string(app_origin) + "/"
                                  : std::string(app_origin) + "/" + settings.page;
    return to_wide(start);
}

// The maker of the program's web views lives as long as the process: a process failure can ask it
// for a new view at any time.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
std::shared_ptr<ViewMaker> current_maker;

}  // namespace

Status attach_web_views(Win32Shell& shell, const WebRuntime& runtime) {
    const std::wstring library = runtime.engine_library();
    const UniqueModule engine(
        LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    HMODULE pinned = nullptr;
    // The runtime's threads run its code until the process ends, whatever ends it: pinned, the
    // library is never unloaded, not even by the release of the handle above.
    if (!engine ||
        GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, library.c_str(), &pinned) == FALSE) {
        return Failure{"the WebView2 runtime " + to_utf8(runtime.version) + " cannot be loaded"};
    }
    const auto entry = reinterpret_cast<wv2::CreateEnvironmentEntry>(
        reinterpret_cast<void*>(GetProcAddress(pinned, wv2::create_environment_export)));
    if (entry == nullptr) {
        return Failure{"the WebView2 runtime " + to_utf8(runtime.version) +
                       " offers no way to start it"};
    }
    const auto& all = shell.context().settings.windows;
    current_maker = std::make_shared<ViewMaker>(shell, runtime, entry);
    const auto& maker = current_maker;

    // Each answer lands in a holder the handler shares, so that one coming after the wait was
    // given up (the program is ending) finds it still there.
    auto environment =
        std::make_shared<std::optional<Outcome<ComPtr<wv2::ICoreWebView2Environment>>>>();
    maker->make_environment([environment](auto made) { *environment = std::move(made); });
    if (!pump_until([&] { return environment->has_value(); })) {
        return Done{};  // closed while starting: an ordinary end, left to the loop
    }
    if (!**environment) {
        return (*environment)->failure();
    }
    for (const auto& settings : all) {
        const auto window = shell.window(settings.label);
        if (!window) {
            continue;
        }
        auto state = std::make_shared<PageState>();
        state->shell = &shell;
        state->window = window;
        state->maker = maker;
        state->settings = settings;
        state->start = start_address(settings);
        auto made = std::make_shared<std::optional<Status>>();
        maker->make_view((*environment)->value(), state,
                         [made](Status status) { *made = std::move(status); });
        if (!pump_until([&] { return made->has_value(); })) {
            return Done{};
        }
        if (!**made) {
            return **made;
        }
    }
    forget_start_colour();
    return Done{};
}

}  // namespace qorvi::win32
