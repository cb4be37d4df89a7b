#pragma once

#include <memory>
#include <string>

#include "platform/win32/abi/webview2.hpp"
#include "platform/win32/web/page_state.hpp"

namespace qorvi::win32 {

// Requests matching the filter from every source, workers included, where the runtime can be
// told so; an older runtime only knows the documents' own. An empty filter asks for nothing.
HRESULT filter_requests(wv2::ICoreWebView2& view, const std::wstring& filter);

// Answers one request to the page's origin from the store, now or, for a document not yet
// announced, once its navigation is known; one to the icon-font host from the embedded font.
void on_resource_requested(const std::shared_ptr<PageState>& state,
                           wv2::ICoreWebView2WebResourceRequestedEventArgs& args);

// Answers a held document request with the page (or an empty 403) and lets the runtime go on.
void answer_held(PageState& state, PageRequests::Ticket ticket, PageAnswer answer);
// Every request still held, refused: its web view is going.
void refuse_all_held(PageState& state);

}  // namespace qorvi::win32
