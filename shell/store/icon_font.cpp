#include "store/icon_font.hpp"

#include <utility>

namespace qorvi::store {

IconFontStore::IconFontStore(std::string page_origin, std::string_view font_host,
                             std::span<const IconFontAddress> addresses, AssetTable files)
    : page_origin_(std::move(page_origin)), addresses_(addresses), table_(files) {
    const auto page = parse_address(page_origin_);
    if (!page || font_host.empty() ||
        font_host.find_first_of("@/?#\\[") != std::string_view::npos) {
        return;
    }
    host_ = parse_address(page->scheme + "://" + std::string(font_host));
    if (host_) {
        origin_ = host_->scheme + "://" + host_->host +
                  (host_->port ? ":" + std::to_string(*host_->port) : "");
    }
}

std::optional<IconFontResponse> IconFontStore::handle(const Address& request) const {
    if (!for_font_host(request) || !request.fragment.empty()) {
        return std::nullopt;
    }
    const std::string target = request.path + (request.query.empty() ? "" : "?" + request.query);
    const IconFontAddress* address = icon_font_address(addresses_, target);
    auto body = address != nullptr ? table_.lookup(address->key) : std::nullopt;
    if (!body) {
        return std::nullopt;
    }
    return IconFontResponse{address->content_type,
                            {Header{"Access-Control-Allow-Origin", page_origin_},
                             Header{"Content-Type", address->content_type},
                             Header{"X-Content-Type-Options", "nosniff"}},
                            std::move(*body)};
}

}  // namespace qorvi::store
