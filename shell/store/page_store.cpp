#include "store/page_store.hpp"

#include <stdexcept>
#include <string>

namespace qorvi::store {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool percent_decode(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) {
            return false;
        }
        const int high = hex_value(text[i + 1]);
        const int low = hex_value(text[i + 2]);
        if (high < 0 || low < 0) {
            return false;
        }
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return true;
}

}  // namespace

std::optional<std::string_view> asset_key_for_path(std::string_view raw_path,
                                                   std::string& scratch) {
    std::string_view path = raw_path;
    if (path.find('%') != std::string_view::npos) {
        if (!percent_decode(path, scratch)) {
            return std::nullopt;
        }
        path = scratch;
    }
    if (path.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    if (path.empty() || path == "/") {
        return index_key;
    }
    return path;
}

std::string_view content_type_for_key(std::string_view key) {
    if (key == index_key || key.ends_with(".html")) {
        return "text/html";
    }
    if (key.ends_with(".js")) {
        return "text/javascript";
    }
    if (key.ends_with(".css")) {
        return "text/css";
    }
    if (key.ends_with(".svg")) {
        return "image/svg+xml";
    }
    return "application/octet-stream";
}

PageStore::PageStore(std::shared_ptr<const AssetTable> table, std::string origin)
    : table_(std::move(table)), origin_text_(std::move(origin)) {
    auto parsed = parse_address(origin_text_);
    if (!parsed || !table_) {
        throw std::invalid_argument("page store needs a table and an absolute origin");
    }
    origin_ = std::move(*parsed);
}

std::optional<std::string_view> PageStore::path_of(std::string_view address) const {
    std::string_view rest = address;
    const bool usual =
        address.starts_with(origin_text_) &&
        (address.size() == origin_text_.size() ||
         std::string_view("/?#").find(address[origin_text_.size()]) != std::string_view::npos);
    if (usual) {
        rest = address.substr(origin_text_.size());  // the usual spelling: no parse, no copies
    } else {
        const auto parsed = parse_address(address);
        if (!parsed || !same_origin(*parsed, origin_)) {
            return std::nullopt;
        }
        const auto scheme_end = address.find("://") + 3;
        const auto path_start = address.find_first_of("/?#", scheme_end);
        rest =
            path_start == std::string_view::npos ? std::string_view() : address.substr(path_start);
    }
    return rest.substr(0, rest.find_first_of("?#"));
}

Outcome<PageResponse> PageStore::handle(std::string_view address) const {
    const auto path = path_of(address);
    if (!path) {
        return Failure{"not an address of the application origin"};
    }
    std::string scratch;
    std::string_view key = asset_key_for_path(*path, scratch).value_or(index_key);
    auto body = table_->lookup(key);
    if (!body && key != index_key) {
        key = index_key;
        body = table_->lookup(key);
    }
    if (!body) {
        return Failure{"the index document cannot be produced"};
    }

    PageResponse response;
    response.content_type = content_type_for_key(key);
    response.headers = {Header{"Access-Control-Allow-Origin", origin_text_},
                        Header{"Content-Type", response.content_type}};
    response.body = std::move(*body);
    return response;
}

}  // namespace qorvi::store
