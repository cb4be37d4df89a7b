#include "runtime/window_shell.hpp"

namespace qorvi::runtime {

// Builds for a system without a window shell layer still link and report why they cannot run.
Failure run(ShellBuilder /*builder*/, StartupContext /*context*/) {
    return Failure{"this build has no window shell for its target system"};
}

}  // namespace qorvi::runtime
