#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/window_handle.hpp"

namespace qorvi::runtime::testing {

// A window that records every call, for tests of the portable rules. A failure can be armed for
// any call by name, so the callers' error paths can be exercised.
class RecordingWindow : public WindowHandle {
public:
    explicit RecordingWindow(std::string label, std::string address = "")
        : label_(std::move(label)), address_(std::move(address)) {}

    std::vector<std::string> calls;
    std::vector<std::string> scripts;
    bool visible = true;
    bool maximized = false;
    bool resizable = true;
    bool closed = false;
    // Calls named here report a failure instead of acting.
    std::vector<std::string> failing;

    [[nodiscard]] std::string label() const override { return label_; }
    Outcome<bool> is_visible() override;
    Status show() override;
    Status hide() override;
    Outcome<bool> is_maximized() override;
    Outcome<bool> is_resizable() override;
    Status maximize() override;
    Status unmaximize() override;
    Status close() override;
    Status start_dragging() override;
    Outcome<std::string> current_address() override;
    Status evaluate_script(std::string script) override;

    void navigate(std::string address) { address_ = std::move(address); }

private:
    bool fails(const std::string& call);
    Status record(const std::string& call);

    std::string label_;
    std::string address_;
};

// Thrown by RecordingApp::exit_process so a test can see the status without ending the run.
struct ProcessExit {
    int status;
};

class RecordingApp : public AppHandle {
public:
    std::map<std::string, std::shared_ptr<RecordingWindow>, std::less<>> windows;
    // Tasks handed to the pool wait here until the test runs them; UI work runs at once, as
    // it does when the caller is already on the UI thread.
    std::deque<Task> pool;
    int ui_calls = 0;

    std::shared_ptr<RecordingWindow> add_window(const std::string& label,
                                                const std::string& address = "");
    std::shared_ptr<WindowHandle> find_window(std::string_view label) override;
    void run_on_ui_thread(Task task) override;
    void spawn(Task task) override;
    std::vector<std::string> opened;
    // When set, the default handler opens nothing and reports this.
    std::optional<std::string> open_failure;
    Status open_with_default_handler(std::string address) override;
    [[noreturn]] void exit_process(int status) override;

    // Runs queued pool tasks, including ones they queue, until none is left.
    void drain_pool();
};

}  // namespace qorvi::runtime::testing
