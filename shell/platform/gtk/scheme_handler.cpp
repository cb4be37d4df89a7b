#include "platform/gtk/scheme_handler.hpp"

#include <utility>

namespace qorvi::gtk {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish_with_body(WebKitURISchemeRequest* request, GBytes* body,
                      const std::string& content_type,
                      const std::vector<std::pair<std::string, std::string>>& headers) {
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(body));
    const auto response = adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
    webkit_uri_scheme_response_set_status(response.get(), 200, "OK");
    webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) {
        soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes it
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

struct FontFetch {
    ObjectPtr<WebKitURISchemeRequest> request;
    ObjectPtr<SoupMessage> message;
    std::string allow_origin;
};

void on_font_fetched(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<FontFetch> fetch(static_cast<FontFetch*>(data));
    GError* raw_error = nullptr;
    const GBytesPtr body(
        soup_session_send_and_read_finish(SOUP_SESSION(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    const guint status = soup_message_get_status(fetch->message.get());
    if (!body || status != SOUP_STATUS_OK) {
        finish_with_error(
            fetch->request.get(),
            error ? error->message : "icon font service answered " + std::to_string(status));
        return;
    }
    const char* type = soup_message_headers_get_content_type(
        soup_message_get_response_headers(fetch->message.get()), nullptr);
    const std::string content_type = type != nullptr ? type : "application/octet-stream";
    finish_with_body(
        fetch->request.get(), body.get(), content_type,
        {{"Access-Control-Allow-Origin", fetch->allow_origin}, {"Content-Type", content_type}});
}

}  // namespace

SchemeHandler::SchemeHandler(store::PageStore store, std::string page_host,
                             const std::string& iconfont_host)
    : store_(std::move(store)),
      page_host_(std::move(page_host)),
      session_(adopt(soup_session_new())) {
    // "host" or "host:port", as the page's style sheet names it.
    if (!iconfont_host.empty()) {
        iconfont_ = parse_address("https://" + iconfont_host);
    }
}

void SchemeHandler::handle(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto address = parse_address(uri != nullptr ? uri : "");
    if (address && address->host == page_host_) {
        serve_page(request, uri);
    } else if (address && iconfont_ && address->host == iconfont_->host &&
               address->port == iconfont_->port) {
        fetch_icon_font(request, *address);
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
    // The engine may read the body after this returns; the GBytes owns it until then.
    auto* body =
        new store::Bytes(std::move(response.body));  // NOLINT(cppcoreguidelines-owning-memory)
    const GBytesPtr bytes(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<store::Bytes*>(data); },
        body));
    std::vector<std::pair<std::string, std::string>> headers;
    for (const auto& [name, value] : response.headers) {
        headers.emplace_back(name, value);
    }
    finish_with_body(request, bytes.get(), std::string(response.content_type), headers);
}

void SchemeHandler::fetch_icon_font(WebKitURISchemeRequest* request, const Address& address) {
    // Only the path and query travel on; the font host is fixed by the build.
    std::string target = "https://" + address.host +
                         (address.port ? ":" + std::to_string(*address.port) : "") +
                         (address.path.empty() ? "/" : address.path);
    if (!address.query.empty()) {
        target += "?" + address.query;
    }
    auto message = adopt(soup_message_new("GET", target.c_str()));
    if (!message) {
        finish_with_error(request, "not a valid icon-font address");
        return;
    }
    auto* fetch = new FontFetch{
        ObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))),
        std::move(message), store_.origin()};
    soup_session_send_and_read_async(session_.get(), fetch->message.get(), G_PRIORITY_DEFAULT,
                                     nullptr, &on_font_fetched, fetch);
}

}  // namespace qorvi::gtk
