#include "store/icon_font.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace qorvi::store {
namespace {

bool is_loopback(std::string_view host) {
    const bool ipv4_literal = std::all_of(
        host.begin(), host.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
    return host == "localhost" || host == "::1" || (ipv4_literal && host.starts_with("127."));
}

std::string_view trim_quotes(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '"' || text.front() == '\'')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '"' || text.back() == '\'')) {
        text.remove_suffix(1);
    }
    return text;
}

// Every url(...) inside the sheet's @font-face rules.
std::vector<std::string_view> font_face_urls(std::string_view sheet) {
    std::vector<std::string_view> out;
    constexpr std::string_view rule = "@font-face";
    for (auto at = sheet.find(rule); at != std::string_view::npos; at = sheet.find(rule, at)) {
        const auto open = sheet.find('{', at);
        const auto close = sheet.find('}', open);
        if (open == std::string_view::npos || close == std::string_view::npos) {
            break;
        }
        const auto body = sheet.substr(open + 1, close - open - 1);
        constexpr std::string_view url = "url(";
        for (auto u = body.find(url); u != std::string_view::npos; u = body.find(url, u)) {
            const auto end = body.find(')', u);
            if (end == std::string_view::npos) {
                break;
            }
            out.push_back(trim_quotes(body.substr(u + url.size(), end - u - url.size())));
            u = end;
        }
        at = close;
    }
    return out;
}

std::string path_and_query(const Address& address) {
    return address.path + (address.query.empty() ? "" : "?" + address.query);
}

}  // namespace

Outcome<IconFontSource> IconFontSource::parse(std::string_view scheme, std::string_view host) {
    const auto address = parse_address(std::string(scheme) + "://" + std::string(host));
    if (!address || address->host.empty() || !address->path.empty() || !address->query.empty() ||
        !address->fragment.empty() || host.find('@') != std::string_view::npos) {
        return Failure{"the icon-font host \"" + std::string(host) +
                       "\" is not a host name with an optional port"};
    }
    if (scheme != "https" && !(scheme == "http" && is_loopback(address->host))) {
        return Failure{
            "the icon font is fetched over https; plain http only from a loopback host, "
            "not \"" +
            std::string(scheme) + "://" + std::string(host) + "\""};
    }
    return IconFontSource{std::string(scheme), std::string(host)};
}

std::optional<std::string_view> font_content_type(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> types{{
        {".woff2", "font/woff2"},
        {".woff", "font/woff"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
    }};
    for (const auto& [ending, type] : types) {
        if (path.ends_with(ending)) {
            return type;
        }
    }
    return std::nullopt;
}

IconFontFiles::IconFontFiles(IconFontSource source, std::string_view style_sheet)
    : source_(std::move(source)),
      host_(parse_address(source_.scheme + "://" + source_.host).value_or(Address{})) {
    const std::string prefix = "//" + source_.host + "/";
    for (const auto url : font_face_urls(style_sheet)) {
        if (!url.starts_with(prefix)) {
            continue;
        }
        const auto file = parse_address("x:" + std::string(url));
        if (!file || !file->fragment.empty() || !font_content_type(file->path)) {
            continue;
        }
        auto entry = path_and_query(*file);
        if (std::find(files_.begin(), files_.end(), entry) == files_.end()) {
            files_.push_back(std::move(entry));
        }
    }
}

bool IconFontFiles::for_font_host(const Address& request) const {
    return !host_.host.empty() && request.host == host_.host && request.port == host_.port;
}

std::optional<IconFontFetch> IconFontFiles::fetch_for(const Address& request) const {
    if (!for_font_host(request) || !request.fragment.empty()) {
        return std::nullopt;
    }
    const auto wanted = path_and_query(request);
    if (std::find(files_.begin(), files_.end(), wanted) == files_.end()) {
        return std::nullopt;
    }
    // Listed files all have a font ending, so there is a type.
    return IconFontFetch{source_.scheme + "://" + source_.host + wanted,
                         font_content_type(request.path).value_or("font/woff2")};
}

std::string page_style_sheet(const AssetTable& table) {
    for (const auto& entry : table.entries()) {
        if (entry.key.ends_with(".css")) {
            const auto bytes = table.lookup(entry.key);
            return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
        }
    }
    return {};
}

}  // namespace qorvi::store
