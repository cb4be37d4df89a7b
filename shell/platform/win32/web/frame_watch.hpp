#pragma once

#include <winsock2.h>
// After winsock2.h, which the network notifications' types build on.
#include <ws2ipdef.h>
// After the socket definitions: the system's network notifications.
#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <memory>
#include <string>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/web/community_frame.hpp"
#include "window/frame_navigations.hpp"

namespace qorvi::win32 {

class Win32Shell;

// Watches a view's community frame. The runtime shows its own error page in a frame whose document
// failed, but never loads it again: so the frame's own navigations are followed (as its frame
// object reports them, window::FrameNavigations says what each means), and one that failed, or
// whose answer has not begun within window::FrameRecovery::answer_limit, is reloaded as
// FrameRecovery says: after a growing wait, and at once when the system reports a change of the
// network or the machine wakes. An answer of the site, an HTTP error page too, is the site's own
// page.
class FrameWatch final : public CommunityFrameListener,
                         public std::enable_shared_from_this<FrameWatch> {
public:
    FrameWatch(Win32Shell& shell, wv2::ICoreWebView2& view, std::string frame_address);
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    FrameWatch(FrameWatch&&) = delete;
    FrameWatch& operator=(FrameWatch&&) = delete;
    ~FrameWatch() override;

    // Asks the system for word of network changes, from the loop.
    void start();
    // The frame again now, if it has failed: the machine woke, or the network changed.
    void retry();

    void navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& args) override;
    void content_loading(wv2::ICoreWebView2ContentLoadingEventArgs& args) override;
    void navigation_completed(wv2::ICoreWebView2NavigationCompletedEventArgs& args) override;
    void gone() override;

private:
    // What the system's network thread hands to the UI thread; lives as long as the watch, whose
    // end waits for a running notification.
    struct NetworkContext;

    void watch_network();
    void take(window::FrameNavigations::Step step);
    void wait_for_answer();
    static void WINAPI on_interface_change(void* context, MIB_IPINTERFACE_ROW* row,
                                           MIB_NOTIFICATION_TYPE kind);

    Win32Shell& shell_;
    ComPtr<wv2::ICoreWebView2> view_;
    std::string script_address_;
    window::FrameNavigations navigations_;
    // A wait that ends with its number changed was called off.
    unsigned answer_wait_ = 0;
    unsigned retry_wait_ = 0;
    std::unique_ptr<NetworkContext> network_context_;
    HANDLE network_ = nullptr;
};

}  // namespace qorvi::win32
