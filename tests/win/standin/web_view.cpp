#include "web_view.hpp"

#include <algorithm>
#include <set>

#include "controller.hpp"
#include "dispatcher.hpp"
#include "environment.hpp"
#include "offered.hpp"
#include "platform/win32/support/wide_text.hpp"

namespace qorvi::standin {
namespace {

std::vector<WebView*>& open_views() {
    static std::vector<WebView*> views;
    return views;
}

// The runtime's filter patterns: '*' stands for any run of characters, the rest for itself.
bool matches(const wchar_t* pattern, const wchar_t* text) {
    if (*pattern == L'\0') {
        return *text == L'\0';
    }
    if (*pattern == L'*') {
        for (const wchar_t* rest = text;; ++rest) {
            if (matches(pattern + 1, rest)) {
                return true;
            }
            if (*rest == L'\0') {
                return false;
            }
        }
    }
    return *pattern == *text && matches(pattern + 1, text + 1);
}

constexpr NavigationEnding replaced = cancelled_navigation;

// The filter without source kinds is the old one, which sees only documents.
constexpr unsigned document_source = 1;

}  // namespace

WebView::WebView(Environment* environment, HWND parent)
    : Object("CoreWebView2"),
      environment_(Ref<Environment>::share(environment)),
      parent_(parent),
      settings_(make<Settings>()),
      profile_(make<Profile>()) {
    open_views().push_back(this);
    last_parent_window() = parent;
}

HWND& WebView::last_parent_window() {
    static HWND parent = nullptr;
    return parent;
}

WebView::~WebView() {
    std::erase(open_views(), this);
}

WebView* WebView::current() {
    const auto& views = open_views();
    const auto found = std::find_if(views.rbegin(), views.rend(),
                                    [](const WebView* view) { return !view->closed_; });
    return found == views.rend() ? nullptr : *found;
}

void WebView::close() {
    closed_ = true;
    for (auto& frame : frames_) {
        if (frame.object) {
            frame.object->close();
        }
    }
    frames_.clear();
    frame_created_.clear();
    navigation_starting_.clear();
    frame_navigation_starting_.clear();
    frame_navigation_completed_.clear();
    process_failed_.clear();
    navigation_completed_.clear();
    full_screen_.clear();
    key_handlers_.clear();
    new_window_.clear();
    resource_requested_.clear();
    message_received_.clear();
    unfired_.clear();
}

bool WebView::provides(REFIID iid) const {
    return IsEqualIID(iid, iid::webview) ||
           (IsEqualIID(iid, wv2::iid_webview4) && offered("ICoreWebView2_4")) ||
           (IsEqualIID(iid, wv2::iid_webview13) && offered("ICoreWebView2_13")) ||
           (IsEqualIID(iid, wv2::iid_webview22) && offered("ICoreWebView2_22"));
}

bool WebView::filtered(const std::wstring& uri, unsigned source_kind) const {
    return std::any_of(filters_.begin(), filters_.end(), [&](const Filter& filter) {
        return (filter.source_kinds & source_kind) != 0 &&
               matches(filter.pattern.c_str(), uri.c_str());
    });
}

nlohmann::json WebView::fire_request(const RequestFacts& facts) {
    nlohmann::json out;
    raise_request(facts, out);
    return out;
}

Ref<ResourceRequestedArgs> WebView::raise_request(const RequestFacts& facts, nlohmann::json& out) {
    const std::wstring& uri = facts.uri;
    out = {
        {"uri", utf8(uri.c_str())}, {"source_kind", facts.source_kind}, {"context", facts.context}};
    const bool intercepted = !closed_ && filtered(uri, static_cast<unsigned>(facts.source_kind)) &&
                             resource_requested_.size() > 0;
    out["intercepted"] = intercepted && !hidden_;
    if (hidden_) {
        out["hidden"] = true;
    }
    if (!intercepted || hidden_) {
        return {};
    }
    Ref<ResourceRequestedArgs> args(make<ResourceRequestedArgs>(facts));
    resource_requested_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    if (args->waiting()) {
        // Answered when the program completes its deferral, as a line of its own.
        out["deferred"] = true;
        out["answered"] = false;
        ResourceRequestedArgs* raw = args.get();
        args->when_complete([raw, reported = out] {
            nlohmann::json later = reported;
            later.erase("deferred");
            report_answer(raw->answer(), later);
            CallLog::instance().event("deferred_answer", later);
        });
        return args;
    }
    report_answer(args->answer(), out);
    return args;
}

void WebView::report_answer(const Response* answer, nlohmann::json& out) {
    out["answered"] = answer != nullptr;
    if (answer != nullptr) {
        static int bodies = 0;
        const std::string name = "body-" + std::to_string(++bodies) + ".bin";
        out["response"] = answer->report(CallLog::instance().write_beside(name, answer->body()));
    }
}

nlohmann::json WebView::fire_message(const std::wstring& source, const std::wstring& json,
                                     const std::optional<std::wstring>& text) {
    const Ref<MessageArgs> args(make<MessageArgs>(source, json, text));
    message_received_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    return {{"handlers", message_received_.size()}};
}

nlohmann::json WebView::fire_navigation(const std::wstring& uri, bool user_initiated, bool frame,
                                        const std::map<std::string, std::string>& headers,
                                        bool ask_document) {
    const UINT64 args_id = ++next_navigation_;
    const Ref<NavigationArgs> args(make<NavigationArgs>(uri, user_initiated, args_id));
    auto& handlers = frame ? frame_navigation_starting_ : navigation_starting_;
    handlers.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    const bool cancelled = args->cancelled();
    if (!frame && !cancelled && !closed_) {
        source_ = uri;
        // The document that held the page's frames is being replaced, and they go with it.
        drop_frames("");
    }
    nlohmann::json out{{"uri", utf8(uri.c_str())},
                       {"frame", frame},
                       {"user_initiated", user_initiated},
                       {"handlers", handlers.size()},
                       {"cancelled", cancelled}};
    if (!cancelled && ask_document) {
        // The fragment stays in the document; the request goes without it.
        const std::wstring document = uri.substr(0, uri.find(L'#'));
        nlohmann::json answer;
        const auto args =
            raise_request({document, 1, wv2::resource_context_document, headers}, answer);
        out["document"] = answer;
        if (!frame) {
            fire_completed(args);
        }
    }
    if (frame) {
        // A frame of no frame object's (nested in the page's frame): its document is the site's,
        // not the program's, and it ends as the site answered; only the view hears of it.
        const NavigationEnding ending = cancelled ? replaced : NavigationEnding{};
        const Ref<NavigationCompletedArgs> ended(make<NavigationCompletedArgs>(args_id, ending));
        frame_navigation_completed_.each([&](auto& handler) { handler.Invoke(this, ended.get()); });
        out["completed"] = {{"id", args_id},
                            {"success", ending.success},
                            {"web_error", ending.web_error},
                            {"handlers", frame_navigation_completed_.size()}};
    }
    return out;
}

void WebView::fire_completed(const Ref<ResourceRequestedArgs>& document) {
    if (document && document->waiting()) {
        return;  // still held by the program: the navigation goes on
    }
    const Response* answer = document ? document->answer() : nullptr;
    const bool success = answer != nullptr && answer->status() == 200;
    const Ref<NavigationCompletedArgs> args(make<NavigationCompletedArgs>(
        next_navigation_, NavigationEnding{success, 0, answer != nullptr ? answer->status() : 0}));
    navigation_completed_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    CallLog::instance().event("navigation_completed",
                              {{"success", success}, {"handlers", navigation_completed_.size()}});
}

nlohmann::json WebView::load_page(const std::wstring& given, const std::string& referer,
                                  const std::string& order) {
    const std::wstring uri = given.empty() ? source_ : given;
    const std::wstring document = uri.substr(0, uri.find(L'#'));
    const RequestFacts asked{document, 1, wv2::resource_context_document, {}};
    nlohmann::json out{{"uri", utf8(uri.c_str())}, {"order", order}, {"referer", referer}};
    nlohmann::json answer;
    Ref<ResourceRequestedArgs> args;
    if (order == "before") {
        args = raise_request(asked, answer);
        out["navigation"] = fire_navigation(uri, true, false, {}, false);
    } else {
        out["navigation"] = fire_navigation(uri, true, false, {}, false);
        if (!out["navigation"]["cancelled"].get<bool>()) {
            args = raise_request(asked, answer);
        }
    }
    if (args && !args->waiting()) {
        report_answer(args->answer(), answer);  // a held one may have been answered meanwhile
    }
    out["document"] = answer;
    if (!out["navigation"]["cancelled"].get<bool>()) {
        fire_completed(args);
    }
    if (order == "twice") {
        nlohmann::json again;
        raise_request(asked, again);
        out["again"] = again;
    }
    out["resources"] = nlohmann::json::array();
    if (!args || args->answer() == nullptr || args->waiting()) {
        return out;
    }
    // What a browser asks for next: whatever the served document names in src and href.
    const std::string body = args->answer()->body();
    const std::string page = utf8(document.c_str());
    const std::string origin = page.substr(0, page.find('/', page.find("://") + 3));
    const std::string folder = page.substr(0, page.rfind('/') + 1);
    for (const std::string attribute : {"src=\"", "href=\""}) {
        for (std::size_t at = body.find(attribute); at != std::string::npos;
             at = body.find(attribute, at + 1)) {
            const std::size_t begin = at + attribute.size();
            const std::string named = body.substr(begin, body.find('"', begin) - begin);
            if (named.empty() || named.starts_with("data:") || named.starts_with("#")) {
                continue;
            }
            const std::string address = named.find("://") != std::string::npos ? named
                                        : named.starts_with("/")               ? origin + named
                                                                               : folder + named;
            const int context = address.ends_with(".js")    ? 6   // SCRIPT
                                : address.ends_with(".css") ? 2   // STYLESHEET
                                                            : 3;  // IMAGE
            std::map<std::string, std::string> headers;
            if (referer == "full") {
                headers["Referer"] = page;
            } else if (referer == "origin") {
                headers["Referer"] = origin + "/";
            }
            out["resources"].push_back(
                fire_request({win32::to_wide(address), 1, context, headers}));
        }
    }
    return out;
}

nlohmann::json WebView::fire_process_failed(int kind) {
    const Ref<ProcessFailedArgs> args(make<ProcessFailedArgs>(kind));
    process_failed_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    const nlohmann::json out{{"kind", kind}, {"handlers", process_failed_.size()}};
    if (kind == wv2::process_failed_browser_exited && !closed_) {
        // The browser is gone and the view with it; its processes end a little later.
        const Ref<Environment> environment = environment_;
        close();
        Dispatcher::post([environment] { environment->fire_browser_exited(); });
    }
    return out;
}

nlohmann::json WebView::fire_key(int kind, unsigned key) {
    const Ref<KeyArgs> args(make<KeyArgs>(kind, key));
    key_handlers_.each([&](auto& handler) { handler.Invoke(controller_, args.get()); });
    return {{"kind", kind},
            {"key", key},
            {"handlers", key_handlers_.size()},
            {"handled", args->handled()}};
}

nlohmann::json WebView::fire_full_screen(bool full) {
    full_screen_element_ = full;
    full_screen_.each([&](auto& handler) { handler.Invoke(this, nullptr); });
    return {{"full", full}, {"handlers", full_screen_.size()}};
}

nlohmann::json WebView::fire_new_window(const std::wstring& uri) {
    const Ref<NewWindowArgs> args(make<NewWindowArgs>(uri));
    new_window_.each([&](auto& handler) { handler.Invoke(this, args.get()); });
    return {{"uri", utf8(uri.c_str())},
            {"handlers", new_window_.size()},
            {"handled", args->handled()},
            {"new_window_set", args->new_window_set()}};
}

HRESULT WebView::hold_unfired(const char* method, IUnknown* handler,
                              wv2::EventRegistrationToken* token) {
    log(method, {handler != nullptr});
    return unfired_.add(handler, token, next_token_);
}

HRESULT WebView::drop_unfired(const char* method, wv2::EventRegistrationToken token) {
    log(method, {token.value});
    return unfired_.remove(token);
}

HRESULT WebView::get_Settings(wv2::ICoreWebView2Settings** settings) {
    if (closed_) {
        return after_close("get_Settings");
    }
    log("get_Settings");
    if (settings == nullptr) {
        return E_POINTER;
    }
    *settings = settings_.get();
    settings_->AddRef();
    return S_OK;
}

HRESULT WebView::get_Source(LPWSTR* uri) {
    if (closed_) {
        return after_close("get_Source");
    }
    log("get_Source");
    return give_text(source_, uri);
}

HRESULT WebView::Navigate(LPCWSTR uri) {
    if (closed_) {
        return after_close("Navigate");
    }
    log("Navigate", {utf8(uri)});
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    // As the runtime does, later: the navigation starts, and unless cancelled the address changes.
    const Ref<WebView> self = Ref<WebView>::share(this);
    const std::wstring target = uri;
    Dispatcher::post([self, target] {
        CallLog::instance().event("navigation", self->fire_navigation(target, false, false));
    });
    return S_OK;
}

HRESULT WebView::NavigateToString(LPCWSTR /*html*/) {
    if (closed_) {
        return after_close("NavigateToString");
    }
    return unused("NavigateToString");
}

HRESULT WebView::add_NavigationStarting(wv2::ICoreWebView2NavigationStartingEventHandler* handler,
                                        wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_NavigationStarting");
    }
    log("add_NavigationStarting", {handler != nullptr});
    return navigation_starting_.add(handler, token, next_token_);
}
HRESULT WebView::remove_NavigationStarting(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_NavigationStarting");
    }
    log("remove_NavigationStarting", {token.value});
    return navigation_starting_.remove(token);
}
HRESULT WebView::add_ContentLoading(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ContentLoading");
    }
    return hold_unfired("add_ContentLoading", handler, token);
}
HRESULT WebView::remove_ContentLoading(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ContentLoading");
    }
    return drop_unfired("remove_ContentLoading", token);
}
HRESULT WebView::add_SourceChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_SourceChanged");
    }
    return hold_unfired("add_SourceChanged", handler, token);
}
HRESULT WebView::remove_SourceChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_SourceChanged");
    }
    return drop_unfired("remove_SourceChanged", token);
}
HRESULT WebView::add_HistoryChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_HistoryChanged");
    }
    return hold_unfired("add_HistoryChanged", handler, token);
}
HRESULT WebView::remove_HistoryChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_HistoryChanged");
    }
    return drop_unfired("remove_HistoryChanged", token);
}
HRESULT WebView::add_NavigationCompleted(wv2::ICoreWebView2NavigationCompletedEventHandler* handler,
                                         wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_NavigationCompleted");
    }
    log("add_NavigationCompleted", {handler != nullptr});
    return navigation_completed_.add(handler, token, next_token_);
}
HRESULT WebView::remove_NavigationCompleted(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_NavigationCompleted");
    }
    log("remove_NavigationCompleted", {token.value});
    return navigation_completed_.remove(token);
}
HRESULT WebView::add_FrameNavigationStarting(
    wv2::ICoreWebView2NavigationStartingEventHandler* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_FrameNavigationStarting");
    }
    log("add_FrameNavigationStarting", {handler != nullptr});
    return frame_navigation_starting_.add(handler, token, next_token_);
}
HRESULT WebView::remove_FrameNavigationStarting(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_FrameNavigationStarting");
    }
    log("remove_FrameNavigationStarting", {token.value});
    return frame_navigation_starting_.remove(token);
}
HRESULT WebView::add_FrameNavigationCompleted(
    wv2::ICoreWebView2NavigationCompletedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_FrameNavigationCompleted");
    }
    log("add_FrameNavigationCompleted", {handler != nullptr});
    return frame_navigation_completed_.add(handler, token, next_token_);
}
HRESULT WebView::remove_FrameNavigationCompleted(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_FrameNavigationCompleted");
    }
    log("remove_FrameNavigationCompleted", {token.value});
    return frame_navigation_completed_.remove(token);
}
HRESULT WebView::add_ScriptDialogOpening(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ScriptDialogOpening");
    }
    return hold_unfired("add_ScriptDialogOpening", handler, token);
}
HRESULT WebView::remove_ScriptDialogOpening(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ScriptDialogOpening");
    }
    return drop_unfired("remove_ScriptDialogOpening", token);
}
HRESULT WebView::add_PermissionRequested(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_PermissionRequested");
    }
    return hold_unfired("add_PermissionRequested", handler, token);
}
HRESULT WebView::remove_PermissionRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_PermissionRequested");
    }
    return drop_unfired("remove_PermissionRequested", token);
}
HRESULT WebView::add_ProcessFailed(wv2::ICoreWebView2ProcessFailedEventHandler* handler,
                                   wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ProcessFailed");
    }
    log("add_ProcessFailed", {handler != nullptr});
    return process_failed_.add(handler, token, next_token_);
}
HRESULT WebView::remove_ProcessFailed(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ProcessFailed");
    }
    log("remove_ProcessFailed", {token.value});
    return process_failed_.remove(token);
}

HRESULT WebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR script, wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) {
    if (closed_) {
        return after_close("AddScriptToExecuteOnDocumentCreated");
    }
    log("AddScriptToExecuteOnDocumentCreated", {utf8(script), done != nullptr});
    if (script == nullptr) {
        return E_INVALIDARG;
    }
    scripts_.emplace_back(script);
    if (done != nullptr) {
        auto held = std::make_shared<
            Held<wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>>(
            done, "ScriptAddedHandler");
        const std::wstring id = std::to_wstring(scripts_.size());
        Dispatcher::post([held, id] { (*held)->Invoke(S_OK, id.c_str()); });
    }
    return S_OK;
}

HRESULT WebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR /*id*/) {
    if (closed_) {
        return after_close("RemoveScriptToExecuteOnDocumentCreated");
    }
    return unused("RemoveScriptToExecuteOnDocumentCreated");
}

HRESULT WebView::ExecuteScript(LPCWSTR script, IUnknown* handler) {
    if (closed_) {
        return after_close("ExecuteScript");
    }
    log("ExecuteScript", {utf8(script), handler != nullptr});
    if (script == nullptr) {
        return E_INVALIDARG;
    }
    if (handler != nullptr) {
        // Its result type is not among the program's declarations; held and given back unused.
        auto held = std::make_shared<Held<IUnknown>>(handler, "ExecuteScriptHandler");
        Dispatcher::post([held] {});
    }
    return S_OK;
}

HRESULT WebView::CapturePreview(int /*format*/, IStream* /*image*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("CapturePreview");
    }
    return unused("CapturePreview");
}

HRESULT WebView::Reload() {
    if (closed_) {
        return after_close("Reload");
    }
    log("Reload");
    const Ref<WebView> self = Ref<WebView>::share(this);
    Dispatcher::post([self] {
        CallLog::instance().event("navigation", self->fire_navigation(self->source_, false, false));
    });
    return S_OK;
}

HRESULT WebView::PostWebMessageAsJson(LPCWSTR /*json*/) {
    if (closed_) {
        return after_close("PostWebMessageAsJson");
    }
    return unused("PostWebMessageAsJson");
}
HRESULT WebView::PostWebMessageAsString(LPCWSTR /*text*/) {
    if (closed_) {
        return after_close("PostWebMessageAsString");
    }
    return unused("PostWebMessageAsString");
}
HRESULT WebView::add_WebMessageReceived(wv2::ICoreWebView2WebMessageReceivedEventHandler* handler,
                                        wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_WebMessageReceived");
    }
    log("add_WebMessageReceived", {handler != nullptr});
    return message_received_.add(handler, token, next_token_);
}
HRESULT WebView::remove_WebMessageReceived(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_WebMessageReceived");
    }
    log("remove_WebMessageReceived", {token.value});
    return message_received_.remove(token);
}
HRESULT WebView::CallDevToolsProtocolMethod(LPCWSTR /*method*/, LPCWSTR /*parameters*/,
                                            IUnknown* /*done*/) {
    if (closed_) {
        return after_close("CallDevToolsProtocolMethod");
    }
    return unused("CallDevToolsProtocolMethod");
}
HRESULT WebView::get_BrowserProcessId(UINT32* id) {
    if (closed_) {
        return after_close("get_BrowserProcessId");
    }
    log("get_BrowserProcessId");
    if (id == nullptr) {
        return E_POINTER;
    }
    *id = GetCurrentProcessId();
    return S_OK;
}
HRESULT WebView::get_CanGoBack(BOOL* /*can*/) {
    if (closed_) {
        return after_close("get_CanGoBack");
    }
    return unused("get_CanGoBack");
}
HRESULT WebView::get_CanGoForward(BOOL* /*can*/) {
    if (closed_) {
        return after_close("get_CanGoForward");
    }
    return unused("get_CanGoForward");
}
HRESULT WebView::GoBack() {
    if (closed_) {
        return after_close("GoBack");
    }
    return unused("GoBack");
}
HRESULT WebView::GoForward() {
    if (closed_) {
        return after_close("GoForward");
    }
    return unused("GoForward");
}
HRESULT WebView::GetDevToolsProtocolEventReceiver(LPCWSTR /*event*/, IUnknown** /*receiver*/) {
    if (closed_) {
        return after_close("GetDevToolsProtocolEventReceiver");
    }
    return unused("GetDevToolsProtocolEventReceiver");
}
HRESULT WebView::Stop() {
    if (closed_) {
        return after_close("Stop");
    }
    return unused("Stop");
}
HRESULT WebView::add_NewWindowRequested(wv2::ICoreWebView2NewWindowRequestedEventHandler* handler,
                                        wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_NewWindowRequested");
    }
    log("add_NewWindowRequested", {handler != nullptr});
    return new_window_.add(handler, token, next_token_);
}
HRESULT WebView::remove_NewWindowRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_NewWindowRequested");
    }
    log("remove_NewWindowRequested", {token.value});
    return new_window_.remove(token);
}
HRESULT WebView::add_DocumentTitleChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_DocumentTitleChanged");
    }
    return hold_unfired("add_DocumentTitleChanged", handler, token);
}
HRESULT WebView::remove_DocumentTitleChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_DocumentTitleChanged");
    }
    return drop_unfired("remove_DocumentTitleChanged", token);
}
HRESULT WebView::get_DocumentTitle(LPWSTR* title) {
    if (closed_) {
        return after_close("get_DocumentTitle");
    }
    log("get_DocumentTitle");
    return give_text(L"", title);
}
HRESULT WebView::AddHostObjectToScript(LPCWSTR /*name*/, VARIANT* /*object*/) {
    if (closed_) {
        return after_close("AddHostObjectToScript");
    }
    return unused("AddHostObjectToScript");
}
HRESULT WebView::RemoveHostObjectFromScript(LPCWSTR /*name*/) {
    if (closed_) {
        return after_close("RemoveHostObjectFromScript");
    }
    return unused("RemoveHostObjectFromScript");
}
HRESULT WebView::OpenDevToolsWindow() {
    if (closed_) {
        return after_close("OpenDevToolsWindow");
    }
    return unused("OpenDevToolsWindow");
}
HRESULT WebView::add_ContainsFullScreenElementChanged(
    wv2::ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ContainsFullScreenElementChanged");
    }
    log("add_ContainsFullScreenElementChanged", {handler != nullptr});
    return full_screen_.add(handler, token, next_token_);
}
HRESULT WebView::remove_ContainsFullScreenElementChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ContainsFullScreenElementChanged");
    }
    log("remove_ContainsFullScreenElementChanged", {token.value});
    return full_screen_.remove(token);
}
HRESULT WebView::get_ContainsFullScreenElement(BOOL* contains) {
    if (closed_) {
        return after_close("get_ContainsFullScreenElement");
    }
    log("get_ContainsFullScreenElement");
    if (contains == nullptr) {
        return E_POINTER;
    }
    *contains = full_screen_element_ ? TRUE : FALSE;
    return S_OK;
}
HRESULT WebView::add_WebResourceRequested(
    wv2::ICoreWebView2WebResourceRequestedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_WebResourceRequested");
    }
    log("add_WebResourceRequested", {handler != nullptr});
    return resource_requested_.add(handler, token, next_token_);
}
HRESULT WebView::remove_WebResourceRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_WebResourceRequested");
    }
    log("remove_WebResourceRequested", {token.value});
    return resource_requested_.remove(token);
}
HRESULT WebView::AddWebResourceRequestedFilter(LPCWSTR uri, int context) {
    if (closed_) {
        return after_close("AddWebResourceRequestedFilter");
    }
    log("AddWebResourceRequestedFilter", {utf8(uri), context});
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    filters_.push_back({uri, context, document_source});
    return S_OK;
}
HRESULT WebView::RemoveWebResourceRequestedFilter(LPCWSTR /*uri*/, int /*context*/) {
    if (closed_) {
        return after_close("RemoveWebResourceRequestedFilter");
    }
    return unused("RemoveWebResourceRequestedFilter");
}
HRESULT WebView::add_WindowCloseRequested(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_WindowCloseRequested");
    }
    return hold_unfired("add_WindowCloseRequested", handler, token);
}
HRESULT WebView::remove_WindowCloseRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_WindowCloseRequested");
    }
    return drop_unfired("remove_WindowCloseRequested", token);
}

HRESULT WebView::add_WebResourceResponseReceived(IUnknown* handler,
                                                 wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_WebResourceResponseReceived");
    }
    return hold_unfired("add_WebResourceResponseReceived", handler, token);
}
HRESULT WebView::remove_WebResourceResponseReceived(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_WebResourceResponseReceived");
    }
    return drop_unfired("remove_WebResourceResponseReceived", token);
}
HRESULT WebView::NavigateWithWebResourceRequest(IUnknown* /*request*/) {
    if (closed_) {
        return after_close("NavigateWithWebResourceRequest");
    }
    return unused("NavigateWithWebResourceRequest");
}
HRESULT WebView::add_DOMContentLoaded(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_DOMContentLoaded");
    }
    return hold_unfired("add_DOMContentLoaded", handler, token);
}
HRESULT WebView::remove_DOMContentLoaded(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_DOMContentLoaded");
    }
    return drop_unfired("remove_DOMContentLoaded", token);
}
HRESULT WebView::get_CookieManager(IUnknown** /*manager*/) {
    if (closed_) {
        return after_close("get_CookieManager");
    }
    return unused("get_CookieManager");
}
HRESULT WebView::get_Environment(wv2::ICoreWebView2Environment** environment) {
    if (closed_) {
        return after_close("get_Environment");
    }
    log("get_Environment");
    if (environment == nullptr) {
        return E_POINTER;
    }
    *environment = environment_.get();
    environment_->AddRef();
    return S_OK;
}
HRESULT WebView::TrySuspend(IUnknown* /*done*/) {
    if (closed_) {
        return after_close("TrySuspend");
    }
    return unused("TrySuspend");
}
HRESULT WebView::Resume() {
    if (closed_) {
        return after_close("Resume");
    }
    return unused("Resume");
}
HRESULT WebView::get_IsSuspended(BOOL* /*suspended*/) {
    if (closed_) {
        return after_close("get_IsSuspended");
    }
    return unused("get_IsSuspended");
}
HRESULT WebView::SetVirtualHostNameToFolderMapping(LPCWSTR /*host*/, LPCWSTR /*folder*/,
                                                   int /*access*/) {
    if (closed_) {
        return after_close("SetVirtualHostNameToFolderMapping");
    }
    return unused("SetVirtualHostNameToFolderMapping");
}
HRESULT WebView::ClearVirtualHostNameToFolderMapping(LPCWSTR /*host*/) {
    if (closed_) {
        return after_close("ClearVirtualHostNameToFolderMapping");
    }
    return unused("ClearVirtualHostNameToFolderMapping");
}
HRESULT WebView::add_FrameCreated(wv2::ICoreWebView2FrameCreatedEventHandler* handler,
                                  wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_FrameCreated");
    }
    log("add_FrameCreated", {handler != nullptr});
    return frame_created_.add(handler, token, next_token_);
}
HRESULT WebView::remove_FrameCreated(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_FrameCreated");
    }
    log("remove_FrameCreated", {token.value});
    return frame_created_.remove(token);
}
HRESULT WebView::add_DownloadStarting(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_DownloadStarting");
    }
    return hold_unfired("add_DownloadStarting", handler, token);
}
HRESULT WebView::remove_DownloadStarting(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_DownloadStarting");
    }
    return drop_unfired("remove_DownloadStarting", token);
}
HRESULT WebView::add_ClientCertificateRequested(IUnknown* handler,
                                                wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ClientCertificateRequested");
    }
    return hold_unfired("add_ClientCertificateRequested", handler, token);
}
HRESULT WebView::remove_ClientCertificateRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ClientCertificateRequested");
    }
    return drop_unfired("remove_ClientCertificateRequested", token);
}
HRESULT WebView::OpenTaskManagerWindow() {
    if (closed_) {
        return after_close("OpenTaskManagerWindow");
    }
    return unused("OpenTaskManagerWindow");
}
HRESULT WebView::PrintToPdf(LPCWSTR /*path*/, IUnknown* /*settings*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("PrintToPdf");
    }
    return unused("PrintToPdf");
}
HRESULT WebView::add_IsMutedChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_IsMutedChanged");
    }
    return hold_unfired("add_IsMutedChanged", handler, token);
}
HRESULT WebView::remove_IsMutedChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_IsMutedChanged");
    }
    return drop_unfired("remove_IsMutedChanged", token);
}
HRESULT WebView::get_IsMuted(BOOL* /*muted*/) {
    if (closed_) {
        return after_close("get_IsMuted");
    }
    return unused("get_IsMuted");
}
HRESULT WebView::put_IsMuted(BOOL /*muted*/) {
    if (closed_) {
        return after_close("put_IsMuted");
    }
    return unused("put_IsMuted");
}
HRESULT WebView::add_IsDocumentPlayingAudioChanged(IUnknown* handler,
                                                   wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_IsDocumentPlayingAudioChanged");
    }
    return hold_unfired("add_IsDocumentPlayingAudioChanged", handler, token);
}
HRESULT WebView::remove_IsDocumentPlayingAudioChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_IsDocumentPlayingAudioChanged");
    }
    return drop_unfired("remove_IsDocumentPlayingAudioChanged", token);
}
HRESULT WebView::get_IsDocumentPlayingAudio(BOOL* /*playing*/) {
    if (closed_) {
        return after_close("get_IsDocumentPlayingAudio");
    }
    return unused("get_IsDocumentPlayingAudio");
}
HRESULT WebView::add_IsDefaultDownloadDialogOpenChanged(IUnknown* handler,
                                                        wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_IsDefaultDownloadDialogOpenChanged");
    }
    return hold_unfired("add_IsDefaultDownloadDialogOpenChanged", handler, token);
}
HRESULT WebView::remove_IsDefaultDownloadDialogOpenChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_IsDefaultDownloadDialogOpenChanged");
    }
    return drop_unfired("remove_IsDefaultDownloadDialogOpenChanged", token);
}
HRESULT WebView::get_IsDefaultDownloadDialogOpen(BOOL* /*open*/) {
    if (closed_) {
        return after_close("get_IsDefaultDownloadDialogOpen");
    }
    return unused("get_IsDefaultDownloadDialogOpen");
}
HRESULT WebView::OpenDefaultDownloadDialog() {
    if (closed_) {
        return after_close("OpenDefaultDownloadDialog");
    }
    return unused("OpenDefaultDownloadDialog");
}
HRESULT WebView::CloseDefaultDownloadDialog() {
    if (closed_) {
        return after_close("CloseDefaultDownloadDialog");
    }
    return unused("CloseDefaultDownloadDialog");
}
HRESULT WebView::get_DefaultDownloadDialogCornerAlignment(int* /*alignment*/) {
    if (closed_) {
        return after_close("get_DefaultDownloadDialogCornerAlignment");
    }
    return unused("get_DefaultDownloadDialogCornerAlignment");
}
HRESULT WebView::put_DefaultDownloadDialogCornerAlignment(int alignment) {
    if (closed_) {
        return after_close("put_DefaultDownloadDialogCornerAlignment");
    }
    log("put_DefaultDownloadDialogCornerAlignment", {alignment});
    return S_OK;
}
HRESULT WebView::get_DefaultDownloadDialogMargin(POINT* /*margin*/) {
    if (closed_) {
        return after_close("get_DefaultDownloadDialogMargin");
    }
    return unused("get_DefaultDownloadDialogMargin");
}
HRESULT WebView::put_DefaultDownloadDialogMargin(POINT /*margin*/) {
    if (closed_) {
        return after_close("put_DefaultDownloadDialogMargin");
    }
    return unused("put_DefaultDownloadDialogMargin");
}
HRESULT WebView::add_BasicAuthenticationRequested(IUnknown* handler,
                                                  wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_BasicAuthenticationRequested");
    }
    return hold_unfired("add_BasicAuthenticationRequested", handler, token);
}
HRESULT WebView::remove_BasicAuthenticationRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_BasicAuthenticationRequested");
    }
    return drop_unfired("remove_BasicAuthenticationRequested", token);
}
HRESULT WebView::CallDevToolsProtocolMethodForSession(LPCWSTR /*session*/, LPCWSTR /*method*/,
                                                      LPCWSTR /*parameters*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("CallDevToolsProtocolMethodForSession");
    }
    return unused("CallDevToolsProtocolMethodForSession");
}
HRESULT WebView::add_ContextMenuRequested(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ContextMenuRequested");
    }
    return hold_unfired("add_ContextMenuRequested", handler, token);
}
HRESULT WebView::remove_ContextMenuRequested(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ContextMenuRequested");
    }
    return drop_unfired("remove_ContextMenuRequested", token);
}
HRESULT WebView::add_StatusBarTextChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_StatusBarTextChanged");
    }
    return hold_unfired("add_StatusBarTextChanged", handler, token);
}
HRESULT WebView::remove_StatusBarTextChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_StatusBarTextChanged");
    }
    return drop_unfired("remove_StatusBarTextChanged", token);
}
HRESULT WebView::get_StatusBarText(LPWSTR* /*text*/) {
    if (closed_) {
        return after_close("get_StatusBarText");
    }
    return unused("get_StatusBarText");
}
HRESULT WebView::get_Profile(wv2::ICoreWebView2Profile** profile) {
    if (closed_) {
        return after_close("get_Profile");
    }
    log("get_Profile");
    if (profile == nullptr) {
        return E_POINTER;
    }
    *profile = profile_.get();
    profile_->AddRef();
    return S_OK;
}

HRESULT WebView::add_ServerCertificateErrorDetected(IUnknown* handler,
                                                    wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_ServerCertificateErrorDetected");
    }
    return hold_unfired("add_ServerCertificateErrorDetected", handler, token);
}
HRESULT WebView::remove_ServerCertificateErrorDetected(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_ServerCertificateErrorDetected");
    }
    return drop_unfired("remove_ServerCertificateErrorDetected", token);
}
HRESULT WebView::ClearServerCertificateErrorActions(IUnknown* /*done*/) {
    if (closed_) {
        return after_close("ClearServerCertificateErrorActions");
    }
    return unused("ClearServerCertificateErrorActions");
}
HRESULT WebView::add_FaviconChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_FaviconChanged");
    }
    return hold_unfired("add_FaviconChanged", handler, token);
}
HRESULT WebView::remove_FaviconChanged(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_FaviconChanged");
    }
    return drop_unfired("remove_FaviconChanged", token);
}
HRESULT WebView::get_FaviconUri(LPWSTR* /*uri*/) {
    if (closed_) {
        return after_close("get_FaviconUri");
    }
    return unused("get_FaviconUri");
}
HRESULT WebView::GetFavicon(int /*format*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("GetFavicon");
    }
    return unused("GetFavicon");
}
HRESULT WebView::Print(IUnknown* /*settings*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("Print");
    }
    return unused("Print");
}
HRESULT WebView::ShowPrintUI(int /*kind*/) {
    if (closed_) {
        return after_close("ShowPrintUI");
    }
    return unused("ShowPrintUI");
}
HRESULT WebView::PrintToPdfStream(IUnknown* /*settings*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("PrintToPdfStream");
    }
    return unused("PrintToPdfStream");
}
HRESULT WebView::PostSharedBufferToScript(IUnknown* /*buffer*/, int /*access*/, LPCWSTR /*json*/) {
    if (closed_) {
        return after_close("PostSharedBufferToScript");
    }
    return unused("PostSharedBufferToScript");
}
HRESULT WebView::add_LaunchingExternalUriScheme(IUnknown* handler,
                                                wv2::EventRegistrationToken* token) {
    if (closed_) {
        return after_close("add_LaunchingExternalUriScheme");
    }
    return hold_unfired("add_LaunchingExternalUriScheme", handler, token);
}
HRESULT WebView::remove_LaunchingExternalUriScheme(wv2::EventRegistrationToken token) {
    if (closed_) {
        return after_close("remove_LaunchingExternalUriScheme");
    }
    return drop_unfired("remove_LaunchingExternalUriScheme", token);
}
HRESULT WebView::get_MemoryUsageTargetLevel(int* /*level*/) {
    if (closed_) {
        return after_close("get_MemoryUsageTargetLevel");
    }
    return unused("get_MemoryUsageTargetLevel");
}
HRESULT WebView::put_MemoryUsageTargetLevel(int /*level*/) {
    if (closed_) {
        return after_close("put_MemoryUsageTargetLevel");
    }
    return unused("put_MemoryUsageTargetLevel");
}
HRESULT WebView::get_FrameId(UINT32* /*id*/) {
    if (closed_) {
        return after_close("get_FrameId");
    }
    return unused("get_FrameId");
}
HRESULT WebView::ExecuteScriptWithResult(LPCWSTR /*script*/, IUnknown* /*done*/) {
    if (closed_) {
        return after_close("ExecuteScriptWithResult");
    }
    return unused("ExecuteScriptWithResult");
}
HRESULT WebView::AddWebResourceRequestedFilterWithRequestSourceKinds(LPCWSTR uri, int context,
                                                                     int source_kinds) {
    if (closed_) {
        return after_close("AddWebResourceRequestedFilterWithRequestSourceKinds");
    }
    log("AddWebResourceRequestedFilterWithRequestSourceKinds",
        {utf8(uri), context, static_cast<unsigned>(source_kinds)});
    if (uri == nullptr) {
        return E_INVALIDARG;
    }
    filters_.push_back({uri, context, static_cast<unsigned>(source_kinds)});
    return S_OK;
}

}  // namespace qorvi::standin
