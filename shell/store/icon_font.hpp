#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address.hpp"
#include "common/outcome.hpp"
#include "store/asset_table.hpp"

namespace qorvi::store {

// A font file larger than this is not one of ours: the fetch fails rather than buffer it.
inline constexpr std::size_t icon_font_size_cap = std::size_t{1} << 20;

// Where the icon font is fetched from. The style sheet names the host scheme-relative, so the
// page's requests arrive on the page's own scheme; the shell fetches them from here.
struct IconFontSource {
    std::string scheme;  // "https"; "http" only for a loopback host (test builds)
    std::string host;    // "host" or "host:port", exactly as the style sheet names it

    // Refuses anything but https, except http to a loopback host, so a build can never fetch
    // the font in the clear from the network.
    static Outcome<IconFontSource> parse(std::string_view scheme, std::string_view host);
};

// One request the shell may pass on to the font host.
struct IconFontFetch {
    std::string upstream;           // the address fetched
    std::string_view content_type;  // the type the answer carries, whatever the host says
};

// The icon-font path of the page's scheme: only the font files that the built style sheet's
// @font-face rules name on the font host, path and query exactly as written there. Anything else
// on that host is refused, so the path is no relay for other files of the host.
class IconFontFiles {
public:
    IconFontFiles(IconFontSource source, std::string_view style_sheet);

    // Whether a request address of the page's scheme is for the font host at all.
    [[nodiscard]] bool for_font_host(const Address& request) const;
    // What to fetch for a request address of the page's scheme, or nothing when it is refused.
    [[nodiscard]] std::optional<IconFontFetch> fetch_for(const Address& request) const;
    // "path?query" of every allowed file, in the style sheet's order.
    [[nodiscard]] const std::vector<std::string>& files() const { return files_; }

private:
    IconFontSource source_;
    Address host_;  // parsed from the source, for comparing request hosts and ports
    std::vector<std::string> files_;
};

// The content type the shell gives a font file by its ending, or nothing when it is no font.
std::optional<std::string_view> font_content_type(std::string_view path);

// The page's style sheet from the asset table: the one ".css" entry, decoded; empty when absent.
std::string page_style_sheet(const AssetTable& table);

}  // namespace qorvi::store
