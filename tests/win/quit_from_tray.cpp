// Chooses "quit" from the tray menu while the loop runs, with the main window shown or hidden
// (the argument "hidden"), through the shell's own exit. The process must end with status 0; the
// statuses this program returns itself say what went wrong instead.

#include <windows.h>

#include <cstdio>
#include <string_view>

#include "compiled_start.hpp"
#include "platform/win32/win32_shell.hpp"

namespace {

constexpr int set_up_failed = 2;
constexpr int loop_ended = 3;

}  // namespace

int main(int argc, char** argv) {
    using namespace qorvi;
    auto caught = test_support::compiled_start();
    if (!caught || !win32::start_process(caught->second.identity.identifier)) {
        return set_up_failed;
    }
    win32::Win32Shell shell(std::move(caught->first), std::move(caught->second));
    win32::TrayHooks hooks;
    // The menu the user would open: the "quit" item is chosen at once.
    hooks.track = [&shell](HMENU /*menu*/, UINT /*flags*/, POINT /*at*/, HWND /*owner*/) {
        for (UINT command = 1; command < 16; ++command) {
            if (shell.tray()->menu().id_for(command) == tray::quit_item_id) {
                return command;
            }
        }
        return 0U;
    };
    if (!shell.start() || !shell.create_tray(std::move(hooks)) || !shell.create_windows()) {
        return set_up_failed;
    }
    if (argc > 1 && std::string_view(argv[1]) == "hidden" &&
        !shell.find_window(app::main_window_label)->hide()) {
        return set_up_failed;
    }
    PostMessageW(shell.tray()->hwnd(), win32::TrayIcon::callback_message, 1, WM_RBUTTONUP);
    const int status = shell.run_loop();
    std::fprintf(stderr, "the loop ended with %d instead of the process\n", status);
    return loop_ended;
}
