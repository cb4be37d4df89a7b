#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "event_args.hpp"
#include "frame_object.hpp"
#include "handlers.hpp"
#include "settings.hpp"

namespace qorvi::standin {

class Environment;

// The core web view, through ICoreWebView2_22. What it shows is only the surface window of its
// controller; its events are fired by the test through the command file.
class WebView final : public Object<wv2::ICoreWebView2_22> {
public:
    WebView(Environment* environment, HWND parent);
    ~WebView() override;
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    WebView(WebView&&) = delete;
    WebView& operator=(WebView&&) = delete;

    // The web view the test's commands go to: the last one made that is still open.
    static WebView* current();
    // The window of the last view made, also while that view is closed and no other is made yet.
    static HWND& last_parent_window();

    [[nodiscard]] HWND parent() const { return parent_; }
    void set_parent(HWND parent) { parent_ = parent; }
    // A hidden view raises no resource events, as the runtime is reported to do: its requests
    // go to the network, which for the page's origin ends on an error page.
    void set_hidden(bool hidden) { hidden_ = hidden; }
    // The controller closed: every handler is given back, no event fires any more.
    void close();
    // Closed with its controller, or by its browser's exit: every call fails from then on.
    [[nodiscard]] bool closed() const { return closed_; }

    nlohmann::json fire_request(const RequestFacts& facts);
    nlohmann::json fire_message(const std::wstring& source, const std::wstring& json,
                                const std::optional<std::wstring>& text);
    // A navigation let through asks for its document, with `headers`, as the engine would.
    nlohmann::json fire_navigation(const std::wstring& uri, bool user_initiated, bool frame,
                                   const std::map<std::string, std::string>& headers = {},
                                   bool ask_document = true);
    // The main frame loads `uri` (empty: the page it shows, as F5 does) the way a browser does:
    // its document asked for "after" the navigation event (or "before" it, or "twice"), then
    // every script, style sheet and image the served document names, with a Referer of the
    // document's address ("full"), of its origin only ("origin") or none ("none").
    nlohmann::json load_page(const std::wstring& uri, const std::string& referer,
                             const std::string& order);
    // The page's frames, on the test's word (page_frames.cpp). `parent` empty: a direct child of
    // the main document, announced through FrameCreated with a frame object of its own (only to
    // handlers the program has registered by then); else nested in that frame, with no object
    // and no event of its own but the view's frame navigation events.
    nlohmann::json create_frame(const std::string& frame, const std::string& parent);
    // `frame` starts a navigation to `uri` (made first, as a direct child, when there is none
    // yet): the view's FrameNavigationStarting, then the frame object's NavigationStarting, with
    // one set of arguments. Let through, a navigation of the frame still under way is replaced:
    // it ends cancelled after the new one started, as the runtime reports it. One the program
    // cancels ends at once. Else it stays under way until the frame answers or completes.
    nlohmann::json start_frame(const std::string& frame, const std::wstring& uri);
    // The navigation under way is redirected to `uri`: NavigationStarting again, same id.
    nlohmann::json redirect_frame(const std::string& frame, const std::wstring& uri);
    // The answer of the navigation under way begins (ContentLoading on the frame object).
    nlohmann::json answer_frame(const std::string& frame, bool error_page);
    // The navigation under way ends so: the view's FrameNavigationCompleted, then the frame
    // object's NavigationCompleted. A success or an HTTP error page that has not begun loading
    // does so first; a failure first loads the runtime's error page unless `error_page` is false.
    nlohmann::json complete_frame(const std::string& frame, NavigationEnding ending,
                                  bool error_page = true);
    // The frame's document posts a web message: raised on its frame object alone, with the
    // document's address as its source unless `source` says otherwise; a nested frame's reaches
    // nobody.
    nlohmann::json post_from_frame(const std::string& frame,
                                   const std::optional<std::wstring>& source,
                                   const std::wstring& json,
                                   const std::optional<std::wstring>& text);
    // The frame's element is removed: it and the frames nested in it are destroyed.
    nlohmann::json remove_frame(const std::string& frame);
    nlohmann::json fire_process_failed(int kind);
    nlohmann::json fire_new_window(const std::wstring& uri);
    // An element of the page enters (or leaves) full screen, as the page or Esc makes it.
    nlohmann::json fire_full_screen(bool full);
    // A key the view takes as an accelerator (a COREWEBVIEW2_KEY_EVENT_KIND, a virtual key), raised
    // on its controller's handlers; whether the program handled it.
    nlohmann::json fire_key(int kind, unsigned key);
    Handlers<wv2::ICoreWebView2AcceleratorKeyPressedEventHandler>& key_handlers() {
        return key_handlers_;
    }
    // The controller that made the view (not held: it holds the view).
    void set_controller(wv2::ICoreWebView2Controller* controller) { controller_ = controller; }

    // The runtime's slots, in its order; what the stand-in never reads stays unnamed.
    // NOLINTBEGIN(readability-named-parameter)
    // ICoreWebView2
    HRESULT STDMETHODCALLTYPE get_Settings(wv2::ICoreWebView2Settings** settings) override;
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
    HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(wv2::ICoreWebView2NavigationStartingEventHandler* handler,
                           wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_ContentLoading(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_SourceChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_SourceChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_HistoryChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_HistoryChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationCompleted(wv2::ICoreWebView2NavigationCompletedEventHandler* handler,
                            wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE
    add_FrameNavigationStarting(wv2::ICoreWebView2NavigationStartingEventHandler* handler,
                                wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE
    add_FrameNavigationCompleted(wv2::ICoreWebView2NavigationCompletedEventHandler* handler,
                                 wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(IUnknown*,
                                                      wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(IUnknown*,
                                                      wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_PermissionRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE
    add_ProcessFailed(wv2::ICoreWebView2ProcessFailedEventHandler* handler,
                      wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ProcessFailed(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script,
        wv2::ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) override;
    HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, IUnknown* handler) override;
    HRESULT STDMETHODCALLTYPE CapturePreview(int, IStream*, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE Reload() override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(wv2::ICoreWebView2WebMessageReceivedEventHandler* handler,
                           wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32*) override;
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL*) override;
    HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL*) override;
    HRESULT STDMETHODCALLTYPE GoBack() override;
    HRESULT STDMETHODCALLTYPE GoForward() override;
    HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR, IUnknown**) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE
    add_NewWindowRequested(wv2::ICoreWebView2NewWindowRequestedEventHandler* handler,
                           wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(IUnknown*,
                                                       wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR, VARIANT*) override;
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
    HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(
        wv2::ICoreWebView2ContainsFullScreenElementChangedEventHandler* handler,
        wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
        remove_ContainsFullScreenElementChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL*) override;
    HRESULT STDMETHODCALLTYPE
    add_WebResourceRequested(wv2::ICoreWebView2WebResourceRequestedEventHandler* handler,
                             wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int context) override;
    HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR, int) override;
    HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(IUnknown*,
                                                       wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(wv2::EventRegistrationToken) override;
    // ICoreWebView2_2 to _13
    HRESULT STDMETHODCALLTYPE
    add_WebResourceResponseReceived(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_WebResourceResponseReceived(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(IUnknown*) override;
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown*,
                                                   wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_CookieManager(IUnknown**) override;
    HRESULT STDMETHODCALLTYPE get_Environment(wv2::ICoreWebView2Environment** environment) override;
    HRESULT STDMETHODCALLTYPE TrySuspend(IUnknown*) override;
    HRESULT STDMETHODCALLTYPE Resume() override;
    HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL*) override;
    HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, int) override;
    HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE add_FrameCreated(wv2::ICoreWebView2FrameCreatedEventHandler* handler,
                                               wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_FrameCreated(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(IUnknown*,
                                                   wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DownloadStarting(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_ClientCertificateRequested(IUnknown*,
                                                             wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_ClientCertificateRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE OpenTaskManagerWindow() override;
    HRESULT STDMETHODCALLTYPE PrintToPdf(LPCWSTR, IUnknown*, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE add_IsMutedChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_IsMutedChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_IsMuted(BOOL*) override;
    HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL) override;
    HRESULT STDMETHODCALLTYPE
    add_IsDocumentPlayingAudioChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_IsDocumentPlayingAudioChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_IsDocumentPlayingAudio(BOOL*) override;
    HRESULT STDMETHODCALLTYPE
    add_IsDefaultDownloadDialogOpenChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_IsDefaultDownloadDialogOpenChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_IsDefaultDownloadDialogOpen(BOOL*) override;
    HRESULT STDMETHODCALLTYPE OpenDefaultDownloadDialog() override;
    HRESULT STDMETHODCALLTYPE CloseDefaultDownloadDialog() override;
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogCornerAlignment(int*) override;
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogCornerAlignment(int) override;
    HRESULT STDMETHODCALLTYPE get_DefaultDownloadDialogMargin(POINT*) override;
    HRESULT STDMETHODCALLTYPE put_DefaultDownloadDialogMargin(POINT) override;
    HRESULT STDMETHODCALLTYPE
    add_BasicAuthenticationRequested(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_BasicAuthenticationRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethodForSession(LPCWSTR, LPCWSTR, LPCWSTR,
                                                                   IUnknown*) override;
    HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(IUnknown*,
                                                       wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_ContextMenuRequested(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE add_StatusBarTextChanged(IUnknown*,
                                                       wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_StatusBarTextChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_StatusBarText(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE get_Profile(wv2::ICoreWebView2Profile** profile) override;
    // ICoreWebView2_14 to _22
    HRESULT STDMETHODCALLTYPE
    add_ServerCertificateErrorDetected(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_ServerCertificateErrorDetected(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE ClearServerCertificateErrorActions(IUnknown*) override;
    HRESULT STDMETHODCALLTYPE add_FaviconChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_FaviconChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_FaviconUri(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE GetFavicon(int, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE Print(IUnknown*, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE ShowPrintUI(int) override;
    HRESULT STDMETHODCALLTYPE PrintToPdfStream(IUnknown*, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE PostSharedBufferToScript(IUnknown*, int, LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE add_LaunchingExternalUriScheme(IUnknown*,
                                                             wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_LaunchingExternalUriScheme(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE get_MemoryUsageTargetLevel(int*) override;
    HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(int) override;
    HRESULT STDMETHODCALLTYPE get_FrameId(UINT32*) override;
    HRESULT STDMETHODCALLTYPE ExecuteScriptWithResult(LPCWSTR, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilterWithRequestSourceKinds(
        LPCWSTR uri, int context, int source_kinds) override;
    // NOLINTEND(readability-named-parameter)

private:
    struct Filter {
        std::wstring pattern;
        int context;
        unsigned source_kinds;
    };
    [[nodiscard]] bool provides(REFIID iid) const override;
    [[nodiscard]] bool filtered(const std::wstring& uri, unsigned source_kind) const;
    // The program's answer into `out`: whether there is one, and its report with its body saved.
    static void report_answer(const Response* answer, nlohmann::json& out);
    Ref<ResourceRequestedArgs> raise_request(const RequestFacts& facts, nlohmann::json& out);
    // The main frame's navigation ended, on the page (its document answered with 200) or on an
    // error page.
    void fire_completed(const Ref<ResourceRequestedArgs>& document);
    // An event the program may subscribe to but that the stand-in never fires.
    HRESULT hold_unfired(const char* method, IUnknown* handler, wv2::EventRegistrationToken* token);
    HRESULT drop_unfired(const char* method, wv2::EventRegistrationToken token);

    Ref<Environment> environment_;
    HWND parent_;
    Ref<Settings> settings_;
    Ref<Profile> profile_;
    std::wstring source_ = L"about:blank";
    std::vector<std::wstring> scripts_;
    std::vector<Filter> filters_;
    std::int64_t next_token_ = 0;
    UINT64 next_navigation_ = 0;
    bool closed_ = false;
    bool hidden_ = false;
    Handlers<wv2::ICoreWebView2NavigationStartingEventHandler> navigation_starting_{
        "NavigationStartingHandler"};
    Handlers<wv2::ICoreWebView2NavigationStartingEventHandler> frame_navigation_starting_{
        "FrameNavigationStartingHandler"};
    Handlers<wv2::ICoreWebView2ProcessFailedEventHandler> process_failed_{"ProcessFailedHandler"};
    Handlers<wv2::ICoreWebView2NewWindowRequestedEventHandler> new_window_{
        "NewWindowRequestedHandler"};
    Handlers<wv2::ICoreWebView2WebResourceRequestedEventHandler> resource_requested_{
        "WebResourceRequestedHandler"};
    Handlers<wv2::ICoreWebView2WebMessageReceivedEventHandler> message_received_{
        "WebMessageReceivedHandler"};
    Handlers<wv2::ICoreWebView2NavigationCompletedEventHandler> navigation_completed_{
        "NavigationCompletedHandler"};
    Handlers<wv2::ICoreWebView2NavigationCompletedEventHandler> frame_navigation_completed_{
        "FrameNavigationCompletedHandler"};
    // One frame of the page, as the test made it.
    struct PageFrame {
        std::string name;
        std::string parent;  // empty for a direct child of the main document
        std::wstring document = L"about:blank";
        std::optional<UINT64> under_way;
        std::wstring under_way_uri;
        bool answered = false;    // the navigation under way has begun to load
        Ref<FrameObject> object;  // direct children only
    };
    PageFrame* frame_named(const std::string& name);
    nlohmann::json end_frame(PageFrame& frame, UINT64 id, NavigationEnding ending);
    static nlohmann::json raise_answer(PageFrame& frame, bool error_page);
    // Destroys `name` and every frame nested in it (all of them for an empty name).
    nlohmann::json drop_frames(const std::string& name);
    std::vector<PageFrame> frames_;
    Handlers<wv2::ICoreWebView2FrameCreatedEventHandler> frame_created_{"FrameCreatedHandler"};
    Handlers<wv2::ICoreWebView2ContainsFullScreenElementChangedEventHandler> full_screen_{
        "FullScreenChangedHandler"};
    bool full_screen_element_ = false;
    Handlers<wv2::ICoreWebView2AcceleratorKeyPressedEventHandler> key_handlers_{
        "AcceleratorKeyPressedHandler"};
    wv2::ICoreWebView2Controller* controller_ = nullptr;
    Handlers<IUnknown> unfired_{"OtherHandler"};
};

}  // namespace qorvi::standin
