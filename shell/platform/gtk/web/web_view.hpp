#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/open_pattern.hpp"
#include "common/address.hpp"
#include "common/outcome.hpp"
#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/web/frame_watch.hpp"
#include "platform/gtk/web/gesture_input.hpp"
#include "web/gesture_ledger.hpp"
#include "web/reload_backoff.hpp"
#include "web/rendering_policy.hpp"

namespace qorvi::gtk {

class MediaChannel;
struct PopupRules;
struct DialogRules;

// What every web view of the run shares. The shell keeps all of it for the whole run.
struct WebViewParts {
    WebKitWebContext* context = nullptr;
    web::Rendering rendering = web::Rendering::EngineDefault;
    MediaChannel* media = nullptr;  // the community frame's media session, in the main window
    const PopupRules* popups = nullptr;
    web::GestureLedger* gestures = nullptr;
    const app::OpenPattern* open_pattern = nullptr;
    const DialogRules* dialogs = nullptr;  // what a document's dialogs are titled by
    Address app_origin;
    std::string frame_address;  // the community frame's; empty in a build without a site
};

// What a web view asks of the window that hosts it.
class WebViewHost {
public:
    WebViewHost() = default;
    WebViewHost(const WebViewHost&) = delete;
    WebViewHost& operator=(const WebViewHost&) = delete;
    WebViewHost(WebViewHost&&) = delete;
    WebViewHost& operator=(WebViewHost&&) = delete;

    // A text the view's top-level document posted to the shell.
    virtual void on_page_text(std::string_view text) = 0;
    // Hands an address the user's gesture asked for to the desktop's default handler.
    virtual Status open_outside(const std::string& address) = 0;

protected:
    ~WebViewHost() = default;
};

// The content of one window: the engine's view with the shell's scripts and message handler, its
// settings, the rule of what it may show and the recovery when its document or its web process
// is lost. The widget belongs to GTK once a window holds it; this object goes before it does.
class WebView {
public:
    struct Options {
        std::string page_script;
        std::string start_address;
        bool transparent = false;
        std::optional<std::string> user_agent;
    };

    static Outcome<std::unique_ptr<WebView>> create(const WebViewParts& parts, WebViewHost& host,
                                                    Options options);

    WebView(const WebViewParts& parts, WebViewHost& host, Options options);
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;
    WebView(WebView&&) = delete;
    WebView& operator=(WebView&&) = delete;
    ~WebView();

    [[nodiscard]] WebKitWebView* view() const { return view_; }
    [[nodiscard]] GtkWidget* widget() const { return GTK_WIDGET(view_); }

    // Loads the address the view starts from.
    void start();
    // Loads an address of the program's own choosing, which the top-level rule lets through.
    void load(const std::string& address);
    [[nodiscard]] std::string current_address() const;
    void evaluate_script(const std::string& script);
    // The browser keys the view answers wherever the focus is inside it; true when acted on.
    bool handle_key(const GdkEventKey& event);
    // The wait of a reload that a dead web process has scheduled, while it is still to come.
    [[nodiscard]] std::optional<std::chrono::milliseconds> pending_reload() const;

private:
    Status build();

    static void on_script_message(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                  gpointer self);
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static gboolean on_scroll(GtkWidget* widget, GdkEventScroll* event, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view,
                                          WebKitWebProcessTerminationReason reason, gpointer self);

    gboolean decide_response(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
    // Hands `address` to the desktop if a gesture of the user's not yet spent asked for it.
    void open_outside_once(const std::string& address);

    const WebViewParts& parts_;
    WebViewHost& host_;
    Options options_;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_ = nullptr;  // the view's; held by it
    std::string own_load_;  // the address load() asked for, until it is in the view
    web::ReloadBackoff reload_backoff_;
    std::chrono::milliseconds reload_wait_{0};
    GlibId<&g_source_remove> reload_;          // the scheduled reload, if any
    std::unique_ptr<FrameWatch> frame_watch_;  // the community frame's, in the main window
    std::unique_ptr<GestureInput> gesture_input_;
};

}  // namespace qorvi::gtk
