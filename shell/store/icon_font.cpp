#include "store/icon_font.hpp"

#include <algorithm>
#include <utility>

namespace qorvi::store {
namespace {

struct Format {
    std::string_view ending;
    std::string_view key;
    std::string_view content_type;
};

constexpr std::array<Format, 3> formats{{
    {".woff2", "/iconfont.woff2", "font/woff2"},
    {".woff", "/iconfont.woff", "font/woff"},
    {".ttf", "/iconfont.ttf", "font/ttf"},
}};

const Format* format_of(std::string_view path) {
    const auto* found = std::find_if(formats.begin(), formats.end(),
                                     [&](const Format& f) { return path.ends_with(f.ending); });
    return found == formats.end() ? nullptr : found;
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

// "host" or "host:port" on the page's scheme; nothing when it is anything more or less.
std::optional<Address> font_host_address(std::string_view scheme, std::string_view host) {
    if (host.empty() || host.find_first_of("@/?#\\") != std::string_view::npos) {
        return std::nullopt;
    }
    auto address = parse_address(std::string(scheme) + "://" + std::string(host));
    if (!address || !address->path.empty()) {
        return std::nullopt;
    }
    return address;
}

std::string origin_of(const Address& address) {
    const bool literal_v6 = address.host.find(':') != std::string::npos;
    std::string out =
        address.scheme + "://" + (literal_v6 ? "[" : "") + address.host + (literal_v6 ? "]" : "");
    if (address.port) {
        out += ":" + std::to_string(*address.port);
    }
    return out;
}

}  // namespace

IconFontStore::IconFontStore(std::string page_origin, std::string_view font_host,
                             std::string_view style_sheet, std::shared_ptr<const AssetTable> files)
    : page_origin_(std::move(page_origin)), table_(std::move(files)) {
    const auto page = parse_address(page_origin_);
    if (!page || !table_) {
        return;
    }
    host_ = font_host_address(page->scheme, font_host);
    if (!host_) {
        return;
    }
    origin_ = origin_of(*host_);
    const std::string prefix = "//" + std::string(font_host) + "/";
    for (const auto url : font_face_urls(style_sheet)) {
        if (!url.starts_with(prefix)) {
            continue;
        }
        const auto file = parse_address("x:" + std::string(url));
        const Format* format = file ? format_of(file->path) : nullptr;
        if (format == nullptr || !file->fragment.empty() || table_->find(format->key) == nullptr) {
            continue;
        }
        auto target = path_and_query(*file);
        if (std::none_of(files_.begin(), files_.end(),
                         [&](const File& f) { return f.target == target; })) {
            files_.push_back({std::move(target), format->key, format->content_type});
        }
    }
}

bool IconFontStore::for_font_host(const Address& request) const {
    return host_ && same_origin(request, *host_);
}

std::optional<IconFontResponse> IconFontStore::handle(const Address& request) const {
    if (!for_font_host(request) || !request.fragment.empty()) {
        return std::nullopt;
    }
    const auto target = path_and_query(request);
    const auto file = std::find_if(files_.begin(), files_.end(),
                                   [&](const File& f) { return f.target == target; });
    if (file == files_.end()) {
        return std::nullopt;
    }
    auto body = table_->lookup(file->key);
    if (!body) {
        return std::nullopt;
    }
    IconFontResponse response;
    response.content_type = file->content_type;
    response.headers = {Header{"Access-Control-Allow-Origin", page_origin_},
                        Header{"Content-Type", file->content_type},
                        Header{"X-Content-Type-Options", "nosniff"}};
    response.body = std::move(*body);
    return response;
}

std::vector<std::string> IconFontStore::files() const {
    std::vector<std::string> out;
    out.reserve(files_.size());
    for (const auto& file : files_) {
        out.push_back(file.target);
    }
    return out;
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
