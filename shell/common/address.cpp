#include "common/address.hpp"

#include <algorithm>
#include <cctype>

namespace qorvi {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool valid_scheme(std::string_view scheme) {
    if (scheme.empty() || std::isalpha(static_cast<unsigned char>(scheme.front())) == 0) {
        return false;
    }
    return std::all_of(scheme.begin(), scheme.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '+' || c == '-' || c == '.';
    });
}

std::optional<std::uint16_t> parse_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (char c : digits) {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0) {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

bool split_host_port(std::string_view hostport, Address& out) {
    std::string_view host = hostport;
    std::string_view port;
    if (hostport.starts_with('[')) {
        const auto close = hostport.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        host = hostport.substr(1, close - 1);
        const auto rest = hostport.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) {
                return false;
            }
            port = rest.substr(1);
        }
    } else if (const auto colon = hostport.rfind(':'); colon != std::string_view::npos) {
        host = hostport.substr(0, colon);
        port = hostport.substr(colon + 1);
    }
    if (!port.empty()) {
        out.port = parse_port(port);
        if (!out.port) {
            return false;
        }
    }
    out.host = lower(host);
    return true;
}

}  // namespace

std::optional<std::uint16_t> Address::effective_port() const {
    if (port) {
        return port;
    }
    if (scheme == "http") {
        return 80;
    }
    if (scheme == "https") {
        return 443;
    }
    return std::nullopt;
}

std::optional<Address> parse_address(std::string_view text) {
    const auto colon = text.find("://");
    if (colon == std::string_view::npos || !valid_scheme(text.substr(0, colon))) {
        return std::nullopt;
    }
    Address out;
    out.scheme = lower(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 3);

    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        out.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        out.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    const auto slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    out.path = slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));

    // Browsers end an http(s) authority at a backslash too, so "a\@b" would be host "a" to
    // them and "b" to us: such an address lies on no origin at all.
    if (authority.find('\\') != std::string_view::npos) {
        return std::nullopt;
    }
    // User information is never part of the origin; drop it so "a@b" compares as host "b".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    if (!split_host_port(authority, out) || out.host.empty()) {
        return std::nullopt;
    }
    return out;
}

bool same_origin(const Address& a, const Address& b) {
    return a.scheme == b.scheme && a.host == b.host && a.effective_port() == b.effective_port();
}

bool on_origin(std::string_view text, const Address& origin) {
    const auto parsed = parse_address(text);
    return parsed && same_origin(*parsed, origin);
}

std::string origin_of(std::string_view text) {
    const auto parsed = parse_address(text);
    if (!parsed) {
        return {};
    }
    const bool v6 = parsed->host.find(':') != std::string::npos;
    std::string origin = parsed->scheme + "://" + (v6 ? "[" + parsed->host + "]" : parsed->host);
    const bool default_port = (parsed->scheme == "http" && parsed->port == 80) ||
                              (parsed->scheme == "https" && parsed->port == 443);
    if (parsed->port && !default_port) {
        origin += ":" + std::to_string(*parsed->port);
    }
    return origin;
}

}  // namespace qorvi
