#include "platform/win32/icon_font_requests.hpp"

#include <shlwapi.h>

#include <memory>
#include <string>

#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_handles.hpp"
#include "platform/win32/win32_shell.hpp"

#ifndef QORVI_ICONFONT_HOST
#define QORVI_ICONFONT_HOST ""
#endif

namespace qorvi::win32 {

store::IconFontStore make_icon_font_store(const store::AssetTable& page) {
    // The addresses are read from the built style sheet, so they cannot drift from it.
    return {app_origin, QORVI_ICONFONT_HOST, store::page_style_sheet(page),
            std::make_shared<const store::AssetTable>(store::embedded_icon_font_files())};
}

HRESULT filter_icon_font_host(wv2::ICoreWebView2& view, const store::IconFontStore& font) {
    if (font.origin().empty()) {
        return S_OK;
    }
    const std::wstring filter = to_wide(font.origin() + "/*");
    const auto shared_view = ComPtr<wv2::ICoreWebView2>::share(&view);
    if (const auto latest = shared_view.query<wv2::ICoreWebView2_22>(wv2::iid_webview22)) {
        return latest->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), wv2::web_resource_context_all, wv2::web_resource_request_source_all);
    }
    return view.AddWebResourceRequestedFilter(filter.c_str(), wv2::web_resource_context_all);
}

bool answer_icon_font(const store::IconFontStore& font, wv2::ICoreWebView2Environment& environment,
                      wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    ComPtr<wv2::ICoreWebView2WebResourceRequest> request;
    LPWSTR raw_uri = nullptr;
    if (FAILED(args.get_Request(request.put())) || !request || FAILED(request->get_Uri(&raw_uri))) {
        return false;
    }
    const TaskText uri(raw_uri);
    const auto address = uri ? parse_address(to_utf8(uri.get())) : std::nullopt;
    if (!address || !font.for_font_host(*address)) {
        return false;
    }
    ComPtr<IStream> body;
    ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
    if (const auto answer = font.handle(*address)) {
        body = ComPtr<IStream>(
            SHCreateMemStream(answer->body.data(), static_cast<UINT>(answer->body.size())));
        std::string lines;
        for (const auto& [name, value] : answer->headers) {
            lines.append(lines.empty() ? "" : "\r\n").append(name).append(": ").append(value);
        }
        environment.CreateWebResourceResponse(body.get(), 200, L"OK", to_wide(lines).c_str(),
                                              response.put());
    } else {
        environment.CreateWebResourceResponse(nullptr, 404, L"Not Found", L"", response.put());
    }
    if (response) {
        args.put_Response(response.get());
    }
    return true;
}

}  // namespace qorvi::win32
