#include "web/rendering_policy.hpp"

#include <algorithm>
#include <array>

namespace qorvi::web {
namespace {

// GL drivers that run on the CPU.
constexpr std::array<std::string_view, 4> software_gl_drivers = {"llvmpipe", "softpipe", "swrast",
                                                                 "kms_swrast"};

// Kernel drivers that give a render node but no GPU behind it, so GL on them is software.
constexpr std::array<std::string_view, 1> gpu_less_kernel_drivers = {"vgem"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::ranges::find(list, name) != list.end();
}

// The GL library's reading of a boolean variable.
bool truthy(const std::optional<std::string>& value) {
    return value && (*value == "1" || *value == "true" || *value == "yes" || *value == "y");
}

}  // namespace

RenderingChoice choose_rendering(const RenderingFacts& facts) {
    const std::string variable(rendering_variable);
    if (facts.forced == "software") {
        return {Rendering::Software, variable + "=software"};
    }
    if (facts.forced == "hardware") {
        return {Rendering::EngineDefault, variable + "=hardware"};
    }
    if (truthy(facts.always_software)) {
        return {Rendering::Software, "LIBGL_ALWAYS_SOFTWARE asks for a software GL driver"};
    }
    if (facts.loader_driver_override &&
        listed(software_gl_drivers, *facts.loader_driver_override)) {
        return {Rendering::Software, "software GL driver " + *facts.loader_driver_override};
    }
    const auto usable = std::ranges::find_if(facts.nodes, [](const RenderNode& node) {
        return node.usable && !listed(gpu_less_kernel_drivers, node.kernel_driver);
    });
    if (usable != facts.nodes.end()) {
        return {Rendering::EngineDefault,
                "render node " + usable->name +
                    (usable->kernel_driver.empty() ? "" : " (" + usable->kernel_driver + ")")};
    }
    const bool any_usable = std::ranges::any_of(facts.nodes, &RenderNode::usable);
    return {Rendering::Software, any_usable ? "render nodes without a GPU: software GL driver"
                                            : "no usable render node"};
}

}  // namespace qorvi::web
