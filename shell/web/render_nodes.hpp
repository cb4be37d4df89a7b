#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qorvi::web {

// A DRM render node as the machine shows it: what the web engine would render on the GPU with.
struct RenderNode {
    std::string name;           // "renderD128"
    bool usable = false;        // this user may open it for reading and writing
    std::string kernel_driver;  // "i915", "amdgpu", "vgem"; empty when the machine does not say

    bool operator==(const RenderNode&) const = default;
};

// Whether this user may open a device for reading and writing. Asked without opening it: on
// some drivers an open wakes the GPU, which costs far more than the whole check may.
using DeviceAccess = std::function<bool(const std::filesystem::path&)>;

// The render nodes in `devices` (/dev/dri), in name order, each with the kernel driver that
// `classes` (/sys/class/drm) names for it. A missing folder means no nodes.
std::vector<RenderNode> find_render_nodes(const std::filesystem::path& devices,
                                          const std::filesystem::path& classes,
                                          const DeviceAccess& usable);

}  // namespace qorvi::web
