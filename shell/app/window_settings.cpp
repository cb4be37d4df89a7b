#include "app/window_settings.hpp"

#include "app/identity.hpp"

namespace qorvi::app {

WindowSettings main_window_settings() {
    WindowSettings w;
    w.label = main_window_label;
    w.page = "index.html";
    w.title = std::string(compiled::product_name);
    w.initial_size = {1520, 780};
    w.min_size = {1102, 638};
    w.center = true;
    w.decorations = false;
    w.transparent = true;
    w.theme = Theme::Dark;
    return w;
}

}  // namespace qorvi::app
