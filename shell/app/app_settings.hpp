#pragma once

#include <string>
#include <vector>

#include "app/page_access_settings.hpp"
#include "app/window_settings.hpp"

namespace qorvi::app {

struct PackageSettings {
    std::string product_name;
    std::string version;
};

struct BundleSettings {
    std::string identifier;
    // Read by packaging only, in this order.
    std::vector<std::string> icons;
};

struct BuildSettings {
    // Relative to the folder that holds the build settings.
    std::string dist_dir;
    // Development builds only; the shipped program never contacts it.
    std::string dev_url;
};

struct TraySettings {
    std::string icon_path;
    std::string title;
    // Both flags are for desktops that support them; this program's trays ignore them.
    bool icon_as_template = false;
    bool menu_on_left_click = false;
};

struct AppSettings {
    PackageSettings package;
    std::vector<WindowSettings> windows;
    BundleSettings bundle;
    BuildSettings build;
    TraySettings tray;
    PageAccessSettings page_access;
};

inline constexpr std::string_view dev_url_text = "http://localhost:1420/";

AppSettings compiled_app_settings();

}  // namespace qorvi::app
