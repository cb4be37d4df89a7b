#pragma once

#include "app/window_settings.hpp"
#include "common/outcome.hpp"
#include "platform/win32/abi/webview2.hpp"

namespace qorvi::win32 {

// What the web view shows and allows beyond its defaults: a clear background for a transparent
// window, no drop from outside, the download list away from the page's close button, the dark
// colour scheme for a dark theme. The interfaces added after the first release may be missing from
// an old runtime; the page still works without them.
void apply_appearance(wv2::ICoreWebView2Controller& controller, wv2::ICoreWebView2& view,
                      const app::WindowSettings& settings);

// The view's settings: no status bar, the inspector off, the window's user agent where it names
// one (a failure when the view cannot take it).
Status apply_settings(wv2::ICoreWebView2& view, const app::WindowSettings& window);

}  // namespace qorvi::win32
