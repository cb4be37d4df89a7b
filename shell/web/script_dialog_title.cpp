#include "web/script_dialog_title.hpp"

#include <optional>

namespace qorvi::web {
namespace {

std::optional<std::string> web_host(std::string_view address) {
    const auto parsed = parse_address(address);
    if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https") ||
        parsed->host.empty()) {
        return std::nullopt;
    }
    const auto port = parsed->effective_port();
    const std::uint16_t default_port = parsed->scheme == "https" ? 443 : 80;
    std::string host =
        parsed->host.find(':') != std::string::npos ? "[" + parsed->host + "]" : parsed->host;
    if (port && *port != default_port) {
        host += ":" + std::to_string(*port);
    }
    return host;
}

}  // namespace

std::string script_dialog_title(std::string_view view_address, const Address& app_origin,
                                std::string_view community_url, std::string_view product_name) {
    const auto host = web_host(on_origin(view_address, app_origin) ? community_url : view_address);
    return host ? *host : std::string(product_name);
}

}  // namespace qorvi::web
