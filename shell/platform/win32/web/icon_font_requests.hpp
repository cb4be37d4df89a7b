#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "platform/win32/abi/webview2.hpp"

namespace qorvi::win32 {

// The runtime's filter for every request to the icon-font host the page's style sheet names
// ("https://<host>/*"), so that none goes to the network; empty without a host.
std::wstring icon_font_filter();

// Answers a request for the icon-font host from the embedded font: the style sheet's font
// addresses (path and query exactly) with the font's type, nosniff and the page's origin allowed
// to use it, any other address there with an empty 404. False, leaving the request alone, when
// `address` is not on that host.
bool answer_icon_font(std::string_view address, wv2::ICoreWebView2Environment& environment,
                      wv2::ICoreWebView2WebResourceRequestedEventArgs& args);

}  // namespace qorvi::win32
