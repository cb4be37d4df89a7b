#include "platform/gtk/web/rendering.hpp"

#include <unistd.h>

#include "platform/gtk/web/engine_variable.hpp"

namespace qorvi::gtk {
namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = g_getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

web::RenderingChoice machine_rendering() {
    web::RenderingFacts facts{
        .forced = variable(std::string(web::rendering_variable).c_str()),
        .always_software = variable("LIBGL_ALWAYS_SOFTWARE"),
        .loader_driver_override = variable("MESA_LOADER_DRIVER_OVERRIDE"),
        .nodes = web::find_render_nodes("/dev/dri", "/sys/class/drm",
                                        [](const std::filesystem::path& node) {
                                            return access(node.c_str(), R_OK | W_OK) == 0;
                                        }),
    };
    return web::choose_rendering(facts);
}

std::optional<std::string> prepare_engine(web::Rendering rendering) {
    if (rendering != web::Rendering::Software) {
        return std::nullopt;
    }
    return set_for_engine("WEBKIT_DISABLE_DMABUF_RENDERER", "1");
}

void apply_rendering(WebKitSettings* settings, web::Rendering rendering) {
    // The engine's default (always composite) is kept where a GPU does the work.
    if (rendering == web::Rendering::Software) {
        webkit_settings_set_hardware_acceleration_policy(settings,
                                                         WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
}

}  // namespace qorvi::gtk
