#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qorvi {

// The host name of `address` that a resolver would be asked about, in lower case: none when the
// address does not parse, names no host, or names it by an IP address, which needs no look-up.
std::optional<std::string> name_to_look_up(std::string_view address);

// Has `look_up` ask the system's resolver about the host of `address` on a thread of its own:
// where a caching resolver runs (systemd-resolved on most Linux desktops, the DNS Client service
// on Windows), the web engine's own look-up a good part of a second later, once the page has
// loaded, is then answered from its cache instead of waiting on the network. Returns at once;
// does nothing for an address that needs no look-up or when no thread can be started.
void look_up_host_early(std::string_view address,
                        const std::function<void(const std::string&)>& look_up);

}  // namespace qorvi
