#include "platform/gtk/web/frame_watch.hpp"

#include <libsoup/soup.h>

#include <array>

#include "window/frame_document.hpp"
#include "window/frame_error_view.hpp"

namespace qorvi::gtk {
namespace {

using window::FrameFailure;

FrameFailure failure_of(const GError* error) {
    if (error == nullptr) {
        return FrameFailure::Other;
    }
    if (error->domain == G_RESOLVER_ERROR) {
        return FrameFailure::NameNotResolved;
    }
    if (error->domain == G_TLS_ERROR) {
        return FrameFailure::Tls;
    }
    if (error->domain == G_IO_ERROR) {
        switch (error->code) {
            case G_IO_ERROR_CONNECTION_REFUSED:
                return FrameFailure::Refused;
            case G_IO_ERROR_HOST_NOT_FOUND:
                return FrameFailure::NameNotResolved;
            case G_IO_ERROR_HOST_UNREACHABLE:
            case G_IO_ERROR_NETWORK_UNREACHABLE:
                return FrameFailure::Unreachable;
            case G_IO_ERROR_TIMED_OUT:
                return FrameFailure::NoAnswer;
            case G_IO_ERROR_CONNECTION_CLOSED:
            case G_IO_ERROR_PARTIAL_INPUT:
                return FrameFailure::Dropped;
            default:
                break;
        }
    }
    return FrameFailure::Other;
}

// Failures that are no failure of the site: a load replaced by another (a retry, a reload) or
// turned into something else by a policy (a download).
bool is_interruption(const GError* error) {
    return error != nullptr && ((error->domain == WEBKIT_NETWORK_ERROR &&
                                 error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
                                error->domain == WEBKIT_POLICY_ERROR);
}

// Whether a request is the document of a frame's navigation, by the fetch metadata the engine
// gives it and no page script can set. Without any (the engine sends none to an address that is
// not potentially trustworthy, such as plain http to a remote host) the navigation the engine
// decided just before is all there is to go by.
bool is_frame_document(WebKitURIRequest* request) {
    SoupMessageHeaders* headers = webkit_uri_request_get_http_headers(request);
    const char* destination =
        headers != nullptr ? soup_message_headers_get_one(headers, "Sec-Fetch-Dest") : nullptr;
    return destination == nullptr || g_ascii_strcasecmp(destination, "iframe") == 0 ||
           g_ascii_strcasecmp(destination, "frame") == 0;
}

window::FrameLoads::Load load_of(WebKitWebResource* resource) {
    return reinterpret_cast<window::FrameLoads::Load>(resource);
}

void add_world_script(WebKitUserContentManager* content, const std::string& source,
                      WebKitUserContentInjectedFrames frames, const std::string& world) {
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr,
        nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

guint milliseconds(std::chrono::milliseconds wait) {
    return static_cast<guint>(wait.count());
}

}  // namespace

FrameWatch::FrameWatch(WebKitWebView* view, WebKitUserContentManager* content,
                       const std::string& app_origin, std::string frame_address)
    : view_(view),
      content_(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content))),
      frame_address_(std::move(frame_address)),
      policy_handler_(
          g_signal_connect(view, "decide-policy", G_CALLBACK(&FrameWatch::on_decide_policy), this)),
      load_handler_(
          g_signal_connect(view, "load-changed", G_CALLBACK(&FrameWatch::on_load_changed), this)),
      started_handler_(g_signal_connect(view, "resource-load-started",
                                        G_CALLBACK(&FrameWatch::on_resource_started), this)),
      network_handlers_{
          // Where the network monitor watches the kernel's routes, it says so by this signal;
          // where it asks the network manager, only by its two properties.
          g_signal_connect(g_network_monitor_get_default(), "network-changed",
                           G_CALLBACK(&FrameWatch::on_network_changed), this),
          g_signal_connect(g_network_monitor_get_default(), "notify::network-available",
                           G_CALLBACK(&FrameWatch::on_network_property), this),
          g_signal_connect(g_network_monitor_get_default(), "notify::connectivity",
                           G_CALLBACK(&FrameWatch::on_network_property), this)} {
    const std::string world(window::frame_view_world_name);
    const std::string handler(window::frame_view_handler_name);
    const std::string document_handler(window::frame_document_handler_name);
    // Connected before the channels exist, so no early text is lost. Only scripts of the
    // shell's world can post to them.
    retry_handler_ = g_signal_connect(content, ("script-message-received::" + handler).c_str(),
                                      G_CALLBACK(&FrameWatch::on_retry_asked), this);
    document_handler_ =
        g_signal_connect(content, ("script-message-received::" + document_handler).c_str(),
                         G_CALLBACK(&FrameWatch::on_frame_document), this);
    webkit_user_content_manager_register_script_message_handler_in_world(content, handler.c_str(),
                                                                         world.c_str());
    webkit_user_content_manager_register_script_message_handler_in_world(
        content, document_handler.c_str(), world.c_str());
    add_world_script(content, window::frame_error_view_script(app_origin),
                     WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, world);
    add_world_script(content, window::frame_document_script(app_origin),
                     WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES, world);

    // Waking from sleep: the network may look unchanged, but the site has been away.
    system_bus_ = new_cancellable();
    g_bus_get(G_BUS_TYPE_SYSTEM, system_bus_.get(), &FrameWatch::on_system_bus, this);
}

FrameWatch::~FrameWatch() {
    for (const auto& [load, resource] : resources_) {
        g_signal_handlers_disconnect_by_data(resource.get(), this);
    }
    for (const gulong handler : {policy_handler_, load_handler_, started_handler_}) {
        g_signal_handler_disconnect(view_, handler);
    }
    g_signal_handler_disconnect(content_.get(), retry_handler_);
    g_signal_handler_disconnect(content_.get(), document_handler_);
    for (const gulong handler : network_handlers_) {
        g_signal_handler_disconnect(g_network_monitor_get_default(), handler);
    }
}

gboolean FrameWatch::on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    auto* watch = static_cast<FrameWatch*>(self);
    // A redirect goes on in the load that is followed already.
    if (uri != nullptr && uri == watch->frame_address_ &&
        webkit_navigation_action_is_redirect(action) == FALSE) {
        watch->loads_.navigation_decided();
    }
    return FALSE;
}

// The page's own document changed (a reload, a restart after its web process died): its frame
// starts again from nothing, the old frame's loads and waits went with the old document, and so
// did the view.
void FrameWatch::on_load_changed(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer self) {
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    auto* watch = static_cast<FrameWatch*>(self);
    watch->loads_.page_changed();
    watch->forget_ended();
    watch->answer_wait_.reset();
    watch->retry_wait_.reset();
    watch->late_ = false;
    watch->view_shown_ = false;
}

void FrameWatch::on_resource_started(WebKitWebView* /*view*/, WebKitWebResource* resource,
                                     WebKitURIRequest* request, gpointer self) {
    const char* uri = webkit_uri_request_get_uri(request);
    auto* watch = static_cast<FrameWatch*>(self);
    if (uri != nullptr && uri == watch->frame_address_ && is_frame_document(request) &&
        watch->loads_.document_requested(load_of(resource))) {
        watch->follow(resource);
    }
}

void FrameWatch::follow(WebKitWebResource* resource) {
    g_signal_connect(resource, "failed", G_CALLBACK(&FrameWatch::on_failed), this);
    g_signal_connect(resource, "failed-with-tls-errors", G_CALLBACK(&FrameWatch::on_tls_failed),
                     this);
    g_signal_connect(resource, "finished", G_CALLBACK(&FrameWatch::on_finished), this);
    g_signal_connect(resource, "notify::response", G_CALLBACK(&FrameWatch::on_response), this);
    resources_[load_of(resource)] =
        ObjectPtr<WebKitWebResource>(WEBKIT_WEB_RESOURCE(g_object_ref(resource)));
    forget_ended();  // the oldest, should there be too many
    if (loads_.fills_frame(load_of(resource))) {
        // Until it answers, the frame shows nothing at all.
        retry_wait_.reset();
        recovery_.load_started();
        late_ = false;
        wait_for_answer();
    }
}

// Lets go of the resources of loads no longer followed.
void FrameWatch::forget_ended() {
    std::erase_if(resources_, [this](const auto& entry) {
        if (loads_.follows(entry.first)) {
            return false;
        }
        g_signal_handlers_disconnect_by_data(entry.second.get(), this);
        return true;
    });
}

void FrameWatch::wait_for_answer() {
    answer_wait_ = GlibId<&g_source_remove>(g_timeout_add(
        milliseconds(window::FrameRecovery::answer_limit),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<FrameWatch*>(data);
            (void)self->answer_wait_.forget();  // GLib drops the source on return
            self->late_ = true;
            self->fail(FrameFailure::NoAnswer);
            return G_SOURCE_REMOVE;
        },
        this));
}

void FrameWatch::on_failed(WebKitWebResource* resource, GError* error, gpointer self) {
    auto* watch = static_cast<FrameWatch*>(self);
    if (is_interruption(error)) {
        watch->interrupted(resource);
    } else {
        watch->engine_failed(resource, failure_of(error));
    }
}

// A load that ends without an answer, replaced or turned into something else, takes its wait
// with it: whatever replaced it is followed on its own.
void FrameWatch::interrupted(WebKitWebResource* resource) {
    const bool waited = loads_.interrupted(load_of(resource));
    forget_ended();
    if (!waited || late_) {
        return;
    }
    answer_wait_.reset();
    if (view_shown_) {
        // A retry that came to nothing: the view stays, and so does its next retry.
        fail(last_failure_);
    }
}

void FrameWatch::on_tls_failed(WebKitWebResource* resource, GTlsCertificate* /*certificate*/,
                               GTlsCertificateFlags /*errors*/, gpointer self) {
    static_cast<FrameWatch*>(self)->engine_failed(resource, FrameFailure::Tls);
}

// The engine reports "finished" after a failure too, which the loads know.
void FrameWatch::on_finished(WebKitWebResource* resource, gpointer self) {
    auto* watch = static_cast<FrameWatch*>(self);
    const auto meaning = watch->loads_.finished(load_of(resource));
    watch->forget_ended();
    if (meaning == window::FrameLoads::Meaning::Answered) {
        watch->answered();
    }
}

// The answer has begun: from here on the engine reports how the document ends.
void FrameWatch::on_response(GObject* resource, GParamSpec* /*property*/, gpointer self) {
    auto* watch = static_cast<FrameWatch*>(self);
    if (watch->loads_.fills_frame(load_of(WEBKIT_WEB_RESOURCE(resource)))) {
        watch->answer_wait_.reset();
    }
}

// A TLS failure is reported twice; the loads count it once. A load that does not count fails over
// a document that stays in place, and the user loses nothing.
void FrameWatch::engine_failed(WebKitWebResource* resource, FrameFailure failure) {
    const auto meaning = loads_.failed(load_of(resource));
    forget_ended();
    if (meaning == window::FrameLoads::Meaning::Failed && !late_) {  // else the view is up already
        fail(failure);
    }
}

void FrameWatch::fail(FrameFailure failure) {
    answer_wait_.reset();
    view_shown_ = true;
    last_failure_ = failure;
    evaluate(window::show_frame_error_script(window::failure_reason(failure)));
    retry_wait_ = GlibId<&g_source_remove>(g_timeout_add(
        milliseconds(recovery_.failed()),
        [](gpointer data) -> gboolean {
            auto* self = static_cast<FrameWatch*>(data);
            (void)self->retry_wait_.forget();
            self->retry();
            return G_SOURCE_REMOVE;
        },
        this));
}

void FrameWatch::answered() {
    answer_wait_.reset();
    retry_wait_.reset();
    recovery_.answered();
    late_ = false;
    view_shown_ = false;
    evaluate(window::hide_frame_error_script());
}

void FrameWatch::retry() {
    if (!recovery_.retry_now()) {
        return;  // a load is under way, or the frame is live
    }
    retry_wait_.reset();
    // From now on a load is under way, whatever else asks for a retry before the engine starts
    // it. Should none start (the page has no frame yet), the wait for its answer runs out and
    // the frame is retried later.
    recovery_.load_started();
    loads_.retry_asked();
    late_ = false;
    wait_for_answer();
    evaluate(window::reload_frame_script(frame_address_));
}

void FrameWatch::evaluate(const std::string& script) {
    const std::string world(window::frame_view_world_name);
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                        world.c_str(), nullptr, nullptr, nullptr, nullptr);
}

void FrameWatch::on_retry_asked(WebKitUserContentManager* /*manager*/,
                                WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_string(value) == FALSE) {
        return;
    }
    const GCharPtr text(jsc_value_to_string(value));
    if (text && std::string_view(text.get()) == window::frame_view_retry_text) {
        static_cast<FrameWatch*>(self)->retry();
    }
}

void FrameWatch::on_frame_document(WebKitUserContentManager* /*manager*/,
                                   WebKitJavascriptResult* result, gpointer self) {
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    if (jsc_value_is_string(value) == FALSE) {
        return;
    }
    const GCharPtr address(jsc_value_to_string(value));
    auto* watch = static_cast<FrameWatch*>(self);
    watch->loads_.frame_document_started();
    for (const auto& [load, resource] : watch->resources_) {
        const char* loaded = webkit_web_resource_get_uri(resource.get());
        if (address && loaded != nullptr && std::string_view(address.get()) == loaded) {
            watch->loads_.started(load);
            if (watch->loads_.fills_frame(load)) {
                watch->answer_wait_.reset();
            }
        }
    }
}

void FrameWatch::on_network_changed(GNetworkMonitor* /*monitor*/, gboolean available,
                                    gpointer self) {
    if (available != FALSE) {
        static_cast<FrameWatch*>(self)->retry();
    }
}

void FrameWatch::on_network_property(GObject* monitor, GParamSpec* /*property*/, gpointer self) {
    on_network_changed(G_NETWORK_MONITOR(monitor),
                       g_network_monitor_get_network_available(G_NETWORK_MONITOR(monitor)), self);
}

void FrameWatch::on_system_bus(GObject* /*source*/, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    const auto bus = adopt(g_bus_get_finish(result, &raw));
    const GErrorPtr error(raw);
    if (!bus) {
        return;  // cancelled with the watch, or no system bus: no word of waking then
    }
    auto* watch = static_cast<FrameWatch*>(self);
    watch->wake_ = SignalSubscription(
        bus.get(),
        g_dbus_connection_signal_subscribe(
            bus.get(), "org.freedesktop.login1", "org.freedesktop.login1.Manager",
            "PrepareForSleep", "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection* /*bus*/, const gchar* /*sender*/, const gchar* /*path*/,
               const gchar* /*interface*/, const gchar* /*signal*/, GVariant* parameters,
               gpointer data) {
                gboolean going_to_sleep = TRUE;
                if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")) != FALSE) {
                    g_variant_get(parameters, "(b)", &going_to_sleep);
                }
                if (going_to_sleep == FALSE) {
                    static_cast<FrameWatch*>(data)->retry();
                }
            },
            watch, nullptr));
}

}  // namespace qorvi::gtk
