#include "app/app_settings.hpp"

#include "app/identity.hpp"

namespace qorvi::app {

AppSettings compiled_app_settings() {
    AppSettings s;
    s.package = {std::string(compiled::product_name), std::string(compiled::version_text)};
    s.windows.push_back(main_window_settings());
    s.bundle.identifier = std::string(compiled::identifier);
    s.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                      "icons/icon.icns", "icons/icon.ico"};
    s.build = {"../dist", std::string(dev_url_text)};
    s.tray = {
        .icon_path = "icons/icon.png",
        .title = std::string(compiled::product_name),
        .icon_as_template = true,
        .menu_on_left_click = true,
    };
    s.page_access = compiled_page_access_settings();
    return s;
}

}  // namespace qorvi::app
