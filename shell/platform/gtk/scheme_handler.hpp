#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/gtk/glib_ptr.hpp"
#include "store/icon_font.hpp"
#include "store/page_store.hpp"

namespace qorvi::gtk {

// Answers the page's scheme. The page's own host goes to the page store. On the icon-font host,
// only the font files the page's style sheet names are fetched (no redirect followed, at most
// store::icon_font_size_cap bytes) and handed back as fonts, with a type of the shell's own and
// no sniffing, so nothing from there can become a document. Every other host is refused, so the
// scheme is never an open proxy.
class SchemeHandler {
public:
    SchemeHandler(store::PageStore store, std::string page_host,
                  std::optional<store::IconFontFiles> icon_font);

    void handle(WebKitURISchemeRequest* request);

private:
    void serve_page(WebKitURISchemeRequest* request, const char* uri) const;
    void fetch_icon_font(WebKitURISchemeRequest* request, const store::IconFontFetch& fetch);

    store::PageStore store_;
    std::string page_host_;
    std::optional<store::IconFontFiles> icon_font_;
    ObjectPtr<SoupSession> session_;
};

}  // namespace qorvi::gtk
