#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qorvi::win32 {

// Asks the system's resolver about `name` (getaddrinfo, through the DNS Client service, which
// caches the answer): stream sockets, only the address families the machine has. Blocks until
// it answers; the answer is dropped.
void ask_system_resolver(const std::string& name);

// Asks about the host of `address` (common/host_name.hpp) on a thread of its own, so that a
// look-up of the web runtime's through the system's cache, once the page has loaded, finds the
// answer there instead of waiting on the network. Returns at once; does nothing for an address
// that needs no look-up or when no thread can be started.
void look_up_host_early(
    std::string_view address,
    const std::function<void(const std::string&)>& look_up = ask_system_resolver);

}  // namespace qorvi::win32
