#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "startup.hpp"

namespace qorvi::test_support {

using CompiledStart = std::pair<ShellBuilder, StartupContext>;

// The builder and context that start-up hands to the run operation, caught on their way there,
// so a test can drive a platform layer with the program's own settings. Nothing when start-up
// stops before it.
inline std::optional<CompiledStart> compiled_start() {
    std::optional<CompiledStart> caught;
    start(
        [&](ShellBuilder builder, StartupContext context) {
            caught.emplace(std::move(builder), std::move(context));
            return Failure{"caught"};
        },
        [](std::string_view /*ignored*/) {});
    return caught;
}

}  // namespace qorvi::test_support
