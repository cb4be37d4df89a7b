#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/outcome.hpp"

namespace qorvi::runtime {

// What the portable rules need of one native window. Every call is made on the UI thread; a
// call on a window that is gone reports a failure instead of acting.
class WindowHandle {
public:
    WindowHandle() = default;
    WindowHandle(const WindowHandle&) = delete;
    WindowHandle& operator=(const WindowHandle&) = delete;
    WindowHandle(WindowHandle&&) = delete;
    WindowHandle& operator=(WindowHandle&&) = delete;
    virtual ~WindowHandle() = default;

    [[nodiscard]] virtual std::string label() const = 0;
    virtual Outcome<bool> is_visible() = 0;
    virtual Status show() = 0;
    virtual Status hide() = 0;
    virtual Outcome<bool> is_maximized() = 0;
    virtual Outcome<bool> is_resizable() = 0;
    virtual Status maximize() = 0;
    virtual Status unmaximize() = 0;
    virtual Status close() = 0;
    virtual Status start_dragging() = 0;
    // The address of the top-level document the web view shows now.
    virtual Outcome<std::string> current_address() = 0;
    virtual Status evaluate_script(std::string script) = 0;
};

using Task = std::function<void()>;

// What the portable rules need of the running program.
class AppHandle {
public:
    AppHandle() = default;
    AppHandle(const AppHandle&) = delete;
    AppHandle& operator=(const AppHandle&) = delete;
    AppHandle(AppHandle&&) = delete;
    AppHandle& operator=(AppHandle&&) = delete;
    virtual ~AppHandle() = default;

    // The window is shared so that a task holding it outlives a close without dangling.
    virtual std::shared_ptr<WindowHandle> find_window(std::string_view label) = 0;
    // Runs at once when called on the UI thread, else queued to it.
    virtual void run_on_ui_thread(Task task) = 0;
    // Runs on the shell's task pool.
    virtual void spawn(Task task) = 0;
    // Hands an address to the desktop's default handler for it.
    virtual Status open_with_default_handler(std::string address) = 0;
    // Ends the process at once; no orderly shutdown.
    [[noreturn]] virtual void exit_process(int status) = 0;
};

}  // namespace qorvi::runtime
