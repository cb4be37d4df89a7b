#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bridge/page_bridge.hpp"
#include "common/address.hpp"
#include "platform/gtk/download/desktop_notifications.hpp"
#include "platform/gtk/download/download_saver.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "platform/gtk/media/media_channel.hpp"
#include "platform/gtk/tray/tray_icon.hpp"
#include "platform/gtk/web/app_scheme.hpp"
#include "platform/gtk/web/scheme_handler.hpp"
#include "platform/gtk/web/script_dialogs.hpp"
#include "platform/gtk/web/web_view.hpp"
#include "platform/gtk/window/popup_window.hpp"
#include "platform/gtk/window/shell_window.hpp"
#include "runtime/task_pool.hpp"
#include "startup_context.hpp"
#include "web/gesture_ledger.hpp"
#include "web/rendering_policy.hpp"

namespace qorvi::gtk {

// Opens the display and sets what every window of the run shares: the program's names and the
// default window icon.
Status start_toolkit(const StartupContext& context);

// The running program on Linux: owns the web context, the windows and the task pool, and is the
// application handle the portable rules act through.
class GtkShell final : public runtime::AppHandle, public WindowHost {
public:
    GtkShell(ShellBuilder builder, StartupContext context);
    GtkShell(const GtkShell&) = delete;
    GtkShell& operator=(const GtkShell&) = delete;
    GtkShell(GtkShell&&) = delete;
    GtkShell& operator=(GtkShell&&) = delete;
    ~GtkShell() override;

    // The steps of the run operation after the toolkit is up.
    Status create_web_context();
    // Before the windows, so a window can already tell whether hiding would lose it.
    Status create_tray();
    Status create_windows();
    // Runs the loop until the last window is gone; returns the exit status.
    int run_loop();
    // The program was started again while this one runs.
    // `token` lets the raised window take the focus where the desktop asks for one.
    void on_second_start(const std::string& token);

    std::shared_ptr<runtime::WindowHandle> find_window(std::string_view label) override;
    void run_on_ui_thread(runtime::Task task) override;
    void spawn(runtime::Task task) override;
    Status open_with_default_handler(std::string address) override;
    [[noreturn]] void exit_process(int status) override;

    void on_page_text(const std::shared_ptr<GtkShellWindow>& window,
                      std::string_view text) override;
    Status open_outside(const std::string& address) override;
    void on_window_destroyed(const std::string& label) override;

    [[nodiscard]] const StartupContext& context() const { return context_; }
    // How every web view of the run draws; chosen before the first one.
    [[nodiscard]] const web::RenderingChoice& rendering() const { return rendering_; }
    [[nodiscard]] bool on_ui_thread() const { return std::this_thread::get_id() == ui_thread_; }
    // Whether a tray icon is on screen now, to bring a hidden window back from.
    [[nodiscard]] bool tray_shown() const override { return tray_ && tray_->shown(); }

private:
    ShellBuilder builder_;
    StartupContext context_;
    std::thread::id ui_thread_;
    std::string token_;
    std::string frame_address_;
    web::GestureLedger gestures_;
    PopupRules popup_rules_;
    DialogRules dialog_rules_;  // for every view's dialogs; set with the windows
    bridge::PageBridge bridge_;
    std::unique_ptr<SchemeHandler> scheme_handler_;
    ObjectPtr<WebKitWebContext> web_context_;
    std::unique_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<DownloadSaver> downloads_;
    ObjectPtr<GDBusConnection> bus_;             // held for the run: see create_web_context
    std::string bus_address_;                    // the session bus, for programs the shell starts
    std::vector<std::string> engine_variables_;  // set for the engine only, not for them
    std::unique_ptr<MediaChannel> media_;
    WebViewParts view_parts_;  // for every window's view; complete once the windows are made
    web::RenderingChoice rendering_;
    std::map<std::string, std::shared_ptr<GtkShellWindow>, std::less<>> windows_;
    std::unique_ptr<TrayIcon> tray_;
    runtime::TaskPool pool_{2};
    GMainLoop* loop_ = nullptr;  // only while run_loop runs
    int exit_status_ = 0;
};

}  // namespace qorvi::gtk
