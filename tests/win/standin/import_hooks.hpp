#pragma once

#include <nlohmann/json.hpp>

namespace qorvi::standin {

// Calls of the program's own window code that only show on a real desktop (the DWM's transparent
// frame): the program's import table entries for them are pointed at recorders that log each
// call and pass it on. Done once, when the library is loaded, so only later calls are seen.
void record_program_imports();

// The network changed: each callback the program gave NotifyIpInterfaceChange (and has not
// cancelled) is called with `kind` from a thread of its own, as the system does; what was called.
nlohmann::json network_changed(int kind);

}  // namespace qorvi::standin
