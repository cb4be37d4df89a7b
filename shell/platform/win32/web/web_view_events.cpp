#include "platform/win32/web/web_view_events.hpp"

#include "bridge/answer_script.hpp"
#include "platform/win32/support/task_text.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/browser_recovery.hpp"
#include "platform/win32/web/web_view_requests.hpp"
#include "platform/win32/win32_shell.hpp"
#include "platform/win32/window/win32_window.hpp"
#include "web/navigation_rule.hpp"

namespace qorvi::win32 {
namespace {

std::optional<std::string> address_of(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    LPWSTR raw = nullptr;
    const HRESULT got = args.get_Uri(&raw);
    return text_of(got, raw);
}

// The main frame is on its way to `address`: its document is the page's, whether the runtime
// asked for it already or does so next.
void announce(PageState& state, const std::string& address) {
    if (const auto held = state.requests.expect_document(address)) {
        answer_held(state, *held, PageAnswer::Page);
    }
}

// The desktop's handler may take its time, or ask the user which program to use: never inside
// the runtime's handler, whose events would all wait meanwhile.
void open_outside(Win32Shell& shell, wv2::ICoreWebView2& view, const std::string& address) {
    shell.post_to_ui_thread([&shell, address, target = ComPtr<wv2::ICoreWebView2>::share(&view)] {
        if (const auto opened = shell.open_with_default_handler(address); !opened) {
            // Else the click would just do nothing, with nowhere saying why.
            const std::string warning =
                bridge::open_failure_script(address, opened.failure().description);
            (void)target->ExecuteScript(to_wide(warning).c_str(), nullptr);
        }
    });
}

// Reloads the page after the back-off a page that keeps killing its process earns; failures
// while a reload waits ask for no other.
void reload_later(const std::shared_ptr<PageState>& state, wv2::ICoreWebView2& view) {
    if (state->reload_waiting) {
        return;
    }
    state->reload_waiting = true;
    const auto wait = state->reloads.on_death(web::ReloadBackoff::Clock::now());
    state->shell->post_after(wait, [weak = std::weak_ptr<PageState>(state),
                                    target = ComPtr<wv2::ICoreWebView2>::share(&view)] {
        if (const auto still = weak.lock()) {
            still->reload_waiting = false;
            still->load_start(*target.get());
        }
    });
}

}  // namespace

void on_navigation_starting(const std::shared_ptr<PageState>& state, wv2::ICoreWebView2& view,
                            wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    const auto address = address_of(args);
    if (!address) {
        args.put_Cancel(TRUE);
        return;
    }
    if (!state->own_load.empty() && to_wide(*address) == state->own_load) {
        // Announced before the program navigated.
        state->own_load.clear();
        return;
    }
    switch (web::top_level_navigation(*address, app_origin_address(),
                                      state->shell->context().open_pattern)) {
        case web::TopLevelNavigation::Load:
            announce(*state, *address);
            return;
        case web::TopLevelNavigation::OpenOutside:
            args.put_Cancel(TRUE);
            open_outside(*state->shell, view, *address);
            return;
        case web::TopLevelNavigation::Drop:
            args.put_Cancel(TRUE);
            return;
    }
}

void on_frame_navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    const auto address = address_of(args);
    if (!address || on_origin(*address, app_origin_address())) {
        // Nothing else: the main frame's document, announced or held, stays the main frame's.
        args.put_Cancel(TRUE);
    }
}

void on_new_window(wv2::ICoreWebView2NewWindowRequestedEventArgs& args) {
    LPWSTR raw = nullptr;
    const HRESULT got = args.get_Uri(&raw);
    const auto address = text_of(got, raw);
    if (!address || on_origin(*address, app_origin_address())) {
        args.put_Handled(TRUE);
    }
}

void on_navigation_completed(PageState& state) {
    if (state.painted) {
        return;
    }
    state.painted = true;
    // The window was held back until now; shown, it tells the view to show too.
    if (const auto window = state.window.lock()) {
        window->first_show();
    }
    if (!state.wants_visible && state.controller) {
        state.controller->put_IsVisible(FALSE);
    }
}

void on_process_failed(const std::shared_ptr<PageState>& state, wv2::ICoreWebView2& view,
                       wv2::ICoreWebView2ProcessFailedEventArgs& args) {
    int kind = -1;
    if (FAILED(args.get_ProcessFailedKind(&kind))) {
        return;
    }
    // The page is the program's whole interface: bring it back rather than leave an error page
    // or a dead window.
    switch (kind) {
        case wv2::process_failed_browser_exited:
            // The web view is closed with its browser: a new one.
            recover_browser(state);
            return;
        case wv2::process_failed_render_exited:
        case wv2::process_failed_render_unresponsive:
            // The page is gone or hangs: loaded again, later each time it keeps failing.
            reload_later(state, view);
            return;
        default:
            // A frame's renderer (the page shows its frame's loss and brings it back itself),
            // or a helper process (utility, sandbox helper, GPU) the runtime starts again on its
            // own: the page goes on.
            return;
    }
}

}  // namespace qorvi::win32
