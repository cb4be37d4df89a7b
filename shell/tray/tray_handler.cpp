#include "tray/tray_handler.hpp"

#include <cstdio>
#include <cstdlib>

#include "app/window_settings.hpp"

namespace qorvi::tray {
namespace {

[[noreturn]] void fatal(runtime::AppHandle& app, const std::string& what) {
    std::fputs(("fatal internal error: " + what + "\n").c_str(), stderr);
    app.exit_process(fatal_internal_error_status);
    std::abort();  // exit_process does not return; this keeps a broken shell from going on
}

std::shared_ptr<runtime::WindowHandle> main_window(runtime::AppHandle& app) {
    auto window = app.find_window(app::main_window_label);
    if (!window) {
        fatal(app, std::string("no window labelled ") + app::main_window_label);
    }
    return window;
}

void require(runtime::AppHandle& app, const Status& status) {
    if (!status) {
        fatal(app, status.failure().description);
    }
}

void show_main_window(runtime::AppHandle& app) {
    require(app, main_window(app)->show());
}

void toggle_main_window(runtime::AppHandle& app) {
    const auto window = main_window(app);
    const auto visible = window->is_visible();
    if (!visible) {
        fatal(app, visible.failure().description);
    }
    require(app, visible.value() ? window->hide() : window->show());
}

struct Dispatch {
    runtime::AppHandle& app;

    void operator()(const ItemChosen& chosen) const {
        if (chosen.id == quit_item_id) {
            app.exit_process(0);
        }
        if (chosen.id == hide_item_id) {
            toggle_main_window(app);
        }
    }
    void operator()(const LeftClick& /*unused*/) const { show_main_window(app); }
    void operator()(const DoubleClick& /*unused*/) const { show_main_window(app); }
    // The tray facility opens the menu itself once the handler has returned.
    void operator()(const RightClick& /*unused*/) const {}
};

}  // namespace

void handle_tray_event(runtime::AppHandle& app, const TrayEvent& event) {
    std::visit(Dispatch{app}, event);
}

}  // namespace qorvi::tray
