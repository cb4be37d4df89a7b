#include <unistd.h>

#include <cstdio>

#include "platform/gtk/gtk_shell.hpp"
#include "runtime/window_shell.hpp"

namespace qorvi::runtime {

Failure run(ShellBuilder builder, StartupContext context) {
    if (auto ready = gtk::start_toolkit(context); !ready) {
        return ready.failure();
    }
    auto shell = std::make_unique<gtk::GtkShell>(std::move(builder), std::move(context));
    if (auto made = shell->create_web_context(); !made) {
        return made.failure();
    }
    if (auto made = shell->create_tray(); !made) {
        return made.failure();
    }
    if (auto made = shell->create_windows(); !made) {
        return made.failure();
    }
    const int status = shell->run_loop();
    // The loop has ended with the last window; end here without unwinding the engine's objects.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace qorvi::runtime
