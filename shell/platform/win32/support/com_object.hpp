#pragma once

#include <objbase.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"

namespace qorvi::win32 {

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

// An event handler that hands the event's sender and arguments to a function, for as long as the
// web view (or the frame, for a frame's events) keeps it.
template <class Interface, class Args, const IID& Iid, class Sender = wv2::ICoreWebView2>
class EventHandler final : public ComObject<Interface> {
public:
    using Handle = std::function<void(Sender&, Args&)>;
    explicit EventHandler(Handle handle) : handle_(std::move(handle)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, Args* args) override {
        if (sender != nullptr && args != nullptr) {
            handle_(*sender, *args);
        }
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override { return Iid; }
    Handle handle_;
};

// A handler of an event without arguments: it hands on the sender only.
template <class Interface, const IID& Iid, class Sender = wv2::ICoreWebView2>
class SenderHandler final : public ComObject<Interface> {
public:
    using Handle = std::function<void(Sender&)>;
    explicit SenderHandler(Handle handle) : handle_(std::move(handle)) {}
    HRESULT STDMETHODCALLTYPE Invoke(Sender* sender, IUnknown* /*args*/) override {
        if (sender != nullptr) {
            handle_(*sender);
        }
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override { return Iid; }
    Handle handle_;
};

// The controller's key handler: its sender is the controller, not the web view.
class AcceleratorKeyHandler final
    : public ComObject<wv2::ICoreWebView2AcceleratorKeyPressedEventHandler> {
public:
    using Handle = std::function<void(wv2::ICoreWebView2AcceleratorKeyPressedEventArgs&)>;
    explicit AcceleratorKeyHandler(Handle handle) : handle_(std::move(handle)) {}
    HRESULT STDMETHODCALLTYPE
    Invoke(wv2::ICoreWebView2Controller* /*sender*/,
           wv2::ICoreWebView2AcceleratorKeyPressedEventArgs* args) override {
        if (args != nullptr) {
            handle_(*args);
        }
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override {
        return wv2::iid_accelerator_key_handler;
    }
    Handle handle_;
};

// The environment's browser-exit handler: the event's arguments are not read.
class BrowserExitedHandler final
    : public ComObject<wv2::ICoreWebView2BrowserProcessExitedEventHandler> {
public:
    explicit BrowserExitedHandler(std::function<void()> handle) : handle_(std::move(handle)) {}
    HRESULT STDMETHODCALLTYPE
    Invoke(wv2::ICoreWebView2Environment* /*sender*/,
           wv2::ICoreWebView2BrowserProcessExitedEventArgs* /*args*/) override {
        handle_();
        return S_OK;
    }

private:
    [[nodiscard]] const IID& interface_id() const override {
        return wv2::iid_browser_exited_handler;
    }
    std::function<void()> handle_;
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

using ResourceRequested = EventHandler<wv2::ICoreWebView2WebResourceRequestedEventHandler,
                                       wv2::ICoreWebView2WebResourceRequestedEventArgs,
                                       wv2::iid_web_resource_requested_handler>;
using MessageReceived = EventHandler<wv2::ICoreWebView2WebMessageReceivedEventHandler,
                                     wv2::ICoreWebView2WebMessageReceivedEventArgs,
                                     wv2::iid_web_message_received_handler>;
using NavigationStarting = EventHandler<wv2::ICoreWebView2NavigationStartingEventHandler,
                                        wv2::ICoreWebView2NavigationStartingEventArgs,
                                        wv2::iid_navigation_starting_handler>;
using NavigationCompleted = EventHandler<wv2::ICoreWebView2NavigationCompletedEventHandler,
                                         wv2::ICoreWebView2NavigationCompletedEventArgs,
                                         wv2::iid_navigation_completed_handler>;
using FullScreenChanged =
    SenderHandler<wv2::ICoreWebView2ContainsFullScreenElementChangedEventHandler,
                  wv2::iid_full_screen_changed_handler>;
using ProcessFailed =
    EventHandler<wv2::ICoreWebView2ProcessFailedEventHandler,
                 wv2::ICoreWebView2ProcessFailedEventArgs, wv2::iid_process_failed_handler>;
using NewWindowRequested = EventHandler<wv2::ICoreWebView2NewWindowRequestedEventHandler,
                                        wv2::ICoreWebView2NewWindowRequestedEventArgs,
                                        wv2::iid_new_window_requested_handler>;

using FrameCreated =
    EventHandler<wv2::ICoreWebView2FrameCreatedEventHandler,
                 wv2::ICoreWebView2FrameCreatedEventArgs, wv2::iid_frame_created_handler>;
using FrameNavigationStarting =
    EventHandler<wv2::ICoreWebView2FrameNavigationStartingEventHandler,
                 wv2::ICoreWebView2NavigationStartingEventArgs,
                 wv2::iid_frame_navigation_starting_handler, wv2::ICoreWebView2Frame>;
using FrameContentLoading =
    EventHandler<wv2::ICoreWebView2FrameContentLoadingEventHandler,
                 wv2::ICoreWebView2ContentLoadingEventArgs, wv2::iid_frame_content_loading_handler,
                 wv2::ICoreWebView2Frame>;
using FrameNavigationCompleted =
    EventHandler<wv2::ICoreWebView2FrameNavigationCompletedEventHandler,
                 wv2::ICoreWebView2NavigationCompletedEventArgs,
                 wv2::iid_frame_navigation_completed_handler, wv2::ICoreWebView2Frame>;
using FrameMessageReceived =
    EventHandler<wv2::ICoreWebView2FrameWebMessageReceivedEventHandler,
                 wv2::ICoreWebView2WebMessageReceivedEventArgs,
                 wv2::iid_frame_web_message_received_handler, wv2::ICoreWebView2Frame>;
using FrameDestroyed = SenderHandler<wv2::ICoreWebView2FrameDestroyedEventHandler,
                                     wv2::iid_frame_destroyed_handler, wv2::ICoreWebView2Frame>;

}  // namespace qorvi::win32
