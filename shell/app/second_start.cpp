#include "app/second_start.hpp"

#include "app/window_settings.hpp"

namespace qorvi::app {

Status handle_second_start(runtime::AppHandle& app) {
    const auto window = app.find_window(main_window_label);
    if (!window) {
        return Failure{std::string("no window labelled ") + main_window_label};
    }
    return window->show();
}

}  // namespace qorvi::app
