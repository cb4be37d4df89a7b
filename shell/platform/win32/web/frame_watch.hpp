#pragma once

#include <winsock2.h>
// After winsock2.h, which the network notifications' types build on.
#include <ws2ipdef.h>
// After the socket definitions: the system's network notifications.
#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "window/frame_recovery.hpp"

namespace qorvi::win32 {

class Win32Shell;

// Watches a view's community frame. The runtime shows its own error page in a frame whose document
// failed, but never loads it again: so the frame's navigations are followed, and a failed one (or
// one with no answer within window::FrameRecovery::answer_limit) is reloaded as FrameRecovery
// says: after a growing wait, and at once when the system reports a change of the network or the
// machine wakes. An answer of the site, an HTTP error page too, is the site's own page.
class FrameWatch final : public std::enable_shared_from_this<FrameWatch> {
public:
    // Follows `view`'s navigations of the community frame; null when the runtime takes no
    // handler.
    static std::shared_ptr<FrameWatch> start(Win32Shell& shell, wv2::ICoreWebView2& view);
    FrameWatch(Win32Shell& shell, wv2::ICoreWebView2& view, const std::string& frame_address);
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    FrameWatch(FrameWatch&&) = delete;
    FrameWatch& operator=(FrameWatch&&) = delete;
    ~FrameWatch();

    // The frame again now, if it has failed: the machine woke, or the network changed.
    void retry();

private:
    // What the system's network thread hands to the UI thread; lives as long as the watch, whose
    // end waits for a running notification.
    struct NetworkContext;

    bool connect();
    void watch_network();
    void started(wv2::ICoreWebView2NavigationStartingEventArgs& args);
    void completed(wv2::ICoreWebView2NavigationCompletedEventArgs& args);
    void wait_for_answer();
    void fail();
    void answered();
    static void WINAPI on_interface_change(void* context, MIB_IPINTERFACE_ROW* row,
                                           MIB_NOTIFICATION_TYPE kind);

    Win32Shell& shell_;
    ComPtr<wv2::ICoreWebView2> view_;
    std::wstring frame_address_;
    std::string script_address_;
    window::FrameRecovery recovery_;
    std::optional<std::uint64_t> navigation_;  // the frame document's latest navigation
    bool late_ = false;                        // its answer did not begin in time
    // A wait that ends with its number changed was called off.
    unsigned answer_wait_ = 0;
    unsigned retry_wait_ = 0;
    wv2::EventRegistrationToken starting_{};
    wv2::EventRegistrationToken completed_{};
    bool connected_ = false;
    std::unique_ptr<NetworkContext> network_context_;
    HANDLE network_ = nullptr;
};

}  // namespace qorvi::win32
