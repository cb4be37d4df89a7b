#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "event_args.hpp"
#include "handlers.hpp"

namespace qorvi::standin {

class ContentLoadingArgs final : public Object<wv2::ICoreWebView2ContentLoadingEventArgs> {
public:
    ContentLoadingArgs(UINT64 id, bool error_page)
        : Object("ContentLoadingEventArgs"), id_(id), error_page_(error_page) {}
    HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* error_page) override {
        log("get_IsErrorPage");
        return error_page == nullptr ? E_POINTER : (*error_page = error_page_ ? TRUE : FALSE, S_OK);
    }
    HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override {
        log("get_NavigationId");
        return id == nullptr ? E_POINTER : (*id = id_, S_OK);
    }

private:
    UINT64 id_;
    bool error_page_;
};

class FrameObject;

class FrameCreatedArgs final : public Object<wv2::ICoreWebView2FrameCreatedEventArgs> {
public:
    explicit FrameCreatedArgs(FrameObject* frame);
    HRESULT STDMETHODCALLTYPE get_Frame(wv2::ICoreWebView2Frame** frame) override;

private:
    Ref<FrameObject> frame_;
};

// The frame object of one of the main document's direct child frames, as the runtime hands it
// over in FrameCreated: its own document's events, raised after the view's frame events, and its
// web messages in both directions. A nested frame has none, and its events never come here.
// Once the frame is destroyed (its element removed, or the document that held it replaced) every
// call fails, and once its view closed too.
class FrameObject final : public Object<wv2::ICoreWebView2Frame2> {
public:
    explicit FrameObject(std::string frame);

    [[nodiscard]] const std::string& frame() const { return frame_; }
    void set_document(std::wstring uri) { document_ = std::move(uri); }
    [[nodiscard]] bool gone() const { return destroyed_ || closed_; }

    std::size_t raise_starting(NavigationArgs& args);
    std::size_t raise_loading(ContentLoadingArgs& args);
    std::size_t raise_completed(NavigationCompletedArgs& args);
    std::size_t raise_message(MessageArgs& args);
    // Destroyed is raised; then the handlers are given back and every call fails.
    std::size_t destroy();
    // The view closed: no event any more, every call fails.
    void close();

    // The runtime's slots, in its order; what the stand-in never reads stays unnamed.
    // NOLINTBEGIN(readability-named-parameter)
    HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override;
    HRESULT STDMETHODCALLTYPE add_NameChanged(IUnknown*, wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_NameChanged(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE AddHostObjectToScriptWithOrigins(LPCWSTR, VARIANT*, UINT32,
                                                               LPCWSTR*) override;
    HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR) override;
    HRESULT STDMETHODCALLTYPE add_Destroyed(wv2::ICoreWebView2FrameDestroyedEventHandler* handler,
                                            wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_Destroyed(wv2::EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE IsDestroyed(BOOL* destroyed) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationStarting(wv2::ICoreWebView2FrameNavigationStartingEventHandler* handler,
                           wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_NavigationStarting(wv2::EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_ContentLoading(wv2::ICoreWebView2FrameContentLoadingEventHandler* handler,
                       wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_ContentLoading(wv2::EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE
    add_NavigationCompleted(wv2::ICoreWebView2FrameNavigationCompletedEventHandler* handler,
                            wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_NavigationCompleted(wv2::EventRegistrationToken token) override;
    HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(IUnknown*,
                                                   wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override;
    HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR text) override;
    HRESULT STDMETHODCALLTYPE
    add_WebMessageReceived(wv2::ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
                           wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(wv2::EventRegistrationToken token) override;
    // NOLINTEND(readability-named-parameter)

private:
    [[nodiscard]] bool provides(REFIID iid) const override;
    // A call on a destroyed frame, or after its view closed.
    HRESULT refused(const char* method);
    void clear();

    std::string frame_;
    std::wstring document_ = L"about:blank";
    bool destroyed_ = false;
    bool closed_ = false;
    std::int64_t next_token_ = 0;
    Handlers<wv2::ICoreWebView2FrameNavigationStartingEventHandler> starting_{
        "FrameObjectStartingHandler"};
    Handlers<wv2::ICoreWebView2FrameContentLoadingEventHandler> loading_{
        "FrameObjectLoadingHandler"};
    Handlers<wv2::ICoreWebView2FrameNavigationCompletedEventHandler> completed_{
        "FrameObjectCompletedHandler"};
    Handlers<wv2::ICoreWebView2FrameWebMessageReceivedEventHandler> messages_{
        "FrameObjectMessageHandler"};
    Handlers<wv2::ICoreWebView2FrameDestroyedEventHandler> destroyed_handlers_{
        "FrameObjectDestroyedHandler"};
    Handlers<IUnknown> unfired_{"FrameObjectOtherHandler"};
};

}  // namespace qorvi::standin
