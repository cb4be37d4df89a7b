#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/window_settings.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/web/frame_watch.hpp"
#include "runtime/window_handle.hpp"
#include "web/reload_backoff.hpp"
#include "window/edge_hit_test.hpp"

namespace qorvi::gtk {

class GtkShell;

// One top-level window with its web view. The widgets belong to GTK; this object tracks them
// until the window is destroyed, after which every operation reports that the window is gone.
class GtkShellWindow final : public runtime::WindowHandle,
                             public std::enable_shared_from_this<GtkShellWindow> {
public:
    static Outcome<std::shared_ptr<GtkShellWindow>> create(GtkShell& shell,
                                                           const app::WindowSettings& settings,
                                                           WebKitWebContext* context,
                                                           const std::string& page_script,
                                                           const std::string& start_address);

    GtkShellWindow(GtkShell& shell, app::WindowSettings settings);

    [[nodiscard]] std::string label() const override { return settings_.label; }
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

    // Loads an address of the program's own choosing, which the top-level rule lets through.
    void load(const std::string& address);

    // The edge-resize rule for one of the page's two mouse texts.
    void on_mouse_text(std::string_view text);

    [[nodiscard]] GtkWindow* gtk_window() const { return window_; }
    [[nodiscard]] WebKitWebView* web_view() const { return web_view_; }
    // The wait of a reload that a dead web process has scheduled, while it is still to come.
    [[nodiscard]] std::optional<std::chrono::milliseconds> pending_reload() const;

private:
    Status build(WebKitWebContext* context, const std::string& page_script);
    void centre();
    Status gone() const;
    void set_resize_cursor(const std::optional<window::ResizeCursor>& cursor);

    static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                  gpointer self);
    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_user_input(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);

    GtkShell& shell_;
    app::WindowSettings settings_;
    GtkWindow* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    std::string start_address_;
    std::string own_load_;  // the address load() asked for, until it is in the window
    bool resize_cursor_shown_ = false;
    web::ReloadBackoff reload_backoff_;
    std::chrono::milliseconds reload_wait_{0};
    GlibId<&g_source_remove> reload_;          // the scheduled reload, if any
    std::unique_ptr<FrameWatch> frame_watch_;  // the community frame's, in the main window
};

}  // namespace qorvi::gtk
