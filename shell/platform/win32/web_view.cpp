#include "platform/win32/web_view.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/answer_script.hpp"
#include "bridge/page_script.hpp"
#include "common/address.hpp"
#include "platform/win32/page_requests.hpp"
#include "platform/win32/webview2.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"
#include "window/navigation_rule.hpp"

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

// A COM object that owns itself: made with a count of one, freed by its last Release.
template <class Interface>
class ComObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, interface_id())) {
            *out = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --count_;
        if (left == 0) {
            const std::unique_ptr<ComObject> last(this);
        }
        return left;
    }
    virtual ~ComObject() = default;

protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;
    ComObject(ComObject&&) = delete;
    ComObject& operator=(ComObject&&) = delete;
    [[nodiscard]] virtual const IID& interface_id() const = 0;

private:
    std::atomic<ULONG> count_{1};
};

template <class T, class... Args>
ComPtr<T> make_com(Args&&... args) {
    return ComPtr<T>(std::make_unique<T>(std::forward<Args>(args)...).release());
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

// A completion handler that hands its result to a function.
template <class Interface, class Result, const IID& Iid>
class Completion final : public ComObject<Interface> {
public:
    using Done = std::function<void(HRESULT, Result*)>;
    explicit Completion(Done done) : done_(std::move(done)) {}
    HRESULT STDMETHODCALLTYPE Invoke(HRESULT error, Result* created) override {
        if (done_) {
            std::exchange(done_, nullptr)(error, created);
        }
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override { return Iid; }
    Done done_;
};

using EnvironmentCompletion =
    Completion<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
               wv2::ICoreWebView2Environment, wv2::iid_environment_completed>;
using ControllerCompletion =
    Completion<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
               wv2::ICoreWebView2Controller, wv2::iid_controller_completed>;

using ScriptAdded =
    Completion<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, const wchar_t,
               wv2::iid_script_added>;

// An event handler that hands the event's sender and arguments to a function, for as long as the
// web view keeps it.
template <class Interface, class Args, const IID& Iid>
class EventHandler final : public ComObject<Interface> {
public:
    using Handle = std::function<void(wv2::ICoreWebView2&, Args&)>;
    explicit EventHandler(Handle handle) : handle_(std::move(handle)) {}
    HRESULT STDMETHODCALLTYPE Invoke(wv2::ICoreWebView2* sender, Args* args) override {
        if (sender != nullptr && args != nullptr) {
            handle_(*sender, *args);
        }
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override { return Iid; }
    Handle handle_;
};

using ResourceRequested = EventHandler<wv2::ICoreWebView2WebResourceRequestedEventHandler,
                                       wv2::ICoreWebView2WebResourceRequestedEventArgs,
                                       wv2::iid_web_resource_requested_handler>;
using MessageReceived = EventHandler<wv2::ICoreWebView2WebMessageReceivedEventHandler,
                                     wv2::ICoreWebView2WebMessageReceivedEventArgs,
                                     wv2::iid_web_message_received_handler>;
using NavigationStarting = EventHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                        wv2::ICoreWebView2NavigationStartingEventArgs,
                                        wv2::iid_navigation_starting_handler>;
using ProcessFailed =
    EventHandler<wv2::ICoreWebView2ProcessFailedEventHandler,
                 wv2::ICoreWebView2ProcessFailedEventArgs, wv2::iid_process_failed_handler>;
using NewWindowRequested = EventHandler<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                                        wv2::ICoreWebView2NewWindowRequestedEventArgs,
                                        wv2::iid_new_window_requested_handler>;

// The registrations a view makes on its web view, taken back when the view goes.
struct Registrations {
    wv2::EventRegistrationToken resource{};
    wv2::EventRegistrationToken message{};
    wv2::EventRegistrationToken navigation{};
    wv2::EventRegistrationToken failure{};
    wv2::EventRegistrationToken new_window{};
    wv2::EventRegistrationToken frame_navigation{};
};

// The web view that fills one window.
class WebView2View final : public EmbeddedView {
public:
    WebView2View(ComPtr<wv2::ICoreWebView2Controller> controller, ComPtr<wv2::ICoreWebView2> view,
                 Registrations registrations)
        : controller_(std::move(controller)),
          view_(std::move(view)),
          registrations_(registrations) {}
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;
    WebView2View(WebView2View&&) = delete;
    WebView2View& operator=(WebView2View&&) = delete;
    ~WebView2View() override {
        view_->remove_WebResourceRequested(registrations_.resource);
        view_->remove_WebMessageReceived(registrations_.message);
        view_->remove_NavigationStarting(registrations_.navigation);
        view_->remove_ProcessFailed(registrations_.failure);
        view_->remove_NewWindowRequested(registrations_.new_window);
        view_->remove_FrameNavigationStarting(registrations_.frame_navigation);
        controller_->Close();
    }

    void fit(const RECT& client) override { controller_->put_Bounds(client); }
    void focus() override { controller_->MoveFocus(wv2::move_focus_programmatic); }
    void moved() override { controller_->NotifyParentWindowPositionChanged(); }
    void set_visible(bool visible) override { controller_->put_IsVisible(visible ? TRUE : FALSE); }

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

std::optional<std::string> text_of(HRESULT got, LPWSTR raw) {
    const TaskText owned(raw);
    if (FAILED(got) || !owned) {
        return std::nullopt;
    }
    return to_utf8(owned.get());
}

// Parsed where it is needed rather than kept in a function's static: a guarded static would
// bring the C++ library's thread-safe initialisation (and its condition variables) into the
// program for this alone.
Address app_origin_address() {
    return *parse_address(app_origin);
}

std::optional<std::string> referer_of(wv2::ICoreWebView2WebResourceRequest& request) {
    ComPtr<wv2::ICoreWebView2HttpRequestHeaders> headers;
    if (FAILED(request.get_Headers(headers.put())) || !headers) {
        return std::nullopt;
    }
    LPWSTR raw = nullptr;
    const HRESULT got = headers->GetHeader(L"Referer", &raw);
    return text_of(got, raw);
}

bool is_document(wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    int context = 0;
    return SUCCEEDED(args.get_ResourceContext(&context)) &&
           context == wv2::resource_context_document;
}

// Answers one request to the page's origin from the store. A request that is not the page's gets
// an empty 403 and one the store cannot answer an empty 500, so that nothing under the origin is
// ever fetched from elsewhere.
void answer_from_store(const store::PageStore& store, PageRequests& page,
                       wv2::ICoreWebView2Environment& environment,
                       wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
    LPWSTR raw_uri = nullptr;
    if (FAILED(args.get_Request(request.put())) || !request || FAILED(request->get_Uri(&raw_uri))) {
        return;
    }
    const TaskText uri(raw_uri);
    if (!uri) {
        return;
    }
    const std::string address = to_utf8(uri.get());
    ComPtr<IStream> body;
    ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
    if (!page.allowed(address, is_document(args), referer_of(*request.get()))) {
        environment.CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"", response.put());
    } else if (const auto answer = store.handle(address)) {
        const auto& found = answer.value();
        body = ComPtr<IStream>(
            SHCreateMemStream(found.body.data(), static_cast<UINT>(found.body.size())));
        const std::wstring reason = to_wide(found.reason);
        environment.CreateWebResourceResponse(body.get(), found.status, reason.c_str(),
                                              header_lines(found).c_str(), response.put());
    } else {
        environment.CreateWebResourceResponse(nullptr, 500, L"Internal Server Error", L"",
                                              response.put());
    }
    if (response) {
        args.put_Response(response.get());
    }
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
    if (settings.theme == app::Theme::Dark) {
        const auto shared_view = ComPtr<wv2::ICoreWebView2>::share(&view);
        ComPtr<wv2::ICoreWebView2Profile> profile;
        if (const auto thirteenth = shared_view.query<wv2::ICoreWebView2_13>(wv2::iid_webview13);
            thirteenth && SUCCEEDED(thirteenth->get_Profile(profile.put())) && profile) {
            profile->put_PreferredColorScheme(wv2::preferred_color_scheme_dark);
        }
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

// Requests of the page's origin from every source, workers included, where the runtime can be
// told so; an older runtime only knows the documents' own.
HRESULT filter_app_origin(wv2::ICoreWebView2& view) {
    const std::wstring filter = to_wide(std::string(app_origin) + "/*");
    const auto shared_view = ComPtr<wv2::ICoreWebView2>::share(&view);
    if (const auto latest = shared_view.query<wv2::ICoreWebView2_22>(wv2::iid_webview22)) {
        return latest->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), wv2::web_resource_context_all, wv2::web_resource_request_source_all);
    }
    return view.AddWebResourceRequestedFilter(filter.c_str(), wv2::web_resource_context_all);
}

class ViewMaker;

// What a window's handlers share: the page they bring back and the navigation the program started
// itself, which no rule stops.
struct PageState {
    Win32Shell* shell = nullptr;
    std::weak_ptr<Win32Window> window;
    std::weak_ptr<ViewMaker> maker;
    app::WindowSettings settings;
    std::wstring start;
    std::wstring own_load;
    PageRequests requests{app_origin_address()};

    void load_start(wv2::ICoreWebView2& view) {
        own_load = start;
        view.Navigate(start.c_str());
    }
};

void on_navigation_starting(PageState& state, wv2::ICoreWebView2& view,
                            wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    LPWSTR raw = nullptr;
    const HRESULT got = args.get_Uri(&raw);
    const auto address = text_of(got, raw);
    if (!address) {
        args.put_Cancel(TRUE);
        return;
    }
    if (!state.own_load.empty() && to_wide(*address) == state.own_load) {
        state.own_load.clear();
        state.requests.expect_document(*address);
        return;
    }
    switch (window::top_level_navigation(*address, app_origin_address(),
                                         state.shell->context().open_pattern)) {
        case window::TopLevelNavigation::Load:
            state.requests.expect_document(*address);
            return;
        case window::TopLevelNavigation::OpenOutside:
            args.put_Cancel(TRUE);
            if (const auto opened = state.shell->open_with_default_handler(*address); !opened) {
                // Else the click would just do nothing, with nowhere saying why.
                const std::string warning =
                    bridge::open_failure_script(*address, opened.failure().description);
                (void)view.ExecuteScript(to_wide(warning).c_str(), nullptr);
            }
            return;
        case window::TopLevelNavigation::Drop:
            args.put_Cancel(TRUE);
            return;
    }
}

// A frame never holds a document of the page's origin: it would share the origin, and with it
// the bridge, with whatever framed it.
void on_frame_navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& args) {
    LPWSTR raw = nullptr;
    const HRESULT got = args.get_Uri(&raw);
    const auto address = text_of(got, raw);
    if (!address || on_origin(*address, app_origin_address())) {
        args.put_Cancel(TRUE);
    }
}

// Windows the page's content opens are the runtime's own, sharing the session, so sign-in flows
// work; none of them may show the page's origin.
void on_new_window(wv2::ICoreWebView2NewWindowRequestedEventArgs& args) {
    LPWSTR raw = nullptr;
    const HRESULT got = args.get_Uri(&raw);
    const auto address = text_of(got, raw);
    if (!address || on_origin(*address, app_origin_address())) {
        args.put_Handled(TRUE);
    }
}

void recover_browser(const std::shared_ptr<PageState>& state);

void on_process_failed(const std::shared_ptr<PageState>& state, wv2::ICoreWebView2& view,
                       wv2::ICoreWebView2ProcessFailedEventArgs& args) {
    int kind = -1;
    if (FAILED(args.get_ProcessFailedKind(&kind))) {
        return;
    }
    // The page is the program's whole interface: bring it back rather than leave an error page
    // or a dead window.
    if (kind == wv2::process_failed_render_exited) {
        state->load_start(view);
    } else if (kind == wv2::process_failed_browser_exited) {
        recover_browser(state);
    }
}

using EnvironmentMade = std::function<void(Outcome<ComPtr<wv2::ICoreWebView2Environment>>)>;

// Starts the runtime and makes the windows' web views; kept for the rest of the process, since a
// web view whose browser process ended is made again with it.
class ViewMaker final : public std::enable_shared_from_this<ViewMaker> {
public:
    ViewMaker(Win32Shell& shell, WebRuntime runtime, wv2::CreateEnvironmentEntry entry)
        : shell_(shell), runtime_(std::move(runtime)), entry_(entry) {}

    void make_environment(const EnvironmentMade& done) {
        const auto& windows = shell_.context().settings.windows;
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
                   const std::shared_ptr<PageState>& state,
                   const std::function<void(Status)>& done) {
        const auto window = state->window.lock();
        if (!window || window->hwnd() == nullptr) {
            done(Done{});
            return;
        }
        const std::string label = window->label();
        const auto handler = make_com<ControllerCompletion>(
            [self = weak_from_this().lock(), environment, state, done, label](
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
        const auto requested = make_com<ResourceRequested>(
            [&store = shell_.page_store(), environment, state](wv2::ICoreWebView2&, auto& args) {
                answer_from_store(store, state->requests, *environment.get(), args);
            });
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
                on_navigation_starting(*state, sender, args);
            });
        const auto failed =
            make_com<ProcessFailed>([state](wv2::ICoreWebView2& sender, auto& args) {
                on_process_failed(state, sender, args);
            });
        const auto new_window = make_com<NewWindowRequested>(
            [](wv2::ICoreWebView2&, auto& args) { on_new_window(args); });
        const auto frame_navigation = make_com<NavigationStarting>(
            [](wv2::ICoreWebView2&, auto& args) { on_frame_navigation_starting(args); });
        Registrations tokens;
        if (FAILED(filter_app_origin(*view.get())) ||
            FAILED(view->add_WebResourceRequested(requested.get(), &tokens.resource)) ||
            FAILED(view->add_WebMessageReceived(received.get(), &tokens.message)) ||
            FAILED(view->add_NavigationStarting(navigation.get(), &tokens.navigation)) ||
            FAILED(view->add_ProcessFailed(failed.get(), &tokens.failure)) ||
            FAILED(view->add_NewWindowRequested(new_window.get(), &tokens.new_window)) ||
            FAILED(view->add_FrameNavigationStarting(frame_navigation.get(),
                                                     &tokens.frame_navigation))) {
            controller->Close();
            return Failure{"the web view cannot be connected to the page store and the bridge"};
        }
        state->load_start(*view.get());
        window->attach(std::make_unique<WebView2View>(controller, view, tokens));
        return Done{};
    }

    Win32Shell& shell_;
    WebRuntime runtime_;
    wv2::CreateEnvironmentEntry entry_;
};

// The browser process is gone and the web view with it: a new environment, a new view, the page
// again. Done from the loop, not inside the runtime's own callback.
void recover_browser(const std::shared_ptr<PageState>& state) {
    state->shell->post_to_ui_thread([state] {
        const auto window = state->window.lock();
        const auto maker = state->maker.lock();
        if (!window || window->hwnd() == nullptr || !maker) {
            return;
        }
        window->attach(nullptr);
        maker->make_environment([state, maker](auto made) {
            if (!made) {
                std::fprintf(stderr, "the web view cannot be brought back: %s\n",
                             made.failure().description.c_str());
                return;
            }
            maker->make_view(made.value(), state, [](const Status& status) {
                if (!status) {
                    std::fprintf(stderr, "the web view cannot be brought back: %s\n",
                                 status.failure().description.c_str());
                }
            });
        });
    });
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

bool is_app_document(std::string_view address) {
    return on_origin(address, app_origin_address());
}

std::wstring header_lines(const store::PageResponse& response) {
    std::string lines;
    for (const auto& [name, value] : response.headers) {
        if (name.empty()) {
            continue;
        }
        if (!lines.empty()) {
            lines += "\r\n";
        }
        lines.append(name).append(": ").append(value);
    }
    return to_wide(lines);
}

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
    // The runtime reads it when it starts: the first frame is then clear rather than white.
    if (std::any_of(all.begin(), all.end(), [](const auto& each) { return each.transparent; })) {
        SetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", L"00000000");
    }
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
    return Done{};
}

}  // namespace qorvi::win32
