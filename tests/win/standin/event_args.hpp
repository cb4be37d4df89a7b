#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "offered.hpp"
#include "platform/win32/abi/webview2.hpp"
#include "references.hpp"

namespace qorvi::standin {

namespace wv2 = qorvi::win32::wv2;

// Texts handed to the program are the program's to free, with CoTaskMemFree.
HRESULT give_text(const std::wstring& text, LPWSTR* out);

class Response final : public Object<wv2::ICoreWebView2WebResourceResponse> {
public:
    Response(IStream* content, int status, std::wstring reason, std::wstring headers);
    // What the program answered, for the test: status, reason, headers and the body's bytes.
    [[nodiscard]] nlohmann::json report(const std::string& body_file) const;
    [[nodiscard]] std::string body() const;
    [[nodiscard]] int status() const { return status_; }

private:
    std::unique_ptr<Held<IStream>> content_;
    int status_;
    std::wstring reason_;
    std::wstring headers_;
};

// What the engine would know of a request: who asks (a source kind of the runtime's mask:
// document 1, shared worker 2, service worker 4), for what (a COREWEBVIEW2_WEB_RESOURCE_CONTEXT
// value) and with which headers.
struct RequestFacts {
    std::wstring uri;
    int source_kind = 1;
    int context = 0;
    std::map<std::string, std::string> headers;
};

class RequestHeaders final : public Object<wv2::ICoreWebView2HttpRequestHeaders> {
public:
    explicit RequestHeaders(std::map<std::string, std::string> headers)
        : Object("HttpRequestHeaders"), headers_(std::move(headers)) {}
    HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override;

private:
    std::map<std::string, std::string> headers_;
};

class Request final : public Object<wv2::ICoreWebView2WebResourceRequest> {
public:
    Request(std::wstring uri, std::map<std::string, std::string> headers);
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR /*uri*/) override { return unused("put_Uri"); }
    HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* /*method*/) override {
        return unused("get_Method");
    }
    HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR /*method*/) override {
        return unused("put_Method");
    }
    HRESULT STDMETHODCALLTYPE get_Content(IStream** /*content*/) override {
        return unused("get_Content");
    }
    HRESULT STDMETHODCALLTYPE put_Content(IStream* /*content*/) override {
        return unused("put_Content");
    }
    HRESULT STDMETHODCALLTYPE get_Headers(wv2::ICoreWebView2HttpRequestHeaders** headers) override;

private:
    std::wstring uri_;
    Ref<RequestHeaders> headers_;
};

class ResourceRequestedArgs final : public Object<wv2::ICoreWebView2WebResourceRequestedEventArgs> {
public:
    explicit ResourceRequestedArgs(const RequestFacts& facts);
    HRESULT STDMETHODCALLTYPE get_Request(wv2::ICoreWebView2WebResourceRequest** request) override;
    HRESULT STDMETHODCALLTYPE
    get_Response(wv2::ICoreWebView2WebResourceResponse** response) override;
    HRESULT STDMETHODCALLTYPE
    put_Response(wv2::ICoreWebView2WebResourceResponse* response) override;
    HRESULT STDMETHODCALLTYPE GetDeferral(wv2::ICoreWebView2Deferral** deferral) override;
    HRESULT STDMETHODCALLTYPE get_ResourceContext(int* context) override;
    [[nodiscard]] Response* answer() const { return answer_.get(); }
    // A deferral was taken and not completed yet: the answer comes later.
    [[nodiscard]] bool waiting() const { return deferred_ && !completed_; }
    // What happens once the program completes its deferral.
    void when_complete(std::function<void()> then) { then_ = std::move(then); }
    // The deferral completed: HRESULT_FROM_WIN32(ERROR_INVALID_STATE) for a second time.
    HRESULT complete();

private:
    Ref<Request> request_;
    int context_;
    Ref<Response> answer_;
    bool deferred_ = false;
    bool completed_ = false;
    std::function<void()> then_;
};

class Deferral final : public Object<wv2::ICoreWebView2Deferral> {
public:
    explicit Deferral(ResourceRequestedArgs* args)
        : Object("Deferral"), args_(Ref<ResourceRequestedArgs>::share(args)) {}
    HRESULT STDMETHODCALLTYPE Complete() override;

private:
    Ref<ResourceRequestedArgs> args_;
};

class MessageArgs final : public Object<wv2::ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // A text message when `text` is set, else a JSON value that is no string.
    MessageArgs(std::wstring source, std::wstring json, std::optional<std::wstring> text);
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override;
    HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override;
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override;

private:
    std::wstring source_;
    std::wstring json_;
    std::optional<std::wstring> text_;
};

class NavigationArgs final : public Object<wv2::ICoreWebView2NavigationStartingEventArgs> {
public:
    // `redirected` for the same navigation sent on to another address.
    NavigationArgs(std::wstring uri, bool user_initiated, UINT64 id, bool redirected = false);
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override;
    HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* redirected) override;
    HRESULT STDMETHODCALLTYPE get_RequestHeaders(IUnknown** headers) override;
    HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override;
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override;
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override;
    [[nodiscard]] bool cancelled() const { return cancel_; }

private:
    std::wstring uri_;
    bool user_;
    bool cancel_ = false;
    UINT64 id_;
    bool redirected_;
};

// Nothing of it is read by the program: that the navigation ended is the event.
// How a navigation ended, as the runtime reports it: success, or the error status and, when the
// site answered, its HTTP status (0 when no answer came).
struct NavigationEnding {
    bool success = true;
    int web_error = 0;
    int http_status = 200;
};
// COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED: how a navigation replaced by another, or
// cancelled by the program, ends.
inline constexpr NavigationEnding cancelled_navigation{false, 14, 0};

class NavigationCompletedArgs final
    : public Object<wv2::ICoreWebView2NavigationCompletedEventArgs2> {
public:
    NavigationCompletedArgs(UINT64 id, NavigationEnding ending)
        : Object("NavigationCompletedEventArgs"), id_(id), ending_(ending) {}
    HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
        log("get_IsSuccess");
        return success == nullptr ? E_POINTER : (*success = ending_.success ? TRUE : FALSE, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_WebErrorStatus(int* status) override {
        log("get_WebErrorStatus");
        return status == nullptr ? E_POINTER : (*status = ending_.web_error, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        log("get_NavigationId");
        return id == nullptr ? E_POINTER : (*id = id_, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_HttpStatusCode(int* status) override {
        log("get_HttpStatusCode");
        return status == nullptr ? E_POINTER : (*status = ending_.http_status, S_OK);
    }

private:
    [[nodiscard]] bool provides(REFIID iid) const override {
        return IsEqualIID(iid, wv2::iid_navigation_completed_args2) &&
               offered("ICoreWebView2NavigationCompletedEventArgs2");
    }

    UINT64 id_;
    NavigationEnding ending_;
};

class KeyArgs final : public Object<wv2::ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    KeyArgs(int kind, unsigned key)
        : Object("AcceleratorKeyPressedEventArgs"), kind_(kind), key_(key) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(int* kind) override {
        log("get_KeyEventKind");
        return kind == nullptr ? E_POINTER : (*kind = kind_, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
        log("get_VirtualKey");
        return key == nullptr ? E_POINTER : (*key = key_, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* /*lparam*/) override {
        return unused("get_KeyEventLParam");
    }
    HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(void* /*status*/) override {
        return unused("get_PhysicalKeyStatus");
    }
    HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
        return handled == nullptr ? E_POINTER : (*handled = handled_ ? TRUE : FALSE, S_OK);
    }
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
        log("put_Handled", {handled != FALSE});
        handled_ = handled != FALSE;
        return S_OK;
    }
    [[nodiscard]] bool handled() const { return handled_; }

private:
    int kind_;
    unsigned key_;
    bool handled_ = false;
};

class BrowserExitedArgs final : public Object<wv2::ICoreWebView2BrowserProcessExitedEventArgs> {
public:
    BrowserExitedArgs() : Object("BrowserProcessExitedEventArgs") {}
};

class ProcessFailedArgs final : public Object<wv2::ICoreWebView2ProcessFailedEventArgs> {
public:
    explicit ProcessFailedArgs(int kind) : Object("ProcessFailedEventArgs"), kind_(kind) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) override;

private:
    int kind_;
};

class NewWindowArgs final : public Object<wv2::ICoreWebView2NewWindowRequestedEventArgs> {
public:
    explicit NewWindowArgs(std::wstring uri)
        : Object("NewWindowRequestedEventArgs"), uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override;
    HRESULT STDMETHODCALLTYPE put_NewWindow(wv2::ICoreWebView2* view) override;
    HRESULT STDMETHODCALLTYPE get_NewWindow(wv2::ICoreWebView2** view) override;
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override;
    [[nodiscard]] bool handled() const { return handled_; }
    [[nodiscard]] bool new_window_set() const { return new_window_ != nullptr; }

private:
    std::wstring uri_;
    bool handled_ = false;
    std::unique_ptr<Held<wv2::ICoreWebView2>> new_window_;
};

}  // namespace qorvi::standin
