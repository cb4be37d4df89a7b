#include "platform/win32/web/browser_recovery.hpp"

#include <chrono>
#include <cstdio>
#include <utility>

#include "platform/win32/app/failure_notice.hpp"
#include "platform/win32/support/com_object.hpp"
#include "platform/win32/web/environment_options.hpp"
#include "platform/win32/web/view_maker.hpp"
#include "platform/win32/web/web_view_requests.hpp"
#include "platform/win32/win32_shell.hpp"

namespace qorvi::win32 {
namespace {

// How long a view made again waits for the old browser's processes to end.
constexpr std::chrono::milliseconds browser_exit_bound{10000};

// A window without its web view shows nothing and cannot be closed from inside: the user is told
// as at start, and the program ends. Out of the runtime's callback, since the box waits for the
// user.
void fail_to_recover(Win32Shell& shell, const Failure& failure) {
    shell.post_to_ui_thread([&shell, failure] {
        const Failure told{"the web view cannot be brought back: " + failure.description};
        std::fprintf(stderr, "failed to run app: %s\n", told.description.c_str());
        show_failure_notice(told);
        shell.exit_process(1);
    });
}

}  // namespace

void recover_browser(const std::shared_ptr<PageState>& state) {
    state->shell->post_to_ui_thread([state] {
        const auto window = state->window.lock();
        const auto maker = state->maker.lock();
        if (!window || window->hwnd() == nullptr || !maker) {
            return;
        }
        refuse_all_held(*state);
        window->attach(nullptr);
        // Made again once only, whichever comes first: the old browser's exit, or the bound.
        auto pending = std::make_shared<bool>(true);
        const auto remake = [state, maker, pending] {
            if (!std::exchange(*pending, false)) {
                return;
            }
            maker->make_environment([state, maker](auto made) {
                if (!made) {
                    fail_to_recover(*state->shell, made.failure());
                    return;
                }
                maker->make_view(made.value(), state, [state](const Status& status) {
                    forget_start_colour();
                    if (!status) {
                        fail_to_recover(*state->shell, status.failure());
                    }
                });
            });
        };
        // The old browser's processes hold the profile folder until they have all ended: the
        // environment says when, where it can; a new one made earlier would find it in use.
        const auto fifth =
            state->environment.query<wv2::ICoreWebView2Environment5>(wv2::iid_environment5);
        if (!fifth) {
            remake();
            return;
        }
        auto token = std::make_shared<wv2::EventRegistrationToken>();
        const auto exited = make_com<BrowserExitedHandler>([state, fifth, token, remake] {
            state->shell->post_to_ui_thread([fifth, token, remake] {
                fifth->remove_BrowserProcessExited(*token);
                remake();
            });
        });
        if (FAILED(fifth->add_BrowserProcessExited(exited.get(), token.get()))) {
            remake();
            return;
        }
        state->shell->post_after(browser_exit_bound, remake);
    });
}

}  // namespace qorvi::win32
