#include <unistd.h>

#include <cstdio>

#include "common/host_name.hpp"
#include "platform/gtk/app/display_backend.hpp"
#include "platform/gtk/app/host_lookup.hpp"
#include "platform/gtk/app/memory_policy.hpp"
#include "platform/gtk/app/single_instance.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "startup_context.hpp"

namespace qorvi {

Failure run(ShellBuilder builder, StartupContext context) {
    gtk::return_large_blocks_when_freed();
    // Answered, where the desktop caches names, while the toolkit and the page start.
    look_up_host_early(context.community_url, &gtk::ask_system_resolver);
    const auto tokens = gtk::startup_tokens_from_environment();
    if (auto ready = gtk::start_toolkit(context); !ready) {
        return ready.failure();
    }
    // One process per session opens the profile: a second start hands over before the web
    // context exists, and ends.
    std::unique_ptr<gtk::GtkShell> shell;
    auto instance =
        gtk::SingleInstance::claim(context.identity.identifier, [&shell](const std::string& token) {
            if (shell) {
                shell->on_second_start(token);
            }
        });
    if (!instance) {
        return instance.failure();
    }
    if (instance.value()->another_runs()) {
        instance.value()->hand_over(gtk::startup_token_for(gdk_display_get_default(), tokens));
        std::fflush(nullptr);
        _exit(0);
    }
    shell = std::make_unique<gtk::GtkShell>(std::move(builder), std::move(context));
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

}  // namespace qorvi
