// One request address through the page store over the table the build embeds, twice: as it
// comes (any origin) and placed after the application origin (always a path of ours). What must
// hold, without a second copy of the path rules: only the origin's addresses are answered; every
// answer is 200 with exactly one table entry's decoded contents, the same type and body as that
// entry's own key gets, and the origin's headers; a query and fragment change nothing; and a
// path without escapes names the same entry when every byte of it is written as an escape.
// Which entry each path names exactly is the unit tables' business.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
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

// The entry whose decoded contents the body is; there must be exactly one.
std::string entry_of(const store::Bytes& body) {
    std::string found;
    int matches = 0;
    for (const auto& [key, contents] : decoded_table()) {
        if (contents == body) {
            found = key;
            ++matches;
        }
    }
    check(matches == 1, "the body is exactly one table entry's contents");
    return found;
}

std::string every_byte_escaped(std::string_view path) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += digits[byte >> 4U];
        out += digits[byte & 0xfU];
    }
    return out;
}

bool same_response(const store::PageResponse& a, const store::PageResponse& b) {
    return a.status == b.status && a.content_type == b.content_type && a.body == b.body;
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
    check(response.status == 200 && response.reason == "OK", "the answer is 200 OK");
    check(response.headers.size() == 2 &&
              response.headers[0].first == "Access-Control-Allow-Origin" &&
              response.headers[0].second == app_origin &&
              response.headers[1].first == "Content-Type" &&
              response.headers[1].second == response.content_type,
          "the headers name the origin and the type");

    const std::string key = entry_of(response.body);
    const auto by_key = page_store.handle(app_origin + key);
    check(by_key && same_response(by_key.value(), response),
          "an entry's type and body are the same however it is reached");

    const auto with_query = page_store.handle(std::string(address) + "?x#y");
    check(with_query && same_response(with_query.value(), response),
          "a query and a fragment change nothing");

    // The first "/" ends the authority; every byte after it is the path's own.
    if (!parsed->path.empty() && parsed->path.find('%') == std::string::npos) {
        const auto escaped =
            page_store.handle(app_origin + "/" + every_byte_escaped(parsed->path.substr(1)));
        check(escaped && same_response(escaped.value(), response),
              "a path names the same entry with every byte escaped");
    }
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
