#pragma once

#include <windows.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bridge/page_bridge.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/tray/tray_icon.hpp"
#include "platform/win32/window/win32_window.hpp"
#include "startup_context.hpp"
#include "store/page_store.hpp"

namespace qorvi::win32 {

// Process-wide start, before anything of the program shows: the process named to the taskbar
// by `app_id` (the program's identifier), per-monitor DPI awareness and a single-threaded COM
// apartment on the calling thread, which becomes the UI thread.
Status start_process(std::string_view app_id);

// The running program on Windows: owns the windows, the tray icon and the window that carries
// work over to the UI thread, and is the application handle the portable rules act through.
class Win32Shell final : public runtime::AppHandle {
public:
    Win32Shell(ShellBuilder builder, StartupContext context);
    Win32Shell(const Win32Shell&) = delete;
    Win32Shell& operator=(const Win32Shell&) = delete;
    Win32Shell(Win32Shell&&) = delete;
    Win32Shell& operator=(Win32Shell&&) = delete;
    ~Win32Shell() override;

    // The steps of the run operation, in this order.
    Status start();
    Status create_tray(TrayHooks hooks = {});
    // With `until_painted`, the windows show once their page has painted (Win32Window).
    Status create_windows(bool until_painted = false);
    // Runs the loop until the last window is gone; returns the exit status.
    int run_loop();

    std::shared_ptr<runtime::WindowHandle> find_window(std::string_view label) override;
    void run_on_ui_thread(runtime::Task task) override;
    void spawn(runtime::Task task) override;
    // Runs the task from the UI thread's loop later, even when called on that thread: for work
    // that must not run inside the callback that asks for it.
    void post_to_ui_thread(runtime::Task task);
    // Runs the task from the UI thread's loop once `wait` has passed.
    void post_after(std::chrono::milliseconds wait, runtime::Task task);
    Status open_with_default_handler(std::string address) override;
    [[noreturn]] void exit_process(int status) override;

    void on_window_destroyed(const std::string& label);
    // The program was started again: the main window comes back from wherever it is.
    void on_second_start();
    [[nodiscard]] UINT second_start_message() const { return second_start_message_; }
    // A text the window's top-level document posted: the edge-resize texts go to the window, the
    // rest to the page bridge; a text without this run's token is dropped.
    void on_page_text(const std::shared_ptr<Win32Window>& window, std::string_view text);

    [[nodiscard]] std::shared_ptr<Win32Window> window(std::string_view label) const;
    [[nodiscard]] TrayIcon* tray() const { return tray_.get(); }
    [[nodiscard]] const StartupContext& context() const { return context_; }
    [[nodiscard]] bool on_ui_thread() const { return GetCurrentThreadId() == ui_thread_; }
    [[nodiscard]] const std::string& message_token() const { return token_; }
    [[nodiscard]] const store::PageStore& page_store() const { return store_; }

private:
    static LRESULT CALLBACK task_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    ShellBuilder builder_;
    StartupContext context_;
    DWORD ui_thread_ = 0;
    std::string token_;
    bridge::PageBridge bridge_;
    store::PageStore store_;
    UINT task_message_ = 0;
    UINT second_start_message_ = 0;
    UniqueWindow task_window_;
    std::vector<std::pair<UINT_PTR, runtime::Task>> timed_;
    UINT_PTR next_timer_ = 0;
    UniqueIcon window_icon_;
    std::unique_ptr<TrayIcon> tray_;
    std::map<std::string, std::shared_ptr<Win32Window>, std::less<>> windows_;
};

}  // namespace qorvi::win32
