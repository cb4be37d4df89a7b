#include "startup_context.hpp"

namespace qorvi {

// Builds for a system without a window shell layer still link and report why they cannot run.
Failure run(ShellBuilder /*builder*/, StartupContext /*context*/) {
    return Failure{"this build has no window shell for its target system"};
}

}  // namespace qorvi
