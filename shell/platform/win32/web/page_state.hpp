#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/window_settings.hpp"
#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/web/app_origin.hpp"
#include "platform/win32/web/page_requests.hpp"
#include "store/page_store.hpp"
#include "web/reload_backoff.hpp"

namespace qorvi::win32 {

class ViewMaker;
class Win32Shell;
class Win32Window;

// A document request answered later, with what it needs to be answered.
struct HeldRequest {
    PageRequests::Ticket ticket = 0;
    ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<wv2::ICoreWebView2Deferral> deferral;
    std::string address;
};

// What a window's handlers share: the page they bring back, the navigation the program started
// itself (which no rule stops), the requests of the page's documents and the reloads after a
// process failure.
struct PageState {
    Win32Shell* shell = nullptr;
    std::weak_ptr<Win32Window> window;
    std::weak_ptr<ViewMaker> maker;
    app::WindowSettings settings;
    std::wstring start;
    std::wstring own_load;
    PageRequests requests{app_origin_address()};
    ComPtr<wv2::ICoreWebView2Environment> environment;
    std::vector<HeldRequest> held;
    web::ReloadBackoff reloads;
    // A reload is waiting for its back-off: further failures meanwhile ask for no other.
    bool reload_waiting = false;
    // The view's controller, once the view is in place.
    ComPtr<wv2::ICoreWebView2Controller> controller;
    // Whether the window would have its view shown; a hidden view is reported to raise no
    // resource events, so it stays shown until the view's first navigation has ended.
    bool wants_visible = true;
    bool painted = false;

    // The page's own address, announced as the main frame's next document before it is asked for.
    void load_start(wv2::ICoreWebView2& view);
};

// The window shows or hides its view; a view not yet painted stays shown until it has.
void set_view_visible(PageState& state, bool visible);

}  // namespace qorvi::win32
