#include "platform/win32/web/web_view_requests.hpp"

#include <shlwapi.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/win32/support/task_text.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/web/icon_font_requests.hpp"
#include "platform/win32/web/response_headers.hpp"
#include "platform/win32/win32_shell.hpp"

namespace qorvi::win32 {
namespace {

// How long a document request waits for the main frame's navigation to claim it. The runtime
// raises that event at about the same time as the request; a request nobody claims is a frame's
// or a forged one, and is refused.
constexpr std::chrono::milliseconds held_document_wait{3000};

bool is_document(wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    int context = 0;
    return SUCCEEDED(args.get_ResourceContext(&context)) &&
           context == wv2::resource_context_document;
}

std::optional<std::string> address_of(wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
    LPWSTR raw = nullptr;
    if (FAILED(args.get_Request(request.put())) || !request) {
        return std::nullopt;
    }
    const HRESULT got = request->get_Uri(&raw);
    return text_of(got, raw);
}

// The store's answer (or an empty 403 for a request that is not the page's, an empty 500 for one
// the store cannot answer), so that nothing under the origin is ever fetched from elsewhere.
void respond(const store::PageStore& store, wv2::ICoreWebView2Environment& environment,
             wv2::ICoreWebView2WebResourceRequestedEventArgs& args, const std::string& address,
             PageAnswer answer) {
    ComPtr<IStream> body;
    ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
    if (answer != PageAnswer::Page) {
        environment.CreateWebResourceResponse(nullptr, 403, L"Forbidden", L"", response.put());
    } else if (const auto found = store.handle(address)) {
        const auto& page = found.value();
        body = ComPtr<IStream>(
            SHCreateMemStream(page.body.data(), static_cast<UINT>(page.body.size())));
        const std::wstring reason = to_wide(page.reason);
        environment.CreateWebResourceResponse(body.get(), page.status, reason.c_str(),
                                              header_lines(page).c_str(), response.put());
    } else {
        environment.CreateWebResourceResponse(nullptr, 500, L"Internal Server Error", L"",
                                              response.put());
    }
    if (response) {
        args.put_Response(response.get());
    }
}

}  // namespace

HRESULT filter_requests(wv2::ICoreWebView2& view, const std::wstring& filter) {
    if (filter.empty()) {
        return S_OK;
    }
    const auto shared_view = ComPtr<wv2::ICoreWebView2>::share(&view);
    if (const auto latest = shared_view.query<wv2::ICoreWebView2_22>(wv2::iid_webview22)) {
        return latest->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), wv2::web_resource_context_all, wv2::web_resource_request_source_all);
    }
    return view.AddWebResourceRequestedFilter(filter.c_str(), wv2::web_resource_context_all);
}

void on_resource_requested(const std::shared_ptr<PageState>& state,
                           wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    const auto address = address_of(args);
    if (!address || !state->environment) {
        return;
    }
    if (answer_icon_font(*address, *state->environment.get(), args)) {
        return;
    }
    const auto verdict = state->requests.on_request(*address, is_document(args));
    if (verdict.answer != PageAnswer::Hold) {
        respond(state->shell->page_store(), *state->environment.get(), args, *address,
                verdict.answer);
        return;
    }
    ComPtr<wv2::ICoreWebView2Deferral> deferral;
    if (FAILED(args.GetDeferral(deferral.put())) || !deferral) {
        // It cannot wait: refused now, as a document nobody announced.
        state->requests.give_up(verdict.ticket);
        respond(state->shell->page_store(), *state->environment.get(), args, *address,
                PageAnswer::Refuse);
        return;
    }
    state->held.push_back({verdict.ticket,
                           ComPtr<wv2::ICoreWebView2WebResourceRequestedEventArgs>::share(&args),
                           deferral, *address});
    const std::weak_ptr<PageState> weak = state;
    state->shell->post_after(held_document_wait, [weak, ticket = verdict.ticket] {
        if (const auto still = weak.lock(); still && still->requests.give_up(ticket)) {
            answer_held(*still, ticket, PageAnswer::Refuse);
        }
    });
}

void answer_held(PageState& state, PageRequests::Ticket ticket, PageAnswer answer) {
    const auto found = std::find_if(state.held.begin(), state.held.end(),
                                    [ticket](const auto& each) { return each.ticket == ticket; });
    if (found == state.held.end()) {
        return;
    }
    const HeldRequest request = std::move(*found);
    state.held.erase(found);
    if (state.environment) {
        respond(state.shell->page_store(), *state.environment.get(), *request.args.get(),
                request.address, answer);
    }
    request.deferral->Complete();
}

void refuse_all_held(PageState& state) {
    while (!state.held.empty()) {
        const auto ticket = state.held.front().ticket;
        state.requests.give_up(ticket);
        answer_held(state, ticket, PageAnswer::Refuse);
    }
}

}  // namespace qorvi::win32
