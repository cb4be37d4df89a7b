#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "store/page_store.hpp"

namespace qorvi::gtk {

// Answers the page's scheme. The page's own host goes to the page store; the icon-font host's
// files are fetched over https and handed back with CORS headers, because the page names them
// scheme-relative; every other host is refused, so the scheme is never an open proxy.
class SchemeHandler {
public:
    SchemeHandler(store::PageStore store, std::string page_host, const std::string& iconfont_host);

    void handle(WebKitURISchemeRequest* request);

private:
    void serve_page(WebKitURISchemeRequest* request, const char* uri) const;
    void fetch_icon_font(WebKitURISchemeRequest* request, const Address& address);

    store::PageStore store_;
    std::string page_host_;
    std::optional<Address> iconfont_;
    ObjectPtr<SoupSession> session_;
};

}  // namespace qorvi::gtk
