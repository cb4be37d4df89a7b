#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app_settings.hpp"
#include "app/embedded_images.hpp"
#include "app/identity.hpp"
#include "app/open_pattern.hpp"
#include "common/outcome.hpp"
#include "runtime/window_handle.hpp"
#include "store/asset_table.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi {

// Everything start-up hands to the run operation besides the shell builder.
struct StartupContext {
    app::AppSettings settings;
    std::shared_ptr<const store::AssetTable> assets;
    app::RgbaImage window_icon;
    app::RgbaImage tray_icon;
    app::AppIdentity identity;
    app::OpenPattern open_pattern;
    // The community site's origin, which the page's frame loads; empty in a build without one.
    std::string community_url;
};

using TrayEventHandler = std::function<void(runtime::AppHandle&, const tray::TrayEvent&)>;

struct ShellBuilder {
    std::optional<tray::TrayDescription> tray;
    std::vector<TrayEventHandler> tray_handlers;
};

// The platform layer's run operation: creates the event loop, the tray icon and the windows,
// then runs the loop. Returns only when one of those steps fails.
Failure run(ShellBuilder builder, StartupContext context);

}  // namespace qorvi
