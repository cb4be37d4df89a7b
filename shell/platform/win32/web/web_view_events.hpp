#pragma once

#include <memory>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/web/page_state.hpp"

namespace qorvi::win32 {

// The main frame's navigations: the program's own, the page's within its origin, and addresses
// handed to the desktop or dropped by the navigation rule.
void on_navigation_starting(const std::shared_ptr<PageState>& state, wv2::ICoreWebView2& view,
                            wv2::ICoreWebView2NavigationStartingEventArgs& args);

// A frame never holds a document of the page's origin: it would share the origin, and with it
// the bridge, with whatever framed it.
void on_frame_navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs& args);

// Windows the page's content opens are the runtime's own, sharing the session, so sign-in flows
// work; none of them may show the page's origin.
void on_new_window(wv2::ICoreWebView2NewWindowRequestedEventArgs& args);

// The view's navigation ended: the page (or an error page) has painted, and the window held
// back until then shows.
void on_navigation_completed(PageState& state);

// What each kind of process failure leads to.
void on_process_failed(const std::shared_ptr<PageState>& state, wv2::ICoreWebView2& view,
                       wv2::ICoreWebView2ProcessFailedEventArgs& args);

}  // namespace qorvi::win32
