/*
 * Looks a name up in the comma-separated list of refused interfaces and offers whatever is not
 * there.
 */
#include "offered.hpp"

#include <string>

#include "call_log.hpp"

namespace qorvi::standin {

bool offered(const char* interface_name) {
    // Read once, at the first call, so later changes have no effect. The added commas make only
    // whole names match: refusing "Args2" does not refuse "Args".
    static const std::string refused = "," + environment_text(L"QORVI_STANDIN_WITHOUT") + ",";
    return refused.find("," + std::string(interface_name) + ",") == std::string::npos;
}

}  // namespace qorvi::standin
