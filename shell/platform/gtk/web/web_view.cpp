#include "platform/gtk/web/web_view.hpp"

#include "bridge/answer_script.hpp"
#include "bridge/page_script.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "platform/gtk/media/media_channel.hpp"
#include "platform/gtk/web/app_scheme.hpp"
#include "platform/gtk/web/menu_downloads.hpp"
#include "platform/gtk/web/navigation_response.hpp"
#include "platform/gtk/web/rendering.hpp"
#include "platform/gtk/web/script_dialogs.hpp"
#include "platform/gtk/web/view_keys.hpp"
#include "platform/gtk/window/popup_window.hpp"
#include "web/desktop_address.hpp"
#include "web/navigation_rule.hpp"

namespace qorvi::gtk {
namespace {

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

WebView::WebView(const WebViewParts& parts, WebViewHost& host, Options options)
    : parts_(parts), host_(host), options_(std::move(options)) {}

Outcome<std::unique_ptr<WebView>> WebView::create(const WebViewParts& parts, WebViewHost& host,
                                                  Options options) {
    auto view = std::make_unique<WebView>(parts, host, std::move(options));
    if (auto built = view->build(); !built) {
        return built.failure();
    }
    return view;
}

WebView::~WebView() {
    // The widget may outlive this object for a moment while its window is destroyed.
    frame_watch_.reset();
    gesture_input_.reset();
    if (view_ != nullptr) {
        g_signal_handlers_disconnect_by_data(content_, this);
        g_signal_handlers_disconnect_by_data(view_, this);
    }
}

Status WebView::build() {
    content_ = webkit_user_content_manager_new();
    const std::string signal =
        "script-message-received::" + std::string(bridge::message_handler_name);
    // Connected before the handler is registered, so no early text is lost.
    g_signal_connect(content_, signal.c_str(), G_CALLBACK(&WebView::on_script_message), this);
    webkit_user_content_manager_register_script_message_handler(
        content_, std::string(bridge::message_handler_name).c_str());
    WebKitUserScript* script =
        webkit_user_script_new(options_.page_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content_, script);
    webkit_user_script_unref(script);
    if (parts_.media != nullptr) {
        parts_.media->install(content_);
    }

    const auto settings = adopt(webkit_settings_new());
    apply_rendering(settings.get(), parts_.rendering);
    // The community frame's media session is the shell's own (see MediaChannel).
    turn_off_engine_media_session(settings.get());
    if (options_.user_agent) {
        webkit_settings_set_user_agent(settings.get(), options_.user_agent->c_str());
    }
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", parts_.context,
                                         "user-content-manager", content_, "settings",
                                         settings.get(), nullptr));
    g_object_unref(content_);  // the view holds it now
    if (view_ == nullptr) {
        return Failure{"the web view cannot be created"};
    }
    if (options_.transparent) {
        const GdkRGBA clear{0, 0, 0, 0};
        webkit_web_view_set_background_color(view_, &clear);
    }
    // Whatever is dragged over the window goes nowhere: no file opens, the page never navigates.
    gtk_drag_dest_unset(GTK_WIDGET(view_));
    g_signal_connect(view_, "web-process-terminated",
                     G_CALLBACK(&WebView::on_web_process_terminated), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebView::on_decide_policy), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(&WebView::on_load_changed), this);
    if (parts_.gestures != nullptr) {
        gesture_input_ = std::make_unique<GestureInput>(view_, *parts_.gestures,
                                                        GestureInput::Page::WithTitleBar);
        offer_menu_downloads(view_, *parts_.gestures);
    }
    // The wheel goes to the view under the pointer.
    g_signal_connect(view_, "scroll-event", G_CALLBACK(&WebView::on_scroll), this);
    if (parts_.popups != nullptr) {
        allow_popups(view_, *parts_.popups);
    }
    if (parts_.dialogs != nullptr) {
        use_own_script_dialogs(view_, *parts_.dialogs);
    }
    if (!parts_.frame_address.empty()) {
        frame_watch_ =
            std::make_unique<FrameWatch>(view_, content_, app_origin, parts_.frame_address);
    }
    return Done{};
}

void WebView::start() {
    load(options_.start_address);
}

void WebView::load(const std::string& address) {
    if (view_ == nullptr) {
        return;
    }
    own_load_ = address;
    webkit_web_view_load_uri(view_, address.c_str());
}

std::string WebView::current_address() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    return uri != nullptr ? uri : "";
}

void WebView::evaluate_script(const std::string& script) {
    if (view_ == nullptr) {
        return;
    }
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

bool WebView::handle_key(const GdkEventKey& event) {
    return view_ != nullptr && handle_view_key(view_, event);
}

std::optional<std::chrono::milliseconds> WebView::pending_reload() const {
    if (reload_.get() == 0) {
        return std::nullopt;
    }
    return reload_wait_;
}

void WebView::on_script_message(WebKitUserContentManager* /*manager*/,
                                WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_string(value) == FALSE) {
        return;
    }
    const GCharPtr text(jsc_value_to_string(value));
    static_cast<WebView*>(self)->host_.on_page_text(text.get());
}

// Only the application origin is shown here; the community frame and whatever it is playing
// stay when something tries to take the window elsewhere. A frame never shows anything of the
// application's scheme, whatever the engine's own rules let through.
gboolean WebView::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION ||
        type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        const std::string address = uri != nullptr ? uri : "";
        // A mail or telephone link, in any frame or aimed at a new window: the desktop's.
        const bool desktop = view->parts_.open_pattern != nullptr &&
                             web::desktop_only_address(address, *view->parts_.open_pattern);
        const bool navigation = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION;
        if (view->parts_.gestures != nullptr && (navigation || desktop)) {
            view->parts_.gestures->navigation_asked(
                address, webkit_navigation_action_is_user_gesture(action) != FALSE);
        }
        if (desktop) {
            webkit_policy_decision_ignore(decision);
            view->open_outside_once(address);
            return TRUE;
        }
        return FALSE;
    }
    return view->decide_response(decision, type);
}

void WebView::open_outside_once(const std::string& address) {
    // Only what the user's own gesture asked for, once per gesture.
    if (parts_.gestures != nullptr && parts_.gestures->spend(address)) {
        if (const auto opened = host_.open_outside(address); !opened) {
            // Else the click would just do nothing, with nowhere saying why.
            evaluate_script(bridge::open_failure_script(address, opened.failure().description));
        }
    }
}

gboolean WebView::decide_response(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    const auto response = navigation_response(decision, type);
    if (!response) {
        return FALSE;
    }
    const std::string& address = response->address;
    if (!response->top_level) {
        if (web::may_show_in_frame_or_popup(address, parts_.app_origin)) {
            return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    if (address == own_load_) {
        return FALSE;
    }
    switch (web::top_level_navigation(address, parts_.app_origin, *parts_.open_pattern)) {
        case web::TopLevelNavigation::Load:
            return FALSE;
        case web::TopLevelNavigation::OpenOutside:
            webkit_policy_decision_ignore(decision);
            open_outside_once(address);
            return TRUE;
        case web::TopLevelNavigation::Drop:
            webkit_policy_decision_ignore(decision);
            return TRUE;
    }
    return FALSE;
}

gboolean WebView::on_scroll(GtkWidget* /*widget*/, GdkEventScroll* event, gpointer self) {
    auto* view = static_cast<WebView*>(self);
    return view->view_ != nullptr && handle_view_scroll(view->view_, *event) ? TRUE : FALSE;
}

// Documents that come without a response (about:blank and the like) are only seen once they are
// in the view: put the page back.
void WebView::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    auto* view = static_cast<WebView*>(self);
    const std::string address = view->current_address();
    const bool own = address == view->own_load_;
    view->own_load_.clear();
    if (!own && !on_origin(address, view->parts_.app_origin)) {
        view->start();
    }
}

void WebView::on_web_process_terminated(WebKitWebView* /*view*/,
                                        WebKitWebProcessTerminationReason /*reason*/,
                                        gpointer self) {
    // The page is the program's whole interface: bring it back rather than leave a blank window,
    // but after a wait that grows while it keeps dying, so such a page cannot busy the machine.
    auto* view = static_cast<WebView*>(self);
    if (view->parts_.media != nullptr) {
        view->parts_.media->forget_session();  // its frame is gone with the process
    }
    if (view->reload_.get() != 0) {
        return;  // one reload is already coming
    }
    view->reload_wait_ = view->reload_backoff_.on_death(web::ReloadBackoff::Clock::now());
    view->reload_ = GlibId<&g_source_remove>(g_timeout_add(
        static_cast<guint>(view->reload_wait_.count()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<WebView*>(data);
            // GLib drops the source on return; the id must not be handed back a second time.
            (void)self->reload_.forget();
            self->start();
            return G_SOURCE_REMOVE;
        },
        view));
}

}  // namespace qorvi::gtk
