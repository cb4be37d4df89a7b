#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qorvi {

// The parts of an absolute address that decide its origin, plus what follows the authority.
// Only hierarchical addresses ("scheme://authority/...") are accepted; the origin check and the
// page store need nothing more.
struct Address {
    std::string scheme;                 // lower case
    std::string host;                   // lower case, without brackets for IPv6 literals
    std::optional<std::uint16_t> port;  // as written; see effective_port()
    std::string path;                   // starts with "/" or is empty; still percent-encoded
    std::string query;                  // without "?"
    std::string fragment;               // without "#"

    // The written port, or the scheme's default one (80 for http, 443 for https).
    [[nodiscard]] std::optional<std::uint16_t> effective_port() const;
};

std::optional<Address> parse_address(std::string_view text);

// Scheme, host and port equal, the default port standing for itself.
bool same_origin(const Address& a, const Address& b);

// Whether `text` is an address that parses and lies on `origin`.
bool on_origin(std::string_view text, const Address& origin);

// "scheme://host[:port]" as a document's location.origin spells it (no default port); empty
// when `text` is no address.
std::string origin_of(std::string_view text);

}  // namespace qorvi
