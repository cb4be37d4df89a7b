#include "platform/gtk/web/scheme_handler.hpp"

#include <libsoup/soup.h>

#include <span>
#include <utility>

#include "platform/gtk/glib/glib_ptr.hpp"

namespace qorvi::gtk {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// The engine may read the body after the request is finished; the GBytes owns it until then.
GBytesPtr adopt_body(store::Bytes body) {
    auto* owned = new store::Bytes(std::move(body));  // NOLINT(cppcoreguidelines-owning-memory)
    return GBytesPtr(g_bytes_new_with_free_func(
        owned->data(), owned->size(),
        [](gpointer data) { delete static_cast<store::Bytes*>(data); }, owned));
}

void finish_with_body(WebKitURISchemeRequest* request, store::Bytes body,
                      std::string_view content_type, std::span<const store::Header> headers) {
    const GBytesPtr bytes = adopt_body(std::move(body));
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto response = adopt(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(soup_headers, std::string(name).c_str(),
                                    std::string(value).c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes it
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

SchemeHandler::SchemeHandler(store::PageStore store, std::string page_host,
                             store::IconFontStore icon_font)
    : store_(std::move(store)),
      page_host_(std::move(page_host)),
      icon_font_(std::move(icon_font)) {}

void SchemeHandler::handle(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto address = parse_address(uri != nullptr ? uri : "");
    if (address && address->host == page_host_) {
        serve_page(request, uri);
    } else if (address && icon_font_.for_font_host(*address)) {
        serve_icon_font(request, *address);
    } else {
        finish_with_error(request, "this address is not served");
    }
}

void SchemeHandler::serve_page(WebKitURISchemeRequest* request, const char* uri) const {
    auto answer = store_.handle(uri);
    if (!answer) {
        finish_with_error(request, answer.failure().description);
        return;
    }
    auto& response = answer.value();
    finish_with_body(request, std::move(response.body), response.content_type, response.headers);
}

void SchemeHandler::serve_icon_font(WebKitURISchemeRequest* request, const Address& address) const {
    auto answer = icon_font_.handle(address);
    if (!answer) {
        finish_with_error(request, "the page's style sheet names no such font file");
        return;
    }
    finish_with_body(request, std::move(answer->body), answer->content_type, answer->headers);
}

}  // namespace qorvi::gtk
