#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/address.hpp"
#include "store/asset_table.hpp"
#include "store/page_store.hpp"

namespace qorvi::store {

// The title bar's icon font as the build made it (tools/icon_font) and embedded it, one file per
// format: "/iconfont.woff2", "/iconfont.woff" and "/iconfont.ttf".
std::span<const EmbeddedAsset> embedded_icon_font_files();

// One answer of the icon-font host. Its texts are constants or the store's own, valid while the
// store lives.
struct IconFontResponse {
    std::string_view content_type;
    std::array<Header, 3> headers;
    Bytes body;
};

// Answers the icon-font host from the embedded font; nothing is ever fetched from anywhere. The
// style sheet names the host scheme-relative, so the page's requests for it come on the page's
// own scheme. Only the font files the built sheet's @font-face rules name on that host are
// answered, path and query exactly as written there, each with the embedded file of its format:
// typed by the shell, not to be sniffed, and allowed to the page's origin (the font is
// cross-origin to the page). Anything else on the host is refused.
class IconFontStore {
public:
    // `page_origin` is the page's "scheme://host"; `font_host` is "host" or "host:port" as the
    // sheet names it. An empty or malformed host makes a store that answers nothing.
    IconFontStore(std::string page_origin, std::string_view font_host, std::string_view style_sheet,
                  std::shared_ptr<const AssetTable> files);

    // Whether a request address is on the font host, on the page's scheme.
    [[nodiscard]] bool for_font_host(const Address& request) const;
    // The answer to a request address, or nothing when it is refused.
    [[nodiscard]] std::optional<IconFontResponse> handle(const Address& request) const;
    // "path?query" of every file answered, in the sheet's order.
    [[nodiscard]] std::vector<std::string> files() const;
    // The font host as an origin on the page's scheme ("https://host"), empty when there is none.
    [[nodiscard]] const std::string& origin() const { return origin_; }

private:
    struct File {
        std::string target;  // path?query as the sheet writes it
        std::string_view key;
        std::string_view content_type;
    };

    std::string page_origin_;
    std::optional<Address> host_;
    std::string origin_;
    std::shared_ptr<const AssetTable> table_;
    std::vector<File> files_;
};

// The page's style sheet from the asset table: the one ".css" entry, decoded; empty when absent.
std::string page_style_sheet(const AssetTable& table);

}  // namespace qorvi::store
