#include "platform/win32/web_view.hpp"

#include <objbase.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge/page_script.hpp"
#include "common/address.hpp"
#include "platform/win32/webview2.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"

namespace qorvi::win32 {
namespace {

// Settings that name no arguments of their own get these.
constexpr const wchar_t* default_browser_arguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection";
// The oldest runtime whose interfaces match the declarations this layer uses.
constexpr const wchar_t* compatible_version = L"86.0.616.0";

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
        return give(compatible_version, value);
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

// An event handler that hands the event's arguments to a function, for as long as the web view
// keeps it.
template <class Interface, class Args, const IID& Iid>
class EventHandler final : public ComObject<Interface> {
public:
    using Handle = std::function<void(Args&)>;
    explicit EventHandler(Handle handle) : handle_(std::move(handle)) {}
    HRESULT STDMETHODCALLTYPE Invoke(wv2::ICoreWebView2* /*sender*/, Args* args) override {
        if (args != nullptr) {
            handle_(*args);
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

// The web view that fills one window.
class WebView2View final : public EmbeddedView {
public:
    WebView2View(ComPtr<wv2::ICoreWebView2Controller> controller, ComPtr<wv2::ICoreWebView2> view)
        : controller_(std::move(controller)), view_(std::move(view)) {}
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;
    WebView2View(WebView2View&&) = delete;
    WebView2View& operator=(WebView2View&&) = delete;
    ~WebView2View() override { controller_->Close(); }

    void fit(const RECT& client) override { controller_->put_Bounds(client); }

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
};

// Dispatches messages until `ready` holds. False when the loop was told to quit meanwhile; the
// quit is posted again for the main loop to see.
bool pump_until(const bool& ready) {
    MSG message{};
    while (!ready) {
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

Outcome<ComPtr<wv2::ICoreWebView2Environment>> create_environment(const WebRuntime& runtime,
                                                                  const Win32Shell& shell,
                                                                  HMODULE engine) {
    const auto entry = reinterpret_cast<wv2::CreateEnvironmentEntry>(
        reinterpret_cast<void*>(GetProcAddress(engine, wv2::create_environment_export)));
    if (entry == nullptr) {
        return Failure{"the WebView2 runtime " + to_utf8(runtime.version) +
                       " offers no way to start it"};
    }
    const auto& windows = shell.context().settings.windows;
    std::wstring arguments = default_browser_arguments;
    if (!windows.empty() && windows.front().extra_browser_arguments) {
        arguments = to_wide(*windows.front().extra_browser_arguments);
    }
    const auto options = make_com<EnvironmentOptions>(arguments, user_language());
    const std::wstring profile = profile_folder(shell.context().identity.identifier);

    bool ready = false;
    HRESULT outcome = E_FAIL;
    ComPtr<wv2::ICoreWebView2Environment> environment;
    const auto handler =
        make_com<EnvironmentCompletion>([&](HRESULT error, wv2::ICoreWebView2Environment* created) {
            outcome = error;
            environment = ComPtr<wv2::ICoreWebView2Environment>::share(created);
            ready = true;
        });
    const HRESULT started =
        entry(true, 0, profile.empty() ? nullptr : profile.c_str(), options.get(), handler.get());
    if (FAILED(started)) {
        return Failure{"the WebView2 runtime cannot be started (" + hresult_text(started) + ")"};
    }
    if (!pump_until(ready)) {
        return Failure{"the program was ended while the web view runtime started"};
    }
    if (FAILED(outcome) || !environment) {
        return Failure{"the WebView2 environment cannot be created (" + hresult_text(outcome) +
                       ")"};
    }
    return environment;
}

// Answers one request to the page's origin from the store. A request the store cannot answer gets
// an empty 500, so that nothing under the origin is ever fetched from elsewhere.
void answer_from_store(const store::PageStore& store, wv2::ICoreWebView2Environment& environment,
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
    const auto answer = store.handle(to_utf8(uri.get()));
    ComPtr<IStream> body;
    ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
    if (answer) {
        const auto& page = answer.value();
        body = ComPtr<IStream>(
            SHCreateMemStream(page.body.data(), static_cast<UINT>(page.body.size())));
        const std::wstring reason = to_wide(page.reason);
        environment.CreateWebResourceResponse(body.get(), page.status, reason.c_str(),
                                              header_lines(page).c_str(), response.put());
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

// Settings, the page script and the two event handlers, all before the first navigation.
Status prepare_view(Win32Shell& shell, wv2::ICoreWebView2Environment& environment,
                    wv2::ICoreWebView2& view, const std::shared_ptr<Win32Window>& window) {
    ComPtr<wv2::ICoreWebView2Settings> settings;
    if (FAILED(view.get_Settings(settings.put())) || !settings) {
        return Failure{"the web view has no settings"};
    }
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(TRUE);

    std::vector<std::string> labels;
    for (const auto& each : shell.context().settings.windows) {
        labels.push_back(each.label);
    }
    const std::wstring script =
        to_wide(bridge::page_script(shell.message_token(), labels, window->label(), app_origin));
    bool added = false;
    HRESULT outcome = E_FAIL;
    const auto done = make_com<ScriptAdded>([&](HRESULT error, const wchar_t* /*id*/) {
        outcome = error;
        added = true;
    });
    // The script is in place for the first document only once the runtime says so.
    if (FAILED(view.AddScriptToExecuteOnDocumentCreated(script.c_str(), done.get())) ||
        !pump_until(added) || FAILED(outcome)) {
        return Failure{"the page script cannot be placed in the web view"};
    }

    const std::wstring filter = to_wide(std::string(app_origin) + "/*");
    const auto shared_environment = ComPtr<wv2::ICoreWebView2Environment>::share(&environment);
    const auto requested =
        make_com<ResourceRequested>([&store = shell.page_store(), shared_environment](auto& args) {
            answer_from_store(store, *shared_environment.get(), args);
        });
    const std::weak_ptr<Win32Window> weak = window;
    const auto received = make_com<MessageReceived>([&shell, weak](auto& args) {
        LPWSTR raw_source = nullptr;
        const HRESULT got_source = args.get_Source(&raw_source);
        const TaskText source(raw_source);
        if (FAILED(got_source) || !source || !is_app_document(to_utf8(source.get()))) {
            return;
        }
        LPWSTR raw_text = nullptr;
        const HRESULT got_text = args.TryGetWebMessageAsString(&raw_text);
        const TaskText text(raw_text);
        const auto target = weak.lock();
        if (SUCCEEDED(got_text) && text && target) {
            shell.on_page_text(target, to_utf8(text.get()));
        }
    });
    wv2::EventRegistrationToken token{};
    if (FAILED(view.AddWebResourceRequestedFilter(filter.c_str(), wv2::web_resource_context_all)) ||
        FAILED(view.add_WebResourceRequested(requested.get(), &token)) ||
        FAILED(view.add_WebMessageReceived(received.get(), &token))) {
        return Failure{"the web view cannot be connected to the page store and the bridge"};
    }
    return Done{};
}

Status create_view(Win32Shell& shell, wv2::ICoreWebView2Environment& environment,
                   const std::shared_ptr<Win32Window>& window, const app::WindowSettings& settings,
                   const std::wstring& start) {
    bool ready = false;
    HRESULT outcome = E_FAIL;
    ComPtr<wv2::ICoreWebView2Controller> controller;
    const auto handler =
        make_com<ControllerCompletion>([&](HRESULT error, wv2::ICoreWebView2Controller* created) {
            outcome = error;
            controller = ComPtr<wv2::ICoreWebView2Controller>::share(created);
            ready = true;
        });
    const HRESULT asked = environment.CreateCoreWebView2Controller(window->hwnd(), handler.get());
    if (FAILED(asked) || !pump_until(ready) || FAILED(outcome) || !controller) {
        return Failure{"the web view of window \"" + window->label() + "\" cannot be created (" +
                       hresult_text(FAILED(asked) ? asked : outcome) + ")"};
    }
    ComPtr<wv2::ICoreWebView2> view;
    if (FAILED(controller->get_CoreWebView2(view.put())) || !view) {
        return Failure{"the web view of window \"" + window->label() + "\" has no page"};
    }
    apply_appearance(*controller.get(), *view.get(), settings);
    if (auto prepared = prepare_view(shell, environment, *view.get(), window); !prepared) {
        return prepared;
    }
    controller->put_IsVisible(TRUE);
    view->Navigate(start.c_str());
    window->attach(std::make_unique<WebView2View>(std::move(controller), std::move(view)));
    return Done{};
}

}  // namespace

bool is_app_document(std::string_view address) {
    static const auto origin = parse_address(app_origin);
    return origin && on_origin(address, *origin);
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
    // Kept for the rest of the process: the views run on code from it.
    static UniqueModule engine;
    engine.reset(
        LoadLibraryExW(runtime.engine_library().c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!engine) {
        return Failure{"the WebView2 runtime " + to_utf8(runtime.version) + " cannot be loaded"};
    }
    auto environment = create_environment(runtime, shell, engine.get());
    if (!environment) {
        return environment.failure();
    }
    for (const auto& settings : shell.context().settings.windows) {
        const auto window = shell.window(settings.label);
        if (!window) {
            continue;
        }
        const bool absolute = settings.page.find("://") != std::string::npos;
        const std::string start = absolute ? settings.page
                                  : settings.page == "index.html"
                                      ? std::string(app_origin) + "/"
                                      : std::string(app_origin) + "/" + settings.page;
        if (auto made =
                create_view(shell, *environment.value().get(), window, settings, to_wide(start));
            !made) {
            return made;
        }
    }
    return Done{};
}

}  // namespace qorvi::win32
