#include "platform/gtk/window/shell_window.hpp"

#include "bridge/answer_script.hpp"
#include "bridge/page_script.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "platform/gtk/gtk_shell.hpp"
#include "platform/gtk/web/input_kind.hpp"
#include "platform/gtk/web/navigation_response.hpp"
#include "platform/gtk/web/rendering.hpp"
#include "platform/gtk/web/view_keys.hpp"
#include "platform/gtk/window/popup_window.hpp"
#include "web/gesture_ledger.hpp"
#include "web/navigation_rule.hpp"
#include "window/geometry.hpp"

namespace qorvi::gtk {
namespace {

const char* cursor_name(window::ResizeCursor cursor) {
    switch (cursor) {
        case window::ResizeCursor::West:
            return "w-resize";
        case window::ResizeCursor::East:
            return "e-resize";
        case window::ResizeCursor::North:
            return "n-resize";
        case window::ResizeCursor::NorthWest:
            return "nw-resize";
        case window::ResizeCursor::NorthEast:
            return "ne-resize";
        case window::ResizeCursor::South:
            return "s-resize";
        case window::ResizeCursor::SouthWest:
            return "sw-resize";
        case window::ResizeCursor::SouthEast:
            return "se-resize";
    }
    return "default";
}

std::optional<GdkWindowEdge> edge_for(window::HitResult hit) {
    switch (hit) {
        case window::HitResult::Left:
            return GDK_WINDOW_EDGE_WEST;
        case window::HitResult::Right:
            return GDK_WINDOW_EDGE_EAST;
        case window::HitResult::Top:
            return GDK_WINDOW_EDGE_NORTH;
        case window::HitResult::TopLeft:
            return GDK_WINDOW_EDGE_NORTH_WEST;
        case window::HitResult::TopRight:
            return GDK_WINDOW_EDGE_NORTH_EAST;
        case window::HitResult::Bottom:
            return GDK_WINDOW_EDGE_SOUTH;
        case window::HitResult::BottomLeft:
            return GDK_WINDOW_EDGE_SOUTH_WEST;
        case window::HitResult::BottomRight:
            return GDK_WINDOW_EDGE_SOUTH_EAST;
        case window::HitResult::Client:
        case window::HitResult::Nowhere:
            return std::nullopt;
    }
    return std::nullopt;
}

GdkDevice* pointer_of(GtkWidget* widget) {
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    return seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
}

// The pointer in root-window coordinates (GTK's logical pixels).
std::optional<window::Point> pointer_position(GtkWidget* widget) {
    GdkDevice* pointer = pointer_of(widget);
    if (pointer == nullptr) {
        return std::nullopt;
    }
    window::Point p;
    gdk_device_get_position(pointer, nullptr, &p.x, &p.y);
    return p;
}

bool primary_button_down(GtkWidget* widget) {
    GdkDevice* pointer = pointer_of(widget);
    GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(widget));
    if (pointer == nullptr || root == nullptr) {
        return false;
    }
    GdkModifierType state{};
    gdk_device_get_state(pointer, root, nullptr, &state);
    return (state & GDK_BUTTON1_MASK) != 0;
}

void turn_off_engine_media_session(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) == "MediaSession") {
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
}

}  // namespace

GtkShellWindow::GtkShellWindow(GtkShell& shell, app::WindowSettings settings)
    : shell_(shell), settings_(std::move(settings)) {}

Outcome<std::shared_ptr<GtkShellWindow>> GtkShellWindow::create(GtkShell& shell,
                                                                const app::WindowSettings& settings,
                                                                WebKitWebContext* context,
                                                                const std::string& page_script,
                                                                const std::string& start_address) {
    auto window = std::make_shared<GtkShellWindow>(shell, settings);
    window->start_address_ = start_address;
    if (auto built = window->build(context, page_script); !built) {
        return built.failure();
    }
    return window;
}

Status GtkShellWindow::build(WebKitWebContext* context, const std::string& page_script) {
    GtkWidget* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    if (widget == nullptr) {
        return Failure{"the window cannot be created"};
    }
    window_ = GTK_WINDOW(widget);
    gtk_window_set_title(window_, settings_.title.c_str());
    gtk_window_set_decorated(window_, settings_.decorations ? TRUE : FALSE);
    gtk_window_set_resizable(window_, settings_.resizable ? TRUE : FALSE);
    gtk_window_set_deletable(window_, settings_.closable ? TRUE : FALSE);
    gtk_window_set_keep_above(window_, settings_.always_on_top ? TRUE : FALSE);
    gtk_window_set_skip_taskbar_hint(window_, settings_.skip_taskbar ? TRUE : FALSE);
    gtk_window_set_default_size(window_, static_cast<int>(settings_.initial_size.width),
                                static_cast<int>(settings_.initial_size.height));
    GdkGeometry limits{};
    int hints = 0;
    if (const auto min = settings_.min_size.effective()) {
        limits.min_width = static_cast<int>(min->width);
        limits.min_height = static_cast<int>(min->height);
        hints |= GDK_HINT_MIN_SIZE;
    }
    if (const auto max = settings_.max_size.effective()) {
        limits.max_width = static_cast<int>(max->width);
        limits.max_height = static_cast<int>(max->height);
        hints |= GDK_HINT_MAX_SIZE;
    }
    gtk_window_set_geometry_hints(window_, nullptr, &limits, static_cast<GdkWindowHints>(hints));

    if (settings_.transparent) {
        // Without a compositor the transparent pixels show black; that is the display's limit.
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(widget))) {
            gtk_widget_set_visual(widget, visual);
        }
        gtk_widget_set_app_paintable(widget, TRUE);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string signal =
        "script-message-received::" + std::string(bridge::message_handler_name);
    // Connected before the handler is registered, so no early text is lost.
    g_signal_connect(content, signal.c_str(), G_CALLBACK(&GtkShellWindow::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(
        content, std::string(bridge::message_handler_name).c_str());
    WebKitUserScript* script =
        webkit_user_script_new(page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    if (MediaChannel* media = shell_.media()) {
        media->install(content);
    }

    const auto view_settings = adopt(webkit_settings_new());
    apply_rendering(view_settings.get(), shell_.rendering().rendering);
    // The community frame's media session is the shell's own (see MediaChannel).
    turn_off_engine_media_session(view_settings.get());
    web_view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                             "user-content-manager", content, "settings",
                                             view_settings.get(), nullptr));
    g_object_unref(content);  // the web view holds it now
    if (settings_.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(web_view_, &clear);
    }
    if (settings_.user_agent) {
        webkit_settings_set_user_agent(webkit_web_view_get_settings(web_view_),
                                       settings_.user_agent->c_str());
    }
    // Whatever is dragged over the window goes nowhere: no file opens, the page never navigates.
    gtk_drag_dest_unset(GTK_WIDGET(web_view_));
    g_signal_connect(web_view_, "web-process-terminated",
                     G_CALLBACK(&GtkShellWindow::on_web_process_terminated), this);
    g_signal_connect(web_view_, "decide-policy", G_CALLBACK(&GtkShellWindow::on_decide_policy),
                     this);
    g_signal_connect(web_view_, "load-changed", G_CALLBACK(&GtkShellWindow::on_load_changed), this);
    for (const char* input : {"button-press-event", "key-press-event", "touch-event"}) {
        g_signal_connect(web_view_, input, G_CALLBACK(&GtkShellWindow::on_user_input), this);
    }
    allow_popups(web_view_, shell_.popup_rules());
    if (const std::string& frame = shell_.community_frame_address(); !frame.empty()) {
        frame_watch_ = std::make_unique<FrameWatch>(
            web_view_, webkit_web_view_get_user_content_manager(web_view_), app_origin, frame);
    }
    // The window sees every key first, whichever element of the page or frame has the focus;
    // the wheel goes to the view under the pointer.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkShellWindow::on_key), this);
    g_signal_connect(web_view_, "scroll-event", G_CALLBACK(&GtkShellWindow::on_scroll), this);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_view_));
    g_signal_connect(window_, "destroy", G_CALLBACK(&GtkShellWindow::on_destroy), this);

    load(start_address_);
    gtk_widget_realize(widget);
    if (settings_.center) {
        centre();
    }
    if (settings_.maximized) {
        gtk_window_maximize(window_);
    }
    if (settings_.visible) {
        gtk_widget_show_all(widget);
        if (settings_.focused) {
            gtk_window_present(window_);
        }
    } else {
        gtk_widget_show(GTK_WIDGET(web_view_));
    }
    gtk_widget_grab_focus(GTK_WIDGET(web_view_));
    return Done{};
}

void GtkShellWindow::centre() {
    GtkWidget* widget = GTK_WIDGET(window_);
    GdkDisplay* display = gtk_widget_get_display(widget);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(widget));
    if (monitor == nullptr) {
        monitor = gdk_display_get_primary_monitor(display);
    }
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);  // the whole display, panels included
    GdkRectangle work{};
    gdk_monitor_get_workarea(monitor, &work);
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(window_, &width, &height);
    const auto min = settings_.min_size.effective();
    const window::Size minimum{min ? static_cast<int>(min->width) : 0,
                               min ? static_cast<int>(min->height) : 0};
    // Fitted to a display too small for it, the whole window stays on screen.
    const auto at = window::fit_window({area.x, area.y, area.x + area.width, area.y + area.height},
                                       {work.x, work.y, work.x + work.width, work.y + work.height},
                                       {width, height}, minimum);
    if (at.width() != width || at.height() != height) {
        gtk_window_resize(window_, at.width(), at.height());
    }
    gtk_window_move(window_, at.left, at.top);
}

Status GtkShellWindow::gone() const {
    return Failure{"window \"" + settings_.label + "\" no longer exists"};
}

Outcome<bool> GtkShellWindow::is_visible() {
    if (window_ == nullptr) {
        return gone().failure();
    }
    return gtk_widget_get_visible(GTK_WIDGET(window_)) != FALSE;
}

Status GtkShellWindow::show() {
    if (window_ == nullptr) {
        return gone();
    }
    gtk_widget_show(GTK_WIDGET(window_));
    gtk_window_present(window_);
    return Done{};
}

Status GtkShellWindow::hide() {
    if (window_ == nullptr) {
        return gone();
    }
    if (!shell_.tray_shown()) {
        // With no tray icon to bring it back from, a hidden window would be lost for good.
        gtk_window_iconify(window_);
        return Done{};
    }
    gtk_widget_hide(GTK_WIDGET(window_));
    return Done{};
}

Outcome<bool> GtkShellWindow::is_maximized() {
    if (window_ == nullptr) {
        return gone().failure();
    }
    return gtk_window_is_maximized(window_) != FALSE;
}

Outcome<bool> GtkShellWindow::is_resizable() {
    if (window_ == nullptr) {
        return gone().failure();
    }
    return gtk_window_get_resizable(window_) != FALSE;
}

Status GtkShellWindow::maximize() {
    if (window_ == nullptr) {
        return gone();
    }
    gtk_window_maximize(window_);
    return Done{};
}

Status GtkShellWindow::unmaximize() {
    if (window_ == nullptr) {
        return gone();
    }
    gtk_window_unmaximize(window_);
    return Done{};
}

Status GtkShellWindow::close() {
    if (window_ == nullptr) {
        return gone();
    }
    // Nothing declines a close: the window goes at once.
    gtk_widget_destroy(GTK_WIDGET(window_));
    return Done{};
}

Status GtkShellWindow::start_dragging() {
    if (window_ == nullptr) {
        return gone();
    }
    const auto at = pointer_position(GTK_WIDGET(window_));
    if (!at) {
        return Failure{"there is no pointer to move the window with"};
    }
    // The request comes a round trip after the press. A quick tap has been released by then, and
    // a move begun now would carry the window along until the next click.
    if (!primary_button_down(GTK_WIDGET(window_))) {
        return Done{};
    }
    gtk_window_begin_move_drag(window_, 1, at->x, at->y, GDK_CURRENT_TIME);
    return Done{};
}

Outcome<std::string> GtkShellWindow::current_address() {
    if (web_view_ == nullptr) {
        return gone().failure();
    }
    const char* uri = webkit_web_view_get_uri(web_view_);
    return std::string(uri != nullptr ? uri : "");
}

Status GtkShellWindow::evaluate_script(std::string script) {
    if (web_view_ == nullptr) {
        return gone();
    }
    webkit_web_view_evaluate_javascript(web_view_, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return Done{};
}

void GtkShellWindow::load(const std::string& address) {
    if (web_view_ == nullptr) {
        return;
    }
    own_load_ = address;
    webkit_web_view_load_uri(web_view_, address.c_str());
}

void GtkShellWindow::set_resize_cursor(const std::optional<window::ResizeCursor>& cursor) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_view_));
    if (target == nullptr) {
        return;
    }
    if (cursor) {
        const auto shape =
            adopt(gdk_cursor_new_from_name(gdk_window_get_display(target), cursor_name(*cursor)));
        gdk_window_set_cursor(target, shape.get());
        resize_cursor_shown_ = true;
    } else if (resize_cursor_shown_) {
        // Back from the edge: give the page its own cursor again.
        gdk_window_set_cursor(target, nullptr);
        resize_cursor_shown_ = false;
    }
}

void GtkShellWindow::on_mouse_text(std::string_view text) {
    if (window_ == nullptr || settings_.decorations || gtk_window_get_resizable(window_) == FALSE ||
        gtk_window_is_maximized(window_) != FALSE) {
        return;
    }
    GtkWidget* widget = GTK_WIDGET(window_);
    const auto cursor = pointer_position(widget);
    GdkWindow* native = gtk_widget_get_window(widget);
    if (!cursor || native == nullptr) {
        return;
    }
    // Work in device pixels, as the rule is written for them.
    const int scale = gtk_widget_get_scale_factor(widget);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(native, &frame);
    const window::Rect outer{frame.x * scale, frame.y * scale, (frame.x + frame.width) * scale,
                             (frame.y + frame.height) * scale};
    const auto hit = window::edge_hit_test({cursor->x * scale, cursor->y * scale}, outer,
                                           static_cast<unsigned>(96 * scale));
    set_resize_cursor(window::cursor_for(hit));
    if (text == window::left_mouse_down_text && primary_button_down(widget)) {
        if (const auto edge = edge_for(hit)) {
            gtk_window_begin_resize_drag(window_, *edge, 1, cursor->x, cursor->y, GDK_CURRENT_TIME);
        }
    }
}

void GtkShellWindow::on_script_message(WebKitUserContentManager* /*manager*/,
                                       WebKitJavascriptResult* result, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (window->window_ == nullptr || jsc_value_is_string(value) == FALSE) {
        return;
    }
    const GCharPtr text(jsc_value_to_string(value));
    window->shell_.on_page_text(window->shared_from_this(), text.get());
}

void GtkShellWindow::on_destroy(GtkWidget* /*widget*/, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    const auto keep = window->shared_from_this();
    if (window->web_view_ != nullptr) {
        g_signal_handlers_disconnect_by_data(
            webkit_web_view_get_user_content_manager(window->web_view_), self);
        g_signal_handlers_disconnect_by_data(window->web_view_, self);
    }
    window->frame_watch_.reset();
    window->window_ = nullptr;
    window->web_view_ = nullptr;
    window->reload_.reset();
    window->shell_.on_window_destroyed(window->settings_.label);
}

// Only the application origin is shown here; the community frame and whatever it is playing
// stay when something tries to take the window elsewhere. A frame never shows anything of the
// application's scheme, whatever the engine's own rules let through.
gboolean GtkShellWindow::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                          WebKitPolicyDecisionType type, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        window->shell_.gestures().navigation_asked(
            uri != nullptr ? uri : "", webkit_navigation_action_is_user_gesture(action) != FALSE);
        return FALSE;
    }
    const auto response = navigation_response(decision, type);
    if (!response) {
        return FALSE;
    }
    GtkShell& shell = window->shell_;
    const std::string& address = response->address;
    if (!response->top_level) {
        if (web::may_show_in_frame_or_popup(address, shell.app_origin_address())) {
            return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (address == window->own_load_) {
        return FALSE;
    }
    switch (web::top_level_navigation(address, shell.app_origin_address(),
                                      shell.context().open_pattern)) {
        case web::TopLevelNavigation::Load:
            return FALSE;
        case web::TopLevelNavigation::OpenOutside:
            webkit_policy_decision_ignore(decision);
            // Only what the user's own gesture asked for, once per gesture.
            if (window->shell_.gestures().spend(address)) {
                if (const auto opened = shell.open_with_default_handler(address); !opened) {
                    // Else the click would just do nothing, with nowhere saying why.
                    (void)window->evaluate_script(
                        bridge::open_failure_script(address, opened.failure().description));
                }
            }
            return TRUE;
        case web::TopLevelNavigation::Drop:
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    return FALSE;
}

// A real press, key or touch on the view: where a user's gesture starts.
gboolean GtkShellWindow::on_user_input(GtkWidget* /*widget*/, GdkEvent* event, gpointer self) {
    if (const auto kind = input_kind(event)) {
        static_cast<GtkShellWindow*>(self)->shell_.gestures().user_input(
            *kind, web::GestureLedger::Clock::now());
    }
    return FALSE;  // the page still gets it
}

gboolean GtkShellWindow::on_key(GtkWidget* /*widget*/, GdkEventKey* event, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    return window->web_view_ != nullptr && handle_view_key(window->web_view_, *event) ? TRUE
                                                                                      : FALSE;
}

gboolean GtkShellWindow::on_scroll(GtkWidget* /*widget*/, GdkEventScroll* event, gpointer self) {
    auto* window = static_cast<GtkShellWindow*>(self);
    return window->web_view_ != nullptr && handle_view_scroll(window->web_view_, *event) ? TRUE
                                                                                         : FALSE;
}

// Documents that come without a response (about:blank and the like) are only seen once they are
// in the window: put the page back.
void GtkShellWindow::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    auto* window = static_cast<GtkShellWindow*>(self);
    const char* uri = webkit_web_view_get_uri(view);
    const std::string address(uri != nullptr ? uri : "");
    const bool own = address == window->own_load_;
    window->own_load_.clear();
    if (!own && !on_origin(address, window->shell_.app_origin_address())) {
        window->load(window->start_address_);
    }
}

std::optional<std::chrono::milliseconds> GtkShellWindow::pending_reload() const {
    if (reload_.get() == 0) {
        return std::nullopt;
    }
    return reload_wait_;
}

void GtkShellWindow::on_web_process_terminated(WebKitWebView* /*view*/,
                                               WebKitWebProcessTerminationReason /*reason*/,
                                               gpointer self) {
    // The page is the program's whole interface: bring it back rather than leave a blank window,
    // but after a wait that grows while it keeps dying, so such a page cannot busy the machine.
    auto* window = static_cast<GtkShellWindow*>(self);
    if (MediaChannel* media = window->shell_.media()) {
        media->forget_session();  // its frame is gone with the process
    }
    if (window->reload_.get() != 0) {
        return;  // one reload is already coming
    }
    window->reload_wait_ = window->reload_backoff_.on_death(web::ReloadBackoff::Clock::now());
    window->reload_ = GlibId<&g_source_remove>(g_timeout_add(
        static_cast<guint>(window->reload_wait_.count()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<GtkShellWindow*>(data);
            // GLib drops the source on return; the id must not be handed back a second time.
            (void)self->reload_.forget();
            self->load(self->start_address_);
            return G_SOURCE_REMOVE;
        },
        window));
}

}  // namespace qorvi::gtk
