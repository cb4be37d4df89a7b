#pragma once

#include <memory>
#include <string>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/web/community_frame.hpp"
#include "platform/win32/web/frame_watch.hpp"
#include "platform/win32/web/page_state.hpp"
#include "platform/win32/window/win32_window.hpp"

namespace qorvi::win32 {

// The registrations a view makes on its web view, taken back when the view goes.
struct Registrations {
    wv2::EventRegistrationToken resource{};
    wv2::EventRegistrationToken message{};
    wv2::EventRegistrationToken navigation{};
    wv2::EventRegistrationToken failure{};
    wv2::EventRegistrationToken new_window{};
    wv2::EventRegistrationToken frame_navigation{};
    wv2::EventRegistrationToken completed{};
    wv2::EventRegistrationToken full_screen{};
    wv2::EventRegistrationToken keys{};
};

// What follows the page's community frame: its frame object's events and the recovery they drive.
struct CommunityFrameParts {
    std::shared_ptr<CommunityFrame> frame;
    std::shared_ptr<FrameWatch> watch;
};

// The web view that fills one window. Gone, it takes its registrations back and closes its
// controller.
class WebView2View final : public EmbeddedView {
public:
    WebView2View(ComPtr<wv2::ICoreWebView2Controller> controller, ComPtr<wv2::ICoreWebView2> view,
                 Registrations registrations, std::shared_ptr<PageState> state,
                 CommunityFrameParts community);
    WebView2View(const WebView2View&) = delete;
    WebView2View& operator=(const WebView2View&) = delete;
    WebView2View(WebView2View&&) = delete;
    WebView2View& operator=(WebView2View&&) = delete;
    ~WebView2View() override;

    void fit(const RECT& client) override;
    void focus() override;
    void moved() override;
    void set_visible(bool visible) override;
    void resumed() override;
    Outcome<std::string> address() override;
    Status evaluate(const std::string& script) override;

private:
    ComPtr<wv2::ICoreWebView2Controller> controller_;
    ComPtr<wv2::ICoreWebView2> view_;
    Registrations registrations_;
    std::shared_ptr<PageState> state_;
    CommunityFrameParts community_;
};

}  // namespace qorvi::win32
