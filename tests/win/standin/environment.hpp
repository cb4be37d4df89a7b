/*
 * Plays the browser environment: it makes controllers and web resource responses for the program
 * and reports the end of the browser's processes. Creating one also creates the dispatcher window,
 * so posted tasks have somewhere to go only while an environment exists. Controller creation
 * answers S_OK at once and gives its real outcome later through the completion handler;
 * fail_controllers sets beforehand how many of the next ones fail.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "dispatcher.hpp"
#include "event_args.hpp"
#include "handlers.hpp"

namespace qorvi::standin {

// The next `count` controllers fail with `code`.
void fail_controllers(HRESULT code, int count);

// The environment, through ICoreWebView2Environment5.
class Environment final : public Object<wv2::ICoreWebView2Environment5> {
public:
    Environment();

    // Every process of the browser has ended, some time after it failed.
    void fire_browser_exited();

    // A null handler is refused with E_POINTER. The pending completion holds a reference to this
    // environment, so the dispatcher window lasts until it has run.
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent,
        wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override;
    HRESULT STDMETHODCALLTYPE
    CreateWebResourceResponse(IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
                              wv2::ICoreWebView2WebResourceResponse** response) override;
    // NOLINTBEGIN(readability-named-parameter)
    HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override;
    HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(IUnknown*,
                                                             wv2::EventRegistrationToken*) override;
    HRESULT STDMETHODCALLTYPE
        remove_NewBrowserVersionAvailable(wv2::EventRegistrationToken) override;
    HRESULT STDMETHODCALLTYPE CreateWebResourceRequest(LPCWSTR, LPCWSTR, IStream*, LPCWSTR,
                                                       IUnknown**) override;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2CompositionController(HWND, IUnknown*) override;
    HRESULT STDMETHODCALLTYPE CreateCoreWebView2PointerInfo(IUnknown**) override;
    HRESULT STDMETHODCALLTYPE GetAutomationProviderForWindow(HWND, IUnknown**) override;
    HRESULT STDMETHODCALLTYPE
    add_BrowserProcessExited(wv2::ICoreWebView2BrowserProcessExitedEventHandler* handler,
                             wv2::EventRegistrationToken* token) override;
    HRESULT STDMETHODCALLTYPE
    remove_BrowserProcessExited(wv2::EventRegistrationToken token) override;
    // NOLINTEND(readability-named-parameter)

private:
    // Says yes to ICoreWebView2Environment5 only while offered() allows that interface, so the
    // answer can differ between runs.
    [[nodiscard]] bool provides(REFIID iid) const override;
    std::unique_ptr<Dispatcher> dispatcher_;
    Handlers<wv2::ICoreWebView2BrowserProcessExitedEventHandler> browser_exited_{
        "BrowserProcessExitedHandler"};
    std::int64_t next_token_ = 0;
};

}  // namespace qorvi::standin
