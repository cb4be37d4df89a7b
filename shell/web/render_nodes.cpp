#include "web/render_nodes.hpp"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace qorvi::web {
namespace {

constexpr std::string_view render_node_prefix = "renderD";

// The device's uevent file holds "KEY=value" lines, among them "DRIVER=i915".
std::string kernel_driver_of(const std::filesystem::path& classes, const std::string& node) {
    std::ifstream uevent(classes / node / "device" / "uevent");
    constexpr std::string_view key = "DRIVER=";
    for (std::string line; std::getline(uevent, line);) {
        if (line.starts_with(key)) {
            return line.substr(key.size());
        }
    }
    return {};
}

}  // namespace

std::vector<RenderNode> find_render_nodes(const std::filesystem::path& devices,
                                          const std::filesystem::path& classes,
                                          const DeviceAccess& usable) {
    std::vector<RenderNode> nodes;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(devices, error)) {
        std::string name = entry.path().filename().string();
        if (!name.starts_with(render_node_prefix)) {
            continue;  // card* are the display nodes, which need the display's master
        }
        const bool can_use = usable(entry.path());
        std::string driver = kernel_driver_of(classes, name);
        nodes.push_back({std::move(name), can_use, std::move(driver)});
    }
    std::ranges::sort(nodes, {}, &RenderNode::name);
    return nodes;
}

}  // namespace qorvi::web
