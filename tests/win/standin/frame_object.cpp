#include "frame_object.hpp"

#include "offered.hpp"

namespace qorvi::standin {
namespace {

// {F1131A5E-9BA9-11EB-A8B3-0242AC130003}: the frame object's first interface, which the program
// never asks for by name.
constexpr IID iid_frame = {
    0xf1131a5e, 0x9ba9, 0x11eb, {0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};

}  // namespace

FrameCreatedArgs::FrameCreatedArgs(FrameObject* frame)
    : Object("FrameCreatedEventArgs"), frame_(Ref<FrameObject>::share(frame)) {}

HRESULT FrameCreatedArgs::get_Frame(wv2::ICoreWebView2Frame** frame) {
    log("get_Frame");
    if (frame == nullptr) {
        return E_POINTER;
    }
    *frame = frame_.get();
    frame_->AddRef();
    return S_OK;
}

FrameObject::FrameObject(std::string frame)
    : Object("CoreWebView2Frame"), frame_(std::move(frame)) {}

bool FrameObject::provides(REFIID iid) const {
    return IsEqualIID(iid, iid_frame) ||
           (IsEqualIID(iid, wv2::iid_frame2) && offered("ICoreWebView2Frame2"));
}

HRESULT FrameObject::refused(const char* method) {
    if (closed_) {
        return after_close(method);
    }
    // Nothing published says how; the view's own calls after Close fail so.
    log(method, {"after destroyed"});
    CallLog::instance().event("call_after_destroyed", {{"object", name()}, {"method", method}});
    return static_cast<HRESULT>(0x8007139FU);
}

std::size_t FrameObject::raise_starting(NavigationArgs& args) {
    starting_.each([&](auto& handler) { handler.Invoke(this, &args); });
    return starting_.size();
}

std::size_t FrameObject::raise_loading(ContentLoadingArgs& args) {
    loading_.each([&](auto& handler) { handler.Invoke(this, &args); });
    return loading_.size();
}

std::size_t FrameObject::raise_completed(NavigationCompletedArgs& args) {
    completed_.each([&](auto& handler) { handler.Invoke(this, &args); });
    return completed_.size();
}

std::size_t FrameObject::raise_message(MessageArgs& args) {
    messages_.each([&](auto& handler) { handler.Invoke(this, &args); });
    return messages_.size();
}

std::size_t FrameObject::destroy() {
    if (gone()) {
        return 0;
    }
    destroyed_handlers_.each([&](auto& handler) { handler.Invoke(this, nullptr); });
    const std::size_t told = destroyed_handlers_.size();
    destroyed_ = true;
    clear();
    return told;
}

void FrameObject::close() {
    closed_ = true;
    clear();
}

void FrameObject::clear() {
    starting_.clear();
    loading_.clear();
    completed_.clear();
    messages_.clear();
    destroyed_handlers_.clear();
    unfired_.clear();
}

HRESULT FrameObject::get_Name(LPWSTR* name) {
    if (gone()) {
        return refused("get_Name");
    }
    log("get_Name");
    return give_text(L"", name);  // the page's frame carries no name
}
HRESULT FrameObject::add_NameChanged(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_NameChanged");
    }
    log("add_NameChanged", {handler != nullptr});
    return unfired_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_NameChanged(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_NameChanged");
    }
    log("remove_NameChanged", {token.value});
    return unfired_.remove(token);
}
HRESULT FrameObject::AddHostObjectToScriptWithOrigins(LPCWSTR /*name*/, VARIANT* /*object*/,
                                                      UINT32 /*count*/, LPCWSTR* /*origins*/) {
    return gone() ? refused("AddHostObjectToScriptWithOrigins")
                  : unused("AddHostObjectToScriptWithOrigins");
}
HRESULT FrameObject::RemoveHostObjectFromScript(LPCWSTR /*name*/) {
    return gone() ? refused("RemoveHostObjectFromScript") : unused("RemoveHostObjectFromScript");
}
HRESULT FrameObject::add_Destroyed(wv2::ICoreWebView2FrameDestroyedEventHandler* handler,
                                   wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_Destroyed");
    }
    log("add_Destroyed", {handler != nullptr});
    return destroyed_handlers_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_Destroyed(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_Destroyed");
    }
    log("remove_Destroyed", {token.value});
    return destroyed_handlers_.remove(token);
}
HRESULT FrameObject::IsDestroyed(BOOL* destroyed) {
    // Answered also once destroyed: that is what it asks.
    log("IsDestroyed");
    return destroyed == nullptr ? E_POINTER : (*destroyed = gone() ? TRUE : FALSE, S_OK);
}
HRESULT FrameObject::add_NavigationStarting(
    wv2::ICoreWebView2FrameNavigationStartingEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_NavigationStarting");
    }
    log("add_NavigationStarting", {handler != nullptr});
    return starting_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_NavigationStarting(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_NavigationStarting");
    }
    log("remove_NavigationStarting", {token.value});
    return starting_.remove(token);
}
HRESULT FrameObject::add_ContentLoading(wv2::ICoreWebView2FrameContentLoadingEventHandler* handler,
                                        wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_ContentLoading");
    }
    log("add_ContentLoading", {handler != nullptr});
    return loading_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_ContentLoading(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_ContentLoading");
    }
    log("remove_ContentLoading", {token.value});
    return loading_.remove(token);
}
HRESULT FrameObject::add_NavigationCompleted(
    wv2::ICoreWebView2FrameNavigationCompletedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_NavigationCompleted");
    }
    log("add_NavigationCompleted", {handler != nullptr});
    return completed_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_NavigationCompleted(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_NavigationCompleted");
    }
    log("remove_NavigationCompleted", {token.value});
    return completed_.remove(token);
}
HRESULT FrameObject::add_DOMContentLoaded(IUnknown* handler, wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_DOMContentLoaded");
    }
    log("add_DOMContentLoaded", {handler != nullptr});
    return unfired_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_DOMContentLoaded(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_DOMContentLoaded");
    }
    log("remove_DOMContentLoaded", {token.value});
    return unfired_.remove(token);
}
HRESULT FrameObject::ExecuteScript(LPCWSTR /*script*/, IUnknown* /*handler*/) {
    return gone() ? refused("ExecuteScript") : unused("ExecuteScript");
}
HRESULT FrameObject::PostWebMessageAsJson(LPCWSTR json) {
    if (gone()) {
        return refused("PostWebMessageAsJson");
    }
    // With the document it reaches: one that came after the call would not get it.
    log("PostWebMessageAsJson", {utf8(json), utf8(document_.c_str())});
    return json == nullptr ? E_INVALIDARG : S_OK;
}
HRESULT FrameObject::PostWebMessageAsString(LPCWSTR text) {
    if (gone()) {
        return refused("PostWebMessageAsString");
    }
    log("PostWebMessageAsString", {utf8(text), utf8(document_.c_str())});
    return text == nullptr ? E_INVALIDARG : S_OK;
}
HRESULT FrameObject::add_WebMessageReceived(
    wv2::ICoreWebView2FrameWebMessageReceivedEventHandler* handler,
    wv2::EventRegistrationToken* token) {
    if (gone()) {
        return refused("add_WebMessageReceived");
    }
    log("add_WebMessageReceived", {handler != nullptr});
    return messages_.add(handler, token, next_token_);
}
HRESULT FrameObject::remove_WebMessageReceived(wv2::EventRegistrationToken token) {
    if (gone()) {
        return refused("remove_WebMessageReceived");
    }
    log("remove_WebMessageReceived", {token.value});
    return messages_.remove(token);
}

}  // namespace qorvi::standin
