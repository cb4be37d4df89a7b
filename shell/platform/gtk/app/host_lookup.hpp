#pragma once

#include <string>

namespace qorvi::gtk {

// Asks the system's resolver about `name` as the web engine's resolver (GLib's) asks it: stream
// sockets, only the address families the machine has. Blocks until it answers; the answer is
// dropped.
void ask_system_resolver(const std::string& name);

}  // namespace qorvi::gtk
