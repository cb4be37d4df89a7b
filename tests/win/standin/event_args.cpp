#include "event_args.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/win32/support/wide_text.hpp"

namespace qorvi::standin {

HRESULT give_text(const std::wstring& text, LPWSTR* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    *out = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (*out == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::copy(text.c_str(), text.c_str() + text.size() + 1, *out);
    return S_OK;
}

Response::Response(IStream* content, int status, std::wstring reason, std::wstring headers)
    : Object("WebResourceResponse"),
      content_(content != nullptr ? std::make_unique<Held<IStream>>(content, "ResponseContent")
                                  : nullptr),
      status_(status),
      reason_(std::move(reason)),
      headers_(std::move(headers)) {}

std::string Response::body() const {
    std::string bytes;
    if (!content_) {
        return bytes;
    }
    const LARGE_INTEGER start{};
    (*content_)->Seek(start, STREAM_SEEK_SET, nullptr);
    std::vector<char> chunk(65536);
    ULONG got = 0;
    while (SUCCEEDED((*content_)->Read(chunk.data(), chunk.size(), &got)) && got > 0) {
        bytes.append(chunk.data(), got);
    }
    return bytes;
}

nlohmann::json Response::report(const std::string& body_file) const {
    return {{"status", status_},
            {"reason", utf8(reason_.c_str())},
            {"headers", utf8(headers_.c_str())},
            {"has_content", content_ != nullptr},
            {"body", body_file}};
}

HRESULT RequestHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    const std::string wanted = name != nullptr ? utf8(name) : std::string();
    log("GetHeader", {wanted});
    // Header names are matched without regard to case, as HTTP has them.
    const auto same = [&](const auto& entry) {
        return std::equal(entry.first.begin(), entry.first.end(), wanted.begin(), wanted.end(),
                          [](char a, char b) { return std::tolower(a) == std::tolower(b); });
    };
    const auto found = std::find_if(headers_.begin(), headers_.end(), same);
    if (found == headers_.end()) {
        if (value != nullptr) {
            *value = nullptr;
        }
        return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    return give_text(win32::to_wide(found->second), value);
}

Request::Request(std::wstring uri, std::map<std::string, std::string> headers)
    : Object("WebResourceRequest"),
      uri_(std::move(uri)),
      headers_(make<RequestHeaders>(std::move(headers))) {}

HRESULT Request::get_Uri(LPWSTR* uri) {
    log("get_Uri");
    return give_text(uri_, uri);
}

HRESULT Request::get_Headers(wv2::ICoreWebView2HttpRequestHeaders** headers) {
    log("get_Headers");
    if (headers == nullptr) {
        return E_POINTER;
    }
    *headers = headers_.get();
    headers_->AddRef();
    return S_OK;
}

ResourceRequestedArgs::ResourceRequestedArgs(const RequestFacts& facts)
    : Object("WebResourceRequestedEventArgs"),
      request_(make<Request>(facts.uri, facts.headers)),
      context_(facts.context) {}

HRESULT ResourceRequestedArgs::get_ResourceContext(int* context) {
    log("get_ResourceContext");
    if (context == nullptr) {
        return E_POINTER;
    }
    *context = context_;
    return S_OK;
}

HRESULT ResourceRequestedArgs::get_Request(wv2::ICoreWebView2WebResourceRequest** request) {
    log("get_Request");
    if (request == nullptr) {
        return E_POINTER;
    }
    *request = request_.get();
    request_->AddRef();
    return S_OK;
}

HRESULT ResourceRequestedArgs::get_Response(wv2::ICoreWebView2WebResourceResponse** response) {
    log("get_Response");
    if (response == nullptr) {
        return E_POINTER;
    }
    *response = answer_.get();
    if (answer_) {
        answer_->AddRef();
    }
    return answer_ ? S_OK : E_FAIL;
}

HRESULT ResourceRequestedArgs::GetDeferral(wv2::ICoreWebView2Deferral** deferral) {
    log("GetDeferral");
    if (deferral == nullptr) {
        return E_POINTER;
    }
    deferred_ = true;
    *deferral = make<Deferral>(this);
    return S_OK;
}

HRESULT ResourceRequestedArgs::complete() {
    if (completed_) {
        return static_cast<HRESULT>(0x8007139FU);
    }
    completed_ = true;
    if (then_) {
        std::exchange(then_, nullptr)();
    }
    return S_OK;
}

HRESULT Deferral::Complete() {
    log("Complete");
    return args_->complete();
}

HRESULT ResourceRequestedArgs::put_Response(wv2::ICoreWebView2WebResourceResponse* response) {
    log("put_Response", {response != nullptr});
    // Only the stand-in's environment makes responses, so this one is ours.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-static-cast-downcast): no RTTI across COM
    answer_ = Ref<Response>::share(static_cast<Response*>(response));
    return S_OK;
}

MessageArgs::MessageArgs(std::wstring source, std::wstring json, std::optional<std::wstring> text)
    : Object("WebMessageReceivedEventArgs"),
      source_(std::move(source)),
      json_(std::move(json)),
      text_(std::move(text)) {}

HRESULT MessageArgs::get_Source(LPWSTR* source) {
    log("get_Source");
    return give_text(source_, source);
}

HRESULT MessageArgs::get_WebMessageAsJson(LPWSTR* json) {
    log("get_WebMessageAsJson");
    return give_text(json_, json);
}

HRESULT MessageArgs::TryGetWebMessageAsString(LPWSTR* text) {
    log("TryGetWebMessageAsString");
    if (!text_) {
        if (text != nullptr) {
            *text = nullptr;
        }
        return E_INVALIDARG;
    }
    return give_text(*text_, text);
}

NavigationArgs::NavigationArgs(std::wstring uri, bool user_initiated, UINT64 id, bool redirected)
    : Object("NavigationStartingEventArgs"),
      uri_(std::move(uri)),
      user_(user_initiated),
      id_(id),
      redirected_(redirected) {}

HRESULT NavigationArgs::get_Uri(LPWSTR* uri) {
    log("get_Uri");
    return give_text(uri_, uri);
}

HRESULT NavigationArgs::get_IsUserInitiated(BOOL* user) {
    log("get_IsUserInitiated");
    if (user == nullptr) {
        return E_POINTER;
    }
    *user = user_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT NavigationArgs::get_IsRedirected(BOOL* redirected) {
    log("get_IsRedirected");
    if (redirected == nullptr) {
        return E_POINTER;
    }
    *redirected = redirected_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT NavigationArgs::get_RequestHeaders(IUnknown** headers) {
    if (headers != nullptr) {
        *headers = nullptr;
    }
    return unused("get_RequestHeaders");
}

HRESULT NavigationArgs::get_Cancel(BOOL* cancel) {
    log("get_Cancel");
    if (cancel == nullptr) {
        return E_POINTER;
    }
    *cancel = cancel_ ? TRUE : FALSE;
    return S_OK;
}

HRESULT NavigationArgs::put_Cancel(BOOL cancel) {
    log("put_Cancel", {cancel != FALSE});
    cancel_ = cancel != FALSE;
    return S_OK;
}

HRESULT NavigationArgs::get_NavigationId(UINT64* id) {
    log("get_NavigationId");
    if (id == nullptr) {
        return E_POINTER;
    }
    *id = id_;
    return S_OK;
}

HRESULT ProcessFailedArgs::get_ProcessFailedKind(int* kind) {
    log("get_ProcessFailedKind");
    if (kind == nullptr) {
        return E_POINTER;
    }
    *kind = kind_;
    return S_OK;
}

HRESULT NewWindowArgs::get_Uri(LPWSTR* uri) {
    log("get_Uri");
    return give_text(uri_, uri);
}

HRESULT NewWindowArgs::put_NewWindow(wv2::ICoreWebView2* view) {
    log("put_NewWindow", {view != nullptr});
    new_window_ =
        view != nullptr ? std::make_unique<Held<wv2::ICoreWebView2>>(view, "NewWindow") : nullptr;
    return S_OK;
}

HRESULT NewWindowArgs::get_NewWindow(wv2::ICoreWebView2** view) {
    log("get_NewWindow");
    if (view == nullptr) {
        return E_POINTER;
    }
    *view = new_window_ ? new_window_->get() : nullptr;
    if (*view != nullptr) {
        (*view)->AddRef();
    }
    return S_OK;
}

HRESULT NewWindowArgs::put_Handled(BOOL handled) {
    log("put_Handled", {handled != FALSE});
    handled_ = handled != FALSE;
    return S_OK;
}

}  // namespace qorvi::standin
