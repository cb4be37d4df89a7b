#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/window_settings.hpp"
#include "platform/gtk/web/web_view.hpp"
#include "platform/gtk/window/find_bar.hpp"
#include "runtime/window_handle.hpp"
#include "window/edge_hit_test.hpp"

namespace qorvi::gtk {

class GtkShellWindow;

// What a window asks of the program that runs it.
class WindowHost {
public:
    WindowHost() = default;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;
    WindowHost(WindowHost&&) = delete;
    WindowHost& operator=(WindowHost&&) = delete;

    // Whether a tray icon is on screen now, to bring a hidden window back from.
    [[nodiscard]] virtual bool tray_shown() const = 0;
    // A text the window's top-level document posted.
    virtual void on_page_text(const std::shared_ptr<GtkShellWindow>& window,
                              std::string_view text) = 0;
    virtual Status open_outside(const std::string& address) = 0;
    virtual void on_window_destroyed(const std::string& label) = 0;

protected:
    ~WindowHost() = default;
};

// One top-level window, hosting its web view. The widgets belong to GTK; this object tracks them
// until the window is destroyed, after which every operation reports that the window is gone.
class GtkShellWindow final : public runtime::WindowHandle,
                             public WebViewHost,
                             public std::enable_shared_from_this<GtkShellWindow> {
public:
    static Outcome<std::shared_ptr<GtkShellWindow>> create(WindowHost& host,
                                                           const app::WindowSettings& settings,
                                                           const WebViewParts& parts,
                                                           const std::string& page_script,
                                                           const std::string& start_address);

    GtkShellWindow(WindowHost& host, app::WindowSettings settings);
    GtkShellWindow(const GtkShellWindow&) = delete;
    GtkShellWindow& operator=(const GtkShellWindow&) = delete;
    GtkShellWindow(GtkShellWindow&&) = delete;
    GtkShellWindow& operator=(GtkShellWindow&&) = delete;
    ~GtkShellWindow() override;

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

    // The edge-resize rule for one of the page's two mouse texts.
    void on_mouse_text(std::string_view text);

    [[nodiscard]] GtkWindow* gtk_window() const { return window_; }
    // The window's content; none once the window is gone.
    [[nodiscard]] WebView* view() const { return view_.get(); }
    [[nodiscard]] WebKitWebView* web_view() const { return view_ ? view_->view() : nullptr; }

private:
    Status build(const WebViewParts& parts, const std::string& page_script,
                 const std::string& start_address);
    void centre();
    [[nodiscard]] Status gone() const;
    void set_resize_cursor(const std::optional<window::ResizeCursor>& cursor);

    void on_page_text(std::string_view text) override;
    Status open_outside(const std::string& address) override;

    static void on_destroy(GtkWidget* widget, gpointer self);
    static gboolean on_key(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean on_button(GtkWidget* widget, GdkEventButton* event, gpointer self);

    WindowHost& host_;
    app::WindowSettings settings_;
    GtkWindow* window_ = nullptr;
    std::unique_ptr<WebView> view_;
    std::unique_ptr<FindBar> find_bar_;  // over the view
    bool resize_cursor_shown_ = false;
};

}  // namespace qorvi::gtk
