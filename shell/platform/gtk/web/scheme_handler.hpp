#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "store/icon_font.hpp"
#include "store/page_store.hpp"

namespace qorvi::gtk {

// Answers the page's scheme. The page's own host goes to the page store. The icon-font host,
// which the style sheet names scheme-relative, gets the embedded icon font at the addresses the
// sheet names, as fonts not to be sniffed, and nothing else; no request for it leaves the
// machine. Every other host is refused, so the scheme reaches nothing beyond the program.
class SchemeHandler {
public:
    SchemeHandler(store::PageStore store, std::string page_host, store::IconFontStore icon_font);

    void handle(WebKitURISchemeRequest* request);

private:
    void serve_page(WebKitURISchemeRequest* request, const char* uri) const;
    void serve_icon_font(WebKitURISchemeRequest* request, const Address& address) const;

    store::PageStore store_;
    std::string page_host_;
    store::IconFontStore icon_font_;
};

}  // namespace qorvi::gtk
