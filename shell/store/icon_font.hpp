#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/address.hpp"
#include "store/asset_table.hpp"
#include "store/page_store.hpp"

namespace qorvi::store {

// The title bar's icon font as the build made it (tools/icon_font) and embedded it, one file per
// format: "/iconfont.woff2", "/iconfont.woff" and "/iconfont.ttf".
std::span<const EmbeddedAsset> embedded_icon_font_files();

// One address of the icon font as the built style sheet names it, and what answers it.
struct IconFontAddress {
    std::string_view target;        // path and query, exactly as the sheet writes them
    std::string_view key;           // the embedded file of its format
    std::string_view content_type;  // that format's type
};

// The host the built style sheet names for the icon font ("host" or "host:port") and the font's
// addresses there, read from the sheet at build time (tools/icon_font/font_addresses.py).
std::string_view icon_font_host();
std::span<const IconFontAddress> icon_font_addresses();

// The address among `addresses` that a request's path and query name exactly, or null. Inline:
// the Windows layer needs this alone of the store.
inline const IconFontAddress* icon_font_address(std::span<const IconFontAddress> addresses,
                                                std::string_view target) {
    for (const auto& address : addresses) {
        if (address.target == target) {
            return &address;
        }
    }
    return nullptr;
}

// One answer of the icon-font host. Its texts are constants or the store's own, valid while the
// store lives.
struct IconFontResponse {
    std::string_view content_type;
    std::array<Header, 3> headers;
    Bytes body;
};

// Answers the icon-font host from the embedded font; nothing is ever fetched from anywhere. The
// style sheet names the host scheme-relative, so the page's requests for it come on the page's
// own scheme. Only the font's addresses are answered, path and query exactly, each with its
// embedded file: typed by the shell, not to be sniffed, and allowed to the page's origin (the
// font is cross-origin to the page). Anything else on the host is refused.
class IconFontStore {
public:
    // `page_origin` is the page's "scheme://host"; `font_host` is "host" or "host:port". An empty
    // or malformed host makes a store that answers nothing.
    IconFontStore(std::string page_origin, std::string_view font_host,
                  std::span<const IconFontAddress> addresses, AssetTable files);
    // The build's: its host, addresses and embedded font.
    explicit IconFontStore(std::string page_origin)
        : IconFontStore(std::move(page_origin), icon_font_host(), icon_font_addresses(),
                        AssetTable(embedded_icon_font_files())) {}

    // Whether a request address is on the font host, on the page's scheme.
    [[nodiscard]] bool for_font_host(const Address& request) const {
        return host_ && same_origin(request, *host_);
    }
    // The answer to a request address, or nothing when it is refused.
    [[nodiscard]] std::optional<IconFontResponse> handle(const Address& request) const;
    // The font host as an origin on the page's scheme ("https://host"), empty when there is none.
    [[nodiscard]] const std::string& origin() const { return origin_; }

private:
    std::string page_origin_;
    std::optional<Address> host_;
    std::string origin_;
    std::span<const IconFontAddress> addresses_;
    AssetTable table_;
};

}  // namespace qorvi::store
