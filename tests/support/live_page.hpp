#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/window/shell_window.hpp"

namespace qorvi::gtk::testing {

// Runs the main loop until `done` holds; false once `seconds` have passed. The loop blocks
// between events as the program's own does; a slow tick only lets the deadline be seen.
template <class Predicate>
bool spin_until(Predicate done, double seconds = 20) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    const guint tick = g_timeout_add(
        50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    bool met = true;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            met = false;
            break;
        }
        g_main_context_iteration(nullptr, TRUE);
    }
    g_source_remove(tick);
    return met;
}

// The Linux layer in process: the program's own start-up context, its shell and its main window
// showing the embedded page, with script evaluation in the top-level document.
class LivePage {
public:
    // Profile folders go to a fresh temporary folder. Fails (check ready()) without a display.
    LivePage();
    ~LivePage();
    LivePage(const LivePage&) = delete;
    LivePage& operator=(const LivePage&) = delete;
    LivePage(LivePage&&) = delete;
    LivePage& operator=(LivePage&&) = delete;

    [[nodiscard]] bool ready() const { return window_ != nullptr; }
    [[nodiscard]] const std::string& failure() const { return failure_; }
    [[nodiscard]] GtkShell& shell() { return *shell_; }
    [[nodiscard]] GtkShellWindow& window() { return *window_; }
    [[nodiscard]] std::string title() const;

    // Runs an async function body in the top-level document and returns its result, which must
    // be JSON-serialisable; a script error comes back as a string starting "script failed".
    nlohmann::json eval(const std::string& body, double seconds = 60);

private:
    std::unique_ptr<GtkShell> shell_;
    std::shared_ptr<GtkShellWindow> window_;
    std::string failure_;
};

}  // namespace qorvi::gtk::testing
