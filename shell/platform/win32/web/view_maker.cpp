#include "platform/win32/web/view_maker.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bridge/page_script.hpp"
#include "common/address.hpp"
#include "media/media_scripts.hpp"
#include "platform/win32/support/com_object.hpp"
#include "platform/win32/support/task_text.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/app_origin.hpp"
#include "platform/win32/web/community_frame.hpp"
#include "platform/win32/web/environment_options.hpp"
#include "platform/win32/web/frame_media.hpp"
#include "platform/win32/web/frame_watch.hpp"
#include "platform/win32/web/icon_font_requests.hpp"
#include "platform/win32/web/view_settings.hpp"
#include "platform/win32/web/web_view_events.hpp"
#include "platform/win32/web/web_view_requests.hpp"
#include "platform/win32/web/webview2_view.hpp"
#include "platform/win32/win32_shell.hpp"
#include "window/frame_recovery.hpp"

namespace qorvi::win32 {
namespace {

std::string hresult_text(HRESULT result) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "0x%08lX", static_cast<unsigned long>(result));
    return text.data();
}

// The runtime's processes of an earlier run outlive it briefly, holding the profile folder:
// making the controller then fails with "resource in use" (HRESULT_FROM_WIN32(ERROR_BUSY)) or,
// after they were killed, HRESULT_FROM_WIN32(ERROR_INVALID_STATE). It is tried again after these
// waits, about ten seconds in all, before the failure stands.
constexpr std::array<std::chrono::milliseconds, 7> busy_waits{
    std::chrono::milliseconds{250},  std::chrono::milliseconds{500},
    std::chrono::milliseconds{1000}, std::chrono::milliseconds{2000},
    std::chrono::milliseconds{2000}, std::chrono::milliseconds{2000},
    std::chrono::milliseconds{2000}};

// How long a window waits for its page to paint before it shows anyway.
constexpr std::chrono::milliseconds first_show_bound{8000};

// The community frame's own document, followed for its recovery and heard from for its media
// session from the first frame the page makes; nothing when the build names no site or the
// runtime cannot tell one frame's events.
CommunityFrameParts follow_community_frame(Win32Shell& shell, wv2::ICoreWebView2& view,
                                           const std::shared_ptr<Win32Window>& window) {
    const std::string& site = shell.context().community_url;
    const std::string address = window::community_frame_address(site);
    if (address.empty()) {
        return {};
    }
    auto watch = std::make_shared<FrameWatch>(shell, view, address);
    auto media = std::make_shared<FrameMedia>(origin_of(site), window);
    auto frame = CommunityFrame::start(view, to_wide(address), {watch, media});
    if (!frame) {
        return {};
    }
    watch->start();
    media->connect(frame);
    return {std::move(frame), std::move(watch)};
}

bool profile_busy(HRESULT result) {
    return result == static_cast<HRESULT>(0x800700AAU) ||
           result == static_cast<HRESULT>(0x8007139FU);
}

}  // namespace

void ViewMaker::make_environment(const EnvironmentMade& done) {
    const auto& windows = shell_.context().settings.windows;
    set_start_colour(windows);
    const auto options = environment_options(windows);
    const std::wstring profile = profile_folder(shell_.context().identity.identifier);
    const auto handler = make_com<EnvironmentCompletion>(
        [done](HRESULT error, wv2::ICoreWebView2Environment* created) {
            if (FAILED(error) || created == nullptr) {
                done(Failure{"the WebView2 environment cannot be created (" + hresult_text(error) +
                             ")"});
                return;
            }
            done(ComPtr<wv2::ICoreWebView2Environment>::share(created));
        });
    const HRESULT started =
        entry_(true, static_cast<int>(runtime_.kind), profile.empty() ? nullptr : profile.c_str(),
               options.get(), handler.get());
    if (FAILED(started)) {
        handler->Invoke(started, nullptr);
    }
}

void ViewMaker::make_view(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                          const std::shared_ptr<PageState>& state,
                          const std::function<void(Status)>& done, std::size_t attempt) {
    const auto window = state->window.lock();
    if (!window || window->hwnd() == nullptr) {
        done(Done{});
        return;
    }
    const std::string label = window->label();
    const auto handler = make_com<ControllerCompletion>(
        [self = weak_from_this().lock(), environment, state, done, label, attempt](
            HRESULT error, wv2::ICoreWebView2Controller* created) {
            const auto controller = ComPtr<wv2::ICoreWebView2Controller>::share(created);
            const auto still = state->window.lock();
            if (!still || still->hwnd() == nullptr) {
                if (controller) {
                    controller->Close();
                }
                done(Done{});
                return;
            }
            if (profile_busy(error) && attempt < busy_waits.size()) {
                self->shell_.post_after(busy_waits[attempt],
                                        [self, environment, state, done, attempt] {
                                            self->make_view(environment, state, done, attempt + 1);
                                        });
                return;
            }
            if (FAILED(error) || !controller) {
                done(Failure{"the web view of window \"" + label + "\" cannot be created (" +
                             hresult_text(error) + ")"});
                return;
            }
            self->prepare(environment, controller, state, done);
        });
    const HRESULT asked = environment->CreateCoreWebView2Controller(window->hwnd(), handler.get());
    if (FAILED(asked)) {
        handler->Invoke(asked, nullptr);
    }
}

void ViewMaker::prepare(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                        const ComPtr<wv2::ICoreWebView2Controller>& controller,
                        const std::shared_ptr<PageState>& state,
                        const std::function<void(Status)>& done) {
    ComPtr<wv2::ICoreWebView2> view;
    if (FAILED(controller->get_CoreWebView2(view.put())) || !view) {
        controller->Close();
        done(Failure{"the web view of window \"" + state->settings.label + "\" has no page"});
        return;
    }
    apply_appearance(*controller.get(), *view.get(), state->settings);
    if (auto applied = apply_settings(*view.get(), state->settings); !applied) {
        controller->Close();
        done(applied);
        return;
    }
    std::vector<std::string> labels;
    for (const auto& each : shell_.context().settings.windows) {
        labels.push_back(each.label);
    }
    const std::wstring script = to_wide(
        // No origin to connect to early: one hint comes too late to matter, and the runtime
        // keeps the second, anonymous one from the frame's requests (resources/WINDOWS.md).
        bridge::page_script(shell_.message_token(), labels, state->settings.label, app_origin, {}));
    // The script is in place for the first document only once the runtime says so.
    const auto added =
        make_com<ScriptAdded>([self = weak_from_this().lock(), environment, controller, view, state,
                               done](HRESULT error, const wchar_t* /*id*/) {
            if (FAILED(error)) {
                controller->Close();
                done(Failure{"the page script cannot be placed in the web view"});
                return;
            }
            // The community frame's media session, in place for the frame's documents to come;
            // the page works without it.
            self->add_frame_script(*view.get(), [self, environment, controller, view, state, done] {
                done(self->open(environment, controller, view, state));
            });
        });
    if (const HRESULT asked =
            view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
        FAILED(asked)) {
        added->Invoke(asked, nullptr);
    }
}

void ViewMaker::add_frame_script(wv2::ICoreWebView2& view, const std::function<void()>& then) {
    const std::string community = origin_of(shell_.context().community_url);
    if (community.empty()) {
        then();
        return;
    }
    const std::wstring script = to_wide(media::media_frame_script(community, app_origin));
    const auto added =
        make_com<ScriptAdded>([then](HRESULT /*error*/, const wchar_t* /*id*/) { then(); });
    if (FAILED(view.AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get()))) {
        added->Invoke(E_FAIL, nullptr);
    }
}

Status ViewMaker::open(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                       const ComPtr<wv2::ICoreWebView2Controller>& controller,
                       const ComPtr<wv2::ICoreWebView2>& view,
                       const std::shared_ptr<PageState>& state) {
    const auto window = state->window.lock();
    if (!window || window->hwnd() == nullptr) {
        controller->Close();
        return Done{};
    }
    refuse_all_held(*state);
    state->requests = PageRequests(app_origin_address());
    state->environment = environment;
    const auto requested = make_com<ResourceRequested>(
        [state](wv2::ICoreWebView2&, auto& args) { on_resource_requested(state, args); });
    const auto received =
        make_com<MessageReceived>([&shell = shell_, state](wv2::ICoreWebView2&, auto& args) {
            LPWSTR raw_source = nullptr;
            const HRESULT got_source = args.get_Source(&raw_source);
            const auto source = text_of(got_source, raw_source);
            if (!source || !is_app_document(*source)) {
                return;
            }
            LPWSTR raw_text = nullptr;
            const HRESULT got_text = args.TryGetWebMessageAsString(&raw_text);
            const auto text = text_of(got_text, raw_text);
            const auto target = state->window.lock();
            if (text && target) {
                shell.on_page_text(target, *text);
            }
        });
    const auto navigation =
        make_com<NavigationStarting>([state](wv2::ICoreWebView2& sender, auto& args) {
            on_navigation_starting(state, sender, args);
        });
    const auto failed = make_com<ProcessFailed>([state](wv2::ICoreWebView2& sender, auto& args) {
        on_process_failed(state, sender, args);
    });
    const auto new_window =
        make_com<NewWindowRequested>([](wv2::ICoreWebView2&, auto& args) { on_new_window(args); });
    const auto completed = make_com<NavigationCompleted>(
        [state](wv2::ICoreWebView2&, auto& /*args*/) { on_navigation_completed(*state); });
    const auto full_screen = make_com<FullScreenChanged>([state](wv2::ICoreWebView2& sender) {
        BOOL full = FALSE;
        const auto target = state->window.lock();
        if (target && SUCCEEDED(sender.get_ContainsFullScreenElement(&full))) {
            target->set_full_screen(full != FALSE);
        }
    });
    // Alt+F4 with the focus in the page is the runtime's key: it is reported not to reach
    // the window, which then closes as the system's close command would close it.
    const auto keys = make_com<AcceleratorKeyHandler>(
        [hwnd = window->hwnd()](wv2::ICoreWebView2AcceleratorKeyPressedEventArgs& args) {
            int kind = -1;
            UINT key = 0;
            if (SUCCEEDED(args.get_KeyEventKind(&kind)) && kind == wv2::key_event_system_key_down &&
                SUCCEEDED(args.get_VirtualKey(&key)) && key == VK_F4) {
                args.put_Handled(TRUE);
                PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
        });
    const auto frame_navigation = make_com<NavigationStarting>(
        [](wv2::ICoreWebView2&, auto& args) { on_frame_navigation_starting(args); });
    Registrations tokens;
    // The page's origin, and the icon-font host its style sheet names.
    if (FAILED(filter_requests(*view.get(), to_wide(std::string(app_origin) + "/*"))) ||
        FAILED(filter_requests(*view.get(), icon_font_filter())) ||
        FAILED(view->add_WebResourceRequested(requested.get(), &tokens.resource)) ||
        FAILED(view->add_WebMessageReceived(received.get(), &tokens.message)) ||
        FAILED(view->add_NavigationStarting(navigation.get(), &tokens.navigation)) ||
        FAILED(view->add_ProcessFailed(failed.get(), &tokens.failure)) ||
        FAILED(view->add_NewWindowRequested(new_window.get(), &tokens.new_window)) ||
        FAILED(
            view->add_FrameNavigationStarting(frame_navigation.get(), &tokens.frame_navigation)) ||
        FAILED(view->add_NavigationCompleted(completed.get(), &tokens.completed)) ||
        FAILED(
            view->add_ContainsFullScreenElementChanged(full_screen.get(), &tokens.full_screen)) ||
        FAILED(controller->add_AcceleratorKeyPressed(keys.get(), &tokens.keys))) {
        controller->Close();
        return Failure{"the web view cannot be connected to the page store and the bridge"};
    }
    state->controller = controller;
    state->painted = false;
    auto community = follow_community_frame(shell_, *view.get(), window);
    state->load_start(*view.get());
    window->attach(
        std::make_unique<WebView2View>(controller, view, tokens, state, std::move(community)));
    // Shown at the latest after this, painted or not: never a window that cannot be seen.
    state->shell->post_after(first_show_bound, [weak = std::weak_ptr<Win32Window>(window)] {
        if (const auto still = weak.lock()) {
            still->first_show();
        }
    });
    return Done{};
}

}  // namespace qorvi::win32
