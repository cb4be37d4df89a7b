#pragma once

#include <string>

namespace qorvi::win32 {

// Asks the system's resolver about `name` (getaddrinfo, through the DNS Client service, which
// caches the answer): stream sockets, only the address families the machine has. Blocks until
// it answers; the answer is dropped.
void ask_system_resolver(const std::string& name);

}  // namespace qorvi::win32
