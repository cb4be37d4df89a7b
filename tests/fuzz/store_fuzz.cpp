// One request address through the page store over the table the build embeds, twice: as it
// comes (any origin) and placed after the application origin (always a path of ours). What must
// hold: only the origin's addresses are answered; every answer is 200 with exactly one table
// entry's decoded contents, the type that entry's name calls for and the origin's headers; and
// the entry is the one the path rules pick, worked out here independently.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "common/address.hpp"
#include "fuzz_check.hpp"
#include "store/asset_table.hpp"
#include "store/page_store.hpp"

namespace {

using namespace qorvi;
using fuzz::check;

const std::string app_origin = "qorvi://localhost";

const std::map<std::string, store::Bytes, std::less<>>& decoded_table() {
    static const auto table = [] {
        std::map<std::string, store::Bytes, std::less<>> out;
        const store::AssetTable assets(store::embedded_page_assets());
        for (const auto& entry : assets.entries()) {
            out.emplace(std::string(entry.key), assets.lookup(entry.key).value());
        }
        return out;
    }();
    return table;
}

int hex(char c) {
    for (const std::string_view digits : {"0123456789abcdef", "0123456789ABCDEF"}) {
        if (const auto at = digits.find(c); at != std::string_view::npos) {
            return static_cast<int>(at);
        }
    }
    return -1;
}

// The key the path rules name for an encoded path, query and fragment already removed.
std::string key_for(std::string_view path) {
    std::string decoded;
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        if (path.size() - i < 3 || hex(path[i + 1]) < 0 || hex(path[i + 2]) < 0) {
            return std::string(store::index_key);
        }
        decoded += static_cast<char>(hex(path[i + 1]) * 16 + hex(path[i + 2]));
        i += 2;
    }
    if (decoded.find('\0') != std::string::npos || !decoded_table().contains(decoded)) {
        return std::string(store::index_key);
    }
    return decoded;
}

std::string_view type_by_name(std::string_view key) {
    const auto dot = key.rfind('.');
    const std::string_view extension = dot == std::string_view::npos ? "" : key.substr(dot);
    if (extension == ".html") {
        return "text/html";
    }
    if (extension == ".js") {
        return "text/javascript";
    }
    if (extension == ".css") {
        return "text/css";
    }
    if (extension == ".svg") {
        return "image/svg+xml";
    }
    return "application/octet-stream";
}

void check_address(const store::PageStore& page_store, std::string_view address) {
    const auto answer = page_store.handle(address);
    const auto parsed = parse_address(address);
    static const Address origin = parse_address(app_origin).value();
    if (!parsed || !same_origin(*parsed, origin)) {
        check(!answer, "an address of another origin is not answered");
        return;
    }
    check(static_cast<bool>(answer), "every address of the origin is answered");
    const store::PageResponse& response = answer.value();
    const std::string key = key_for(parsed->path);
    check(response.status == 200 && response.reason == "OK", "the answer is 200 OK");
    check(response.body == decoded_table().at(key), "the body is the entry the path names");
    check(response.content_type == type_by_name(key), "the type follows the entry's name");
    check(response.headers[0].first == "Access-Control-Allow-Origin" &&
              response.headers[0].second == app_origin &&
              response.headers[1].first == "Content-Type" &&
              response.headers[1].second == response.content_type,
          "the headers name the origin and the type");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const store::PageStore page_store(
        std::make_shared<store::AssetTable>(store::embedded_page_assets()), app_origin);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_address(page_store, text);
    check_address(page_store, app_origin + "/" + std::string(text));
    return 0;
}
