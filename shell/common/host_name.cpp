#include "common/host_name.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

#include "common/address.hpp"

namespace qorvi {

std::optional<std::string> name_to_look_up(std::string_view address) {
    const auto parsed = parse_address(address);
    if (!parsed || parsed->host.empty()) {
        return std::nullopt;
    }
    const std::string& host = parsed->host;
    // IPv6 literals keep their colons; an all-numeric dotted host is an IPv4 address (no
    // top-level domain is all digits).
    const bool ipv6 = host.find(':') != std::string::npos;
    const bool ipv4 = std::all_of(host.begin(), host.end(),
                                  [](unsigned char c) { return std::isdigit(c) != 0 || c == '.'; });
    if (ipv6 || ipv4) {
        return std::nullopt;
    }
    return host;
}

void look_up_host_early(std::string_view address,
                        const std::function<void(const std::string&)>& look_up) {
    auto name = name_to_look_up(address);
    if (!name) {
        return;
    }
    try {
        // Detached: nobody here wants the answer, and the process may end before it comes.
        std::thread([look_up, name = std::move(*name)] { look_up(name); }).detach();
    } catch (const std::system_error&) {
        // No thread to spare: the engine looks the host up itself, as it would anyway.
    }
}

}  // namespace qorvi
