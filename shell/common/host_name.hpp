#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qorvi {

// The host name of `address` that a resolver would be asked about, in lower case: none when the
// address does not parse, names no host, or names it by an IP address, which needs no look-up.
std::optional<std::string> name_to_look_up(std::string_view address);

}  // namespace qorvi
