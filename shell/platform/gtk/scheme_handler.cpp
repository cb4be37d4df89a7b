#include "platform/gtk/scheme_handler.hpp"

#include <memory>
#include <utility>
#include <vector>

namespace qorvi::gtk {
namespace {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
    const GErrorPtr error(g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

void finish_with_body(WebKitURISchemeRequest* request, GBytes* body,
                      const std::string& content_type, const HeaderList& headers) {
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

// One font on its way from the font host to the page. Owned by the pending GIO call; whoever
// finishes the request deletes it.
struct FontFetch {
    ObjectPtr<WebKitURISchemeRequest> request;
    ObjectPtr<SoupMessage> message;
    std::string content_type;
    std::string allow_origin;
    ObjectPtr<GInputStream> body;
    std::vector<guint8> received;
};

constexpr gsize read_chunk = gsize{64} * 1024;

void fail(std::unique_ptr<FontFetch> fetch, const std::string& why) {
    finish_with_error(fetch->request.get(), "icon font: " + why);
}

void on_font_chunk(GObject* source, GAsyncResult* result, gpointer data);

void read_more(std::unique_ptr<FontFetch> fetch) {
    GInputStream* stream = fetch->body.get();
    g_input_stream_read_bytes_async(stream, read_chunk, G_PRIORITY_DEFAULT, nullptr, &on_font_chunk,
                                    fetch.release());
}

void on_font_chunk(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<FontFetch> fetch(static_cast<FontFetch*>(data));
    GError* raw_error = nullptr;
    const GBytesPtr chunk(
        g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    if (!chunk) {
        fail(std::move(fetch), error ? error->message : "the body could not be read");
        return;
    }
    gsize size = 0;
    const auto* bytes = static_cast<const guint8*>(g_bytes_get_data(chunk.get(), &size));
    if (size == 0) {
        const GBytesPtr body(g_bytes_new(fetch->received.data(), fetch->received.size()));
        finish_with_body(fetch->request.get(), body.get(), fetch->content_type,
                         {{"Access-Control-Allow-Origin", fetch->allow_origin},
                          {"Content-Type", fetch->content_type},
                          {"X-Content-Type-Options", "nosniff"}});
        return;
    }
    if (fetch->received.size() + size > store::icon_font_size_cap) {
        fail(std::move(fetch), "the file is larger than a font of ours can be");
        return;
    }
    fetch->received.insert(fetch->received.end(), bytes, bytes + size);
    read_more(std::move(fetch));
}

void on_font_answered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<FontFetch> fetch(static_cast<FontFetch*>(data));
    GError* raw_error = nullptr;
    fetch->body = adopt(soup_session_send_finish(SOUP_SESSION(source), result, &raw_error));
    const GErrorPtr error(raw_error);
    if (!fetch->body) {
        fail(std::move(fetch), error ? error->message : "no answer");
        return;
    }
    // A redirect is not followed (the message says so) and so arrives here as a failure.
    const guint status = soup_message_get_status(fetch->message.get());
    if (status != SOUP_STATUS_OK) {
        fail(std::move(fetch), "the host answered " + std::to_string(status));
        return;
    }
    const goffset announced = soup_message_headers_get_content_length(
        soup_message_get_response_headers(fetch->message.get()));
    if (announced > static_cast<goffset>(store::icon_font_size_cap)) {
        fail(std::move(fetch), "the file is larger than a font of ours can be");
        return;
    }
    read_more(std::move(fetch));
}

}  // namespace

SchemeHandler::SchemeHandler(store::PageStore store, std::string page_host,
                             std::optional<store::IconFontFiles> icon_font)
    : store_(std::move(store)),
      page_host_(std::move(page_host)),
      icon_font_(std::move(icon_font)),
      session_(adopt(soup_session_new())) {}

void SchemeHandler::handle(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const auto address = parse_address(uri != nullptr ? uri : "");
    if (address && address->host == page_host_) {
        serve_page(request, uri);
    } else if (address && icon_font_ && icon_font_->for_font_host(*address)) {
        if (const auto fetch = icon_font_->fetch_for(*address)) {
            fetch_icon_font(request, *fetch);
        } else {
            finish_with_error(request, "the page's style sheet names no such font file");
        }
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
    HeaderList headers;
    for (const auto& [name, value] : response.headers) {
        headers.emplace_back(name, value);
    }
    finish_with_body(request, bytes.get(), std::string(response.content_type), headers);
}

void SchemeHandler::fetch_icon_font(WebKitURISchemeRequest* request,
                                    const store::IconFontFetch& fetch) {
    auto message = adopt(soup_message_new("GET", fetch.upstream.c_str()));
    if (!message) {
        finish_with_error(request, "not a valid icon-font address");
        return;
    }
    soup_message_add_flags(message.get(), SOUP_MESSAGE_NO_REDIRECT);
    auto pending = std::make_unique<FontFetch>(FontFetch{
        ObjectPtr<WebKitURISchemeRequest>(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))),
        std::move(message),
        std::string(fetch.content_type),
        store_.origin(),
        nullptr,
        {}});
    SoupMessage* sent = pending->message.get();
    soup_session_send_async(session_.get(), sent, G_PRIORITY_DEFAULT, nullptr, &on_font_answered,
                            pending.release());
}

}  // namespace qorvi::gtk
