#pragma once

#include <webkit2/webkit2.h>

#include <array>
#include <map>
#include <string>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "window/frame_loads.hpp"
#include "window/frame_recovery.hpp"

namespace qorvi::gtk {

// Watches the main window's community frame. The engine shows nothing for a frame whose document
// failed and tells the page nothing either, which would leave a see-through hole in the window: so
// the shell follows the frame document's own load, draws its error view over the frame's area when
// the load fails or no answer begins in time, and reloads the frame as window::FrameRecovery says:
// after a growing wait, and at once when the user asks, the network comes back or the machine
// wakes from sleep.
//
// The engine reports every resource of every frame alike (resource-load-started): the site's own
// fetches, images, scripts and workers, and its nested frames, may ask for the frame's very
// address. A load is followed only when it is a frame's navigation: the engine decided a
// navigation to the frame's address (decide-policy) and the request it then starts is the
// document of a frame (its fetch metadata, which no page script can set, says "iframe"; a fetch
// says "empty"). Which frame's, window::FrameLoads tells, from the word of the shell's frame world
// each time the community frame itself starts a web document (window::frame_document_script).
class FrameWatch {
public:
    // `frame_address` is the address the page's frame loads, exactly as the engine spells it.
    FrameWatch(WebKitWebView* view, WebKitUserContentManager* content,
               const std::string& app_origin, std::string frame_address);
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;
    FrameWatch(FrameWatch&&) = delete;
    FrameWatch& operator=(FrameWatch&&) = delete;
    ~FrameWatch();

private:
    static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_resource_started(WebKitWebView* view, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self);
    static void on_failed(WebKitWebResource* resource, GError* error, gpointer self);
    static void on_tls_failed(WebKitWebResource* resource, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self);
    static void on_finished(WebKitWebResource* resource, gpointer self);
    static void on_response(GObject* resource, GParamSpec* property, gpointer self);
    static void on_retry_asked(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                               gpointer self);
    static void on_frame_document(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                                  gpointer self);
    static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
    static void on_network_property(GObject* monitor, GParamSpec* property, gpointer self);
    static void on_system_bus(GObject* source, GAsyncResult* result, gpointer self);

    void follow(WebKitWebResource* resource);
    void wait_for_answer();
    void forget_ended();
    void interrupted(WebKitWebResource* resource);
    void engine_failed(WebKitWebResource* resource, window::FrameFailure failure);
    void fail(window::FrameFailure failure);
    void answered();
    void retry();
    void evaluate(const std::string& script);

    WebKitWebView* view_;
    ObjectPtr<WebKitUserContentManager> content_;
    std::string frame_address_;
    window::FrameRecovery recovery_;
    window::FrameLoads loads_;
    std::map<window::FrameLoads::Load, ObjectPtr<WebKitWebResource>> resources_;  // followed
    bool late_ = false;        // the wait for an answer ran out: the view is up, a retry set
    bool view_shown_ = false;  // the error view is over the frame
    window::FrameFailure last_failure_ = window::FrameFailure::Other;  // what the view says
    gulong policy_handler_ = 0;
    gulong load_handler_ = 0;
    gulong started_handler_ = 0;
    gulong retry_handler_ = 0;
    gulong document_handler_ = 0;
    std::array<gulong, 3> network_handlers_;
    GlibId<&g_source_remove> answer_wait_;
    GlibId<&g_source_remove> retry_wait_;
    CancellablePtr system_bus_;
    SignalSubscription wake_;
};

}  // namespace qorvi::gtk
