#include "platform/win32/web/web_view.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/page_script.hpp"
#include "common/address.hpp"
#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/app/failure_notice.hpp"
#include "platform/win32/support/com_object.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/frame_watch.hpp"
#include "platform/win32/web/icon_font_requests.hpp"
#include "platform/win32/web/page_state.hpp"
#include "platform/win32/web/web_view_events.hpp"
#include "platform/win32/web/web_view_requests.hpp"
#include "platform/win32/win32_shell.hpp"

namespace qorvi::win32 {
namespace {

// Settings that name no arguments of their own get these.
constexpr const wchar_t* default_browser_arguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";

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

// The registrations a view makes on its web view, taken back when the view goes.
struct Registrations {
    wv2::EventRegistrationToken resource{};
    wv2::EventRegistrationToken message{};
    wv2::EventRegistrationToken navigation{};
    wv2::EventRegistrationToken failure{};
    wv2::EventRegistrationToken new_window{};
    wv2::EventRegistrationToken frame_navigation{};
    wv2::EventRegistrationToken completed{};
    wv2::EventRegistrationToken full_screen{};
    wv2::EventRegistrationToken keys{};
};

// The web view that fills one window.
class WebView2View final : public EmbeddedView {
public:
    WebView2View(ComPtr<wv2::ICoreWebView2Controller> controller, ComPtr<wv2::ICoreWebView2> view,
                 Registrations registrations, std::shared_ptr<PageState> state,
                 std::shared_ptr<FrameWatch> frame_watch)
        : controller_(std::move(controller)),
          view_(std::move(view)),
          registrations_(registrations),
          state_(std::move(state)),
          frame_watch_(std::move(frame_watch)) {}
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;
    WebView2View(WebView2View&&) = delete;
    WebView2View& operator=(WebView2View&&) = delete;
    ~WebView2View() override {
        frame_watch_.reset();
        view_->remove_WebResourceRequested(registrations_.resource);
        view_->remove_WebMessageReceived(registrations_.message);
        view_->remove_NavigationStarting(registrations_.navigation);
        view_->remove_ProcessFailed(registrations_.failure);
        view_->remove_NewWindowRequested(registrations_.new_window);
        view_->remove_FrameNavigationStarting(registrations_.frame_navigation);
        view_->remove_NavigationCompleted(registrations_.completed);
        view_->remove_ContainsFullScreenElementChanged(registrations_.full_screen);
        controller_->remove_AcceleratorKeyPressed(registrations_.keys);
        controller_->Close();
        if (state_->controller.get() == controller_.get()) {
            state_->controller.reset();
        }
    }

    void fit(const RECT& client) override { controller_->put_Bounds(client); }
    void focus() override { controller_->MoveFocus(wv2::move_focus_programmatic); }
    void moved() override { controller_->NotifyParentWindowPositionChanged(); }
    void set_visible(bool visible) override { set_view_visible(*state_, visible); }

    void resumed() override {
        if (frame_watch_) {
            frame_watch_->retry();
        }
    }

    Outcome<std::string> address() override {
        LPWSTR uri = nullptr;
        const HRESULT got = view_->get_Source(&uri);
        const TaskText owned(uri);
        if (FAILED(got) || !owned) {
            return Failure{"the web view cannot tell its address"};
        }
        return to_utf8(owned.get());
    }

    Status evaluate(const std::string& script) override {
        if (FAILED(view_->ExecuteScript(to_wide(script).c_str(), nullptr))) {
            return Failure{"the web view cannot run the script"};
        }
        return Done{};
    }

private:
    ComPtr<wv2::ICoreWebView2Controller> controller_;
    ComPtr<wv2::ICoreWebView2> view_;
    Registrations registrations_;
    std::shared_ptr<PageState> state_;
    std::shared_ptr<FrameWatch> frame_watch_;
};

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

std::wstring profile_folder(const std::string& identifier) {
    PWSTR base = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) {
        out = std::wstring(base) + L"\\" + to_wide(identifier);
    }
    CoTaskMemFree(base);
    return out;
}

std::wstring user_language() {
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name,
                         LOCALE_NAME_MAX_LENGTH, 0) == 0 &&
        GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) == 0) {
        return {};
    }
    return name;
}

std::string hresult_text(HRESULT result) {
    char text[16] = {};
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(result));
    return text;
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

constexpr const wchar_t* start_colour_variable = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";

void forget_start_colour() {
    SetEnvironmentVariableW(start_colour_variable, nullptr);
}

// How long a view made again waits for the old browser's processes to end.
constexpr std::chrono::milliseconds browser_exit_bound{10000};

// How long a window waits for its page to paint before it shows anyway.
constexpr std::chrono::milliseconds first_show_bound{8000};

bool profile_busy(HRESULT result) {
    return result == static_cast<HRESULT>(0x800700AAU) ||
           result == static_cast<HRESULT>(0x8007139FU);
}

// What the web view shows and allows beyond its defaults. The interfaces added after the first
// release may be missing from an old runtime; the page still works without them.
void apply_appearance(wv2::ICoreWebView2Controller& controller, wv2::ICoreWebView2& view,
                      const app::WindowSettings& settings) {
    const auto shared_controller = ComPtr<wv2::ICoreWebView2Controller>::share(&controller);
    if (settings.transparent) {
        if (const auto second =
                shared_controller.query<wv2::ICoreWebView2Controller2>(wv2::iid_controller2)) {
            second->put_DefaultBackgroundColor(wv2::Color{0, 0, 0, 0});
        }
    }
    // Whatever is dragged over the window goes nowhere: no file opens, the page never navigates.
    if (const auto fourth =
            shared_controller.query<wv2::ICoreWebView2Controller4>(wv2::iid_controller4)) {
        fourth->put_AllowExternalDrop(FALSE);
    }
    const auto thirteenth =
        ComPtr<wv2::ICoreWebView2>::share(&view).query<wv2::ICoreWebView2_13>(wv2::iid_webview13);
    if (!thirteenth) {
        return;
    }
    // The runtime's own download list opens at the top right by default, over the page's close
    // button.
    thirteenth->put_DefaultDownloadDialogCornerAlignment(wv2::download_dialog_bottom_right);
    ComPtr<wv2::ICoreWebView2Profile> profile;
    if (settings.theme == app::Theme::Dark && SUCCEEDED(thirteenth->get_Profile(profile.put())) &&
        profile) {
        profile->put_PreferredColorScheme(wv2::preferred_color_scheme_dark);
    }
}

Status apply_settings(wv2::ICoreWebView2& view, const app::WindowSettings& window) {
    ComPtr<wv2::ICoreWebView2Settings> settings;
    if (FAILED(view.get_Settings(settings.put())) || !settings) {
        return Failure{"the web view has no settings"};
    }
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);
    // The inspector would show the page's internals, the run's token among them, to anyone.
    settings->put_AreDevToolsEnabled(FALSE);
    if (window.user_agent) {
        const auto second = settings.query<wv2::ICoreWebView2Settings2>(wv2::iid_settings2);
        if (!second || FAILED(second->put_UserAgent(to_wide(*window.user_agent).c_str()))) {
            return Failure{"the web view cannot take the window's user agent"};
        }
    }
    return Done{};
}

}  // namespace

using EnvironmentMade = std::function<void(Outcome<ComPtr<wv2::ICoreWebView2Environment>>)>;

// Starts the runtime and makes the windows' web views; kept for the rest of the process, since a
// web view whose browser process ended is made again with it.
class ViewMaker final : public std::enable_shared_from_this<ViewMaker> {
public:
    ViewMaker(Win32Shell& shell, WebRuntime runtime, wv2::CreateEnvironmentEntry entry)
        : shell_(shell), runtime_(std::move(runtime)), entry_(entry) {}

    void make_environment(const EnvironmentMade& done) {
        const auto& windows = shell_.context().settings.windows;
        // The runtime reads it when it starts: the first frame is then clear rather than white.
        // Only while the views are made (forget_start_colour), else every program the shell
        // starts would inherit it.
        if (std::any_of(windows.begin(), windows.end(),
                        [](const auto& each) { return each.transparent; })) {
            SetEnvironmentVariableW(start_colour_variable, L"00000000");
        }
        std::wstring arguments = default_browser_arguments;
        if (!windows.empty() && windows.front().extra_browser_arguments) {
            arguments = to_wide(*windows.front().extra_browser_arguments);
        }
        const auto options = make_com<EnvironmentOptions>(arguments, user_language());
        const std::wstring profile = profile_folder(shell_.context().identity.identifier);
        const auto handler = make_com<EnvironmentCompletion>(
            [done](HRESULT error, wv2::ICoreWebView2Environment* created) {
                if (FAILED(error) || created == nullptr) {
                    done(Failure{"the WebView2 environment cannot be created (" +
                                 hresult_text(error) + ")"});
                    return;
                }
                done(ComPtr<wv2::ICoreWebView2Environment>::share(created));
            });
        const HRESULT started =
            entry_(true, static_cast<int>(runtime_.kind),
                   profile.empty() ? nullptr : profile.c_str(), options.get(), handler.get());
        if (FAILED(started)) {
            handler->Invoke(started, nullptr);
        }
    }

    // Gives the window its web view and opens its page; `done` learns how it went. A window closed
    // meanwhile is no failure: it simply gets no view.
    void make_view(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                   const std::shared_ptr<PageState>& state, const std::function<void(Status)>& done,
                   std::size_t attempt = 0) {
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
                    self->shell_.post_after(
                        busy_waits[attempt], [self, environment, state, done, attempt] {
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
        const HRESULT asked =
            environment->CreateCoreWebView2Controller(window->hwnd(), handler.get());
        if (FAILED(asked)) {
            handler->Invoke(asked, nullptr);
        }
    }

private:
    // Settings and the page script, before the first navigation.
    void prepare(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                 const ComPtr<wv2::ICoreWebView2Controller>& controller,
                 const std::shared_ptr<PageState>& state, const std::function<void(Status)>& done) {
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
            bridge::page_script(shell_.message_token(), labels, state->settings.label, app_origin,
                                {}));
        // The script is in place for the first document only once the runtime says so.
        const auto added =
            make_com<ScriptAdded>([self = weak_from_this().lock(), environment, controller, view,
                                   state, done](HRESULT error, const wchar_t* /*id*/) {
                if (FAILED(error)) {
                    controller->Close();
                    done(Failure{"the page script cannot be placed in the web view"});
                    return;
                }
                done(self->open(environment, controller, view, state));
            });
        if (const HRESULT asked =
                view->AddScriptToExecuteOnDocumentCreated(script.c_str(), added.get());
            FAILED(asked)) {
            added->Invoke(asked, nullptr);
        }
    }

    // The page store, the bridge and the rules on navigation, then the page itself.
    Status open(const ComPtr<wv2::ICoreWebView2Environment>& environment,
                const ComPtr<wv2::ICoreWebView2Controller>& controller,
                const ComPtr<wv2::ICoreWebView2>& view, const std::shared_ptr<PageState>& state) {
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
        const auto failed =
            make_com<ProcessFailed>([state](wv2::ICoreWebView2& sender, auto& args) {
                on_process_failed(state, sender, args);
            });
        const auto new_window = make_com<NewWindowRequested>(
            [](wv2::ICoreWebView2&, auto& args) { on_new_window(args); });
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
                if (SUCCEEDED(args.get_KeyEventKind(&kind)) &&
                    kind == wv2::key_event_system_key_down &&
                    SUCCEEDED(args.get_VirtualKey(&key)) && key == VK_F4) {
                    args.put_Handled(TRUE);
                    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
            });
        const auto frame_navigation =
            make_com<NavigationStarting>([state](wv2::ICoreWebView2&, auto& args) {
                on_frame_navigation_starting(*state, args);
            });
        Registrations tokens;
        // The page's origin, and the icon-font host its style sheet names.
        if (FAILED(filter_requests(*view.get(), to_wide(std::string(app_origin) + "/*"))) ||
            FAILED(filter_requests(*view.get(), icon_font_filter())) ||
            FAILED(view->add_WebResourceRequested(requested.get(), &tokens.resource)) ||
            FAILED(view->add_WebMessageReceived(received.get(), &tokens.message)) ||
            FAILED(view->add_NavigationStarting(navigation.get(), &tokens.navigation)) ||
            FAILED(view->add_ProcessFailed(failed.get(), &tokens.failure)) ||
            FAILED(view->add_NewWindowRequested(new_window.get(), &tokens.new_window)) ||
            FAILED(view->add_FrameNavigationStarting(frame_navigation.get(),
                                                     &tokens.frame_navigation)) ||
            FAILED(view->add_NavigationCompleted(completed.get(), &tokens.completed)) ||
            FAILED(view->add_ContainsFullScreenElementChanged(full_screen.get(),
                                                              &tokens.full_screen)) ||
            FAILED(controller->add_AcceleratorKeyPressed(keys.get(), &tokens.keys))) {
            controller->Close();
            return Failure{"the web view cannot be connected to the page store and the bridge"};
        }
        state->controller = controller;
        state->painted = false;
        state->load_start(*view.get());
        window->attach(std::make_unique<WebView2View>(controller, view, tokens, state,
                                                      FrameWatch::start(shell_, *view.get())));
        // Shown at the latest after this, painted or not: never a window that cannot be seen.
        state->shell->post_after(first_show_bound, [weak = std::weak_ptr<Win32Window>(window)] {
            if (const auto still = weak.lock()) {
                still->first_show();
            }
        });
        return Done{};
    }

    Win32Shell& shell_;
    WebRuntime runtime_;
    wv2::CreateEnvironmentEntry entry_;
};

namespace {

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

void PageState::load_start(wv2::ICoreWebView2& view) {
    own_load = start;
    if (const auto held = requests.expect_document(to_utf8(start))) {
        answer_held(*this, *held, PageAnswer::Page);
    }
    view.Navigate(start.c_str());
}

namespace {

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
