#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/address.hpp"
#include "common/outcome.hpp"
#include "store/asset_table.hpp"

namespace qorvi::store {

using Header = std::pair<std::string_view, std::string_view>;

// The texts it holds are constants or the store's own origin, valid while the store lives.
struct PageResponse {
    int status = 200;
    std::string_view reason = "OK";
    std::string_view content_type;
    std::array<Header, 2> headers;
    Bytes body;
};

inline constexpr std::string_view index_key = "/index.html";

// Which table key a request path names, under these rules:
// - the path is percent-decoded once; an escape that is not "%" and two hex digits, or one that
//   decodes to NUL, makes the path name no key;
// - the empty path and "/" name the index document;
// - otherwise the decoded path is compared with the keys exactly: nothing is normalised, so
//   repeated or trailing separators, backslashes, "." and ".." segments and letter case all
//   make a path that names no key.
// A path that names no key is answered with the index document. There is no file system behind
// the table, so no spelling can reach anything else.
// The key, or nothing; `scratch` holds the decoded text when the path has escapes.
std::optional<std::string_view> asset_key_for_path(std::string_view raw_path, std::string& scratch);

std::string_view content_type_for_key(std::string_view key);

// Answers every request to the application origin as a read of a page file.
class PageStore {
public:
    PageStore(std::shared_ptr<const AssetTable> table, std::string origin);

    // `address` is the full request address. The request's method, headers and body do not
    // matter. Fails only when the address is not of the origin or the index cannot be produced.
    [[nodiscard]] Outcome<PageResponse> handle(std::string_view address) const;

    [[nodiscard]] const std::string& origin() const { return origin_text_; }

private:
    // The path of an address of the origin, still encoded; nothing for another origin.
    [[nodiscard]] std::optional<std::string_view> path_of(std::string_view address) const;

    std::shared_ptr<const AssetTable> table_;
    std::string origin_text_;
    Address origin_;
};

}  // namespace qorvi::store
