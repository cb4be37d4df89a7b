#include "platform/win32/web/icon_font_requests.hpp"

#include <shlwapi.h>

#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/web/app_origin.hpp"
#include "platform/win32/web/response_headers.hpp"
#include "platform/win32/win32_shell.hpp"
#include "store/icon_font.hpp"

namespace qorvi::win32 {
namespace {

constexpr std::string_view scheme = "https://";

}  // namespace

std::wstring icon_font_filter() {
    const std::string_view host = store::icon_font_host();
    return host.empty() ? std::wstring() : to_wide(scheme) + to_wide(host) + L"/*";
}

bool answer_icon_font(std::string_view address, wv2::ICoreWebView2Environment& environment,
                      wv2::ICoreWebView2WebResourceRequestedEventArgs& args) {
    // The runtime hands over addresses in their usual spelling: host in lower case (the build
    // takes only such a host), no default port, no fragment.
    const std::string_view host = store::icon_font_host();
    if (host.empty() || !address.starts_with(scheme) ||
        !address.substr(scheme.size()).starts_with(host) ||
        !address.substr(scheme.size() + host.size()).starts_with('/')) {
        return false;
    }
    const auto* file = store::icon_font_address(store::icon_font_addresses(),
                                                address.substr(scheme.size() + host.size()));
    const store::AssetTable fonts(store::embedded_icon_font_files());
    const auto body = file != nullptr ? fonts.lookup(file->key) : std::nullopt;
    ComPtr<IStream> stream;
    ComPtr<wv2::ICoreWebView2WebResourceResponse> response;
    if (body) {
        stream = ComPtr<IStream>(SHCreateMemStream(body->data(), static_cast<UINT>(body->size())));
        // The page's headers, as the page store gives them, and no sniffing.
        store::PageResponse font;
        font.content_type = file->content_type;
        font.headers = {store::Header{"Access-Control-Allow-Origin", app_origin},
                        store::Header{"Content-Type", file->content_type}};
        const std::wstring headers = header_lines(font) + L"\r\nX-Content-Type-Options: nosniff";
        environment.CreateWebResourceResponse(stream.get(), 200, L"OK", headers.c_str(),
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
