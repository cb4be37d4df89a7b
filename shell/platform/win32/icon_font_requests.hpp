#pragma once

#include <windows.h>

#include "platform/win32/webview2.hpp"
#include "store/icon_font.hpp"
#include "store/page_store.hpp"

namespace qorvi::win32 {

// The icon font on the page's origin: the embedded font at the addresses the page's style sheet
// names on the icon-font host (QORVI_ICONFONT_HOST).
store::IconFontStore make_icon_font_store(const store::AssetTable& page);

// Asks the runtime for every request to the icon-font host, from every source where it can be
// told so, so that none goes to the network. S_OK without a host.
HRESULT filter_icon_font_host(wv2::ICoreWebView2& view, const store::IconFontStore& font);

// Answers a request for the icon-font host: the font file with the page's origin allowed to use
// it, or an empty 404 for any other address there. False, leaving the request alone, when it is
// for another host.
bool answer_icon_font(const store::IconFontStore& font, wv2::ICoreWebView2Environment& environment,
                      wv2::ICoreWebView2WebResourceRequestedEventArgs& args);

}  // namespace qorvi::win32
