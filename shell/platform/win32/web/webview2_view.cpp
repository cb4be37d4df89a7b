#include "platform/win32/web/webview2_view.hpp"

#include "platform/win32/support/wide_text.hpp"

namespace qorvi::win32 {

WebView2View::WebView2View(ComPtr<wv2::ICoreWebView2Controller> controller,
                           ComPtr<wv2::ICoreWebView2> view, Registrations registrations,
                           std::shared_ptr<PageState> state, CommunityFrameParts community)
    : controller_(std::move(controller)),
      view_(std::move(view)),
      registrations_(registrations),
      state_(std::move(state)),
      community_(std::move(community)) {}

WebView2View::~WebView2View() {
    // Its frame's handlers first, while the view they came from is still open.
    community_.frame.reset();
    community_.watch.reset();
    view_->remove_WebResourceRequested(registrations_.resource);
    view_->remove_WebMessageReceived(registrations_.message);
    view_->remove_NavigationStarting(registrations_.navigation);
    view_->remove_ProcessFailed(registrations_.failure);
    view_->remove_NewWindowRequested(registrations_.new_window);
    view_->remove_FrameNavigationStarting(registrations_.frame_navigation);
    view_->remove_NavigationCompleted(registrations_.completed);
    view_->remove_ContainsFullScreenElementChanged(registrations_.full_screen);
    controller_->remove_AcceleratorKeyPressed(registrations_.keys);
    controller_->Close();
    if (state_->controller.get() == controller_.get()) {
        state_->controller.reset();
    }
}

void WebView2View::fit(const RECT& client) {
    controller_->put_Bounds(client);
}

void WebView2View::focus() {
    controller_->MoveFocus(wv2::move_focus_programmatic);
}

void WebView2View::moved() {
    controller_->NotifyParentWindowPositionChanged();
}

void WebView2View::set_visible(bool visible) {
    set_view_visible(*state_, visible);
}

void WebView2View::resumed() {
    if (community_.watch) {
        community_.watch->retry();
    }
}

Outcome<std::string> WebView2View::address() {
    LPWSTR uri = nullptr;
    const HRESULT got = view_->get_Source(&uri);
    const TaskText owned(uri);
    if (FAILED(got) || !owned) {
        return Failure{"the web view cannot tell its address"};
    }
    return to_utf8(owned.get());
}

Status WebView2View::evaluate(const std::string& script) {
    if (FAILED(view_->ExecuteScript(to_wide(script).c_str(), nullptr))) {
        return Failure{"the web view cannot run the script"};
    }
    return Done{};
}

}  // namespace qorvi::win32
