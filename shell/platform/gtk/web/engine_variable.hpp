#pragma once

#include <optional>
#include <string>

namespace qorvi::gtk {

// Sets a variable of this process for the web engine's processes, which inherit it, unless the
// user set it already: theirs stands. Returns the name when it was set, so that programs the
// shell opens can be started without it.
std::optional<std::string> set_for_engine(const char* name, const std::string& value);

}  // namespace qorvi::gtk
