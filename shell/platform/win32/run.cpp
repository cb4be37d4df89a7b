#include <windows.h>

#include <cstdio>
#include <string>

#include "common/host_name.hpp"
#include "platform/win32/app/failure_notice.hpp"
#include "platform/win32/app/host_lookup.hpp"
#include "platform/win32/app/single_instance.hpp"
#include "platform/win32/web/web_runtime.hpp"
#include "platform/win32/web/web_view.hpp"
#include "platform/win32/win32_shell.hpp"
#include "startup_context.hpp"

namespace qorvi {
namespace {

Failure start_and_run(ShellBuilder builder, StartupContext context) {
    // Answered from the system's cache, once the page has loaded, while the runtime starts.
    look_up_host_early(context.community_url, &win32::ask_system_resolver);
    // One process per session opens the profile: a second start hands over before anything of
    // the program exists, and ends. Its arguments are not passed on (none are read).
    auto instance = win32::SingleInstance::claim(context.identity.identifier);
    if (!instance) {
        return instance.failure();
    }
    if (instance.value()->handed_over()) {
        std::fflush(nullptr);
        ExitProcess(0);
    }
    if (auto started = win32::start_process(context.identity.identifier); !started) {
        return started.failure();
    }
    // Before anything shows: without the runtime no window could hold its page.
    auto web_runtime = win32::find_web_runtime();
    if (!web_runtime) {
        return web_runtime.failure();
    }
    auto shell = std::make_unique<win32::Win32Shell>(std::move(builder), std::move(context));
    if (auto made = shell->start(); !made) {
        return made.failure();
    }
    if (auto made = shell->create_tray(); !made) {
        return made.failure();
    }
    // Shown once the page has painted: a transparent window without its page would be an
    // invisible rectangle that takes clicks.
    if (auto made = shell->create_windows(true); !made) {
        return made.failure();
    }
    if (auto made = win32::attach_web_views(*shell, web_runtime.value()); !made) {
        return made.failure();
    }
    // A window closed while the web views were being made has left its quit for this loop.
    const int status = shell->run_loop();
    // The loop has ended with the last window; end here without unwinding the runtime's objects.
    std::fflush(nullptr);
    ExitProcess(static_cast<UINT>(status));
}

}  // namespace

Failure run(ShellBuilder builder, StartupContext context) {
    Failure failure = start_and_run(std::move(builder), std::move(context));
    // A program without a console: standard error alone would reach nobody.
    win32::show_failure_notice(failure);
    return failure;
}

}  // namespace qorvi
