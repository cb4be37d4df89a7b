#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qorvi::gtk {

// Asks the system's resolver about `name` as the web engine's resolver (GLib's) asks it: stream
// sockets, only the address families the machine has. Blocks until it answers; the answer is
// dropped.
void ask_system_resolver(const std::string& name);

// Asks about the host of `address` (common/host_name.hpp) on a thread of its own: where a
// caching resolver runs (systemd-resolved on most desktops), the web engine's own look-up a
// good part of a second later, once the page has loaded, is then answered from its cache
// instead of waiting on the network. Returns at once; does nothing for an address that needs
// no look-up or when no thread can be started.
void look_up_host_early(
    std::string_view address,
    const std::function<void(const std::string&)>& look_up = ask_system_resolver);

}  // namespace qorvi::gtk
