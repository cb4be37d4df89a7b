#pragma once

#include <webkit2/webkit2.h>

#include <array>
#include <string>

#include "platform/gtk/glib/glib_handles.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "window/frame_recovery.hpp"

namespace qorvi::gtk {

// Watches the main window's community frame. The engine shows nothing for a frame whose document
// failed and tells the page nothing either, which would leave a see-through hole in the window: so
// the shell follows the frame document's own load, draws its error view over the frame's area when
// the load fails or no answer begins in time, and reloads the frame as window::FrameRecovery says:
// after a growing wait, and at once when the user asks, the network comes back or the machine
// wakes from sleep.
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
    static void on_resource_started(WebKitWebView* view, WebKitWebResource* resource,
                                    WebKitURIRequest* request, gpointer self);
    static void on_failed(WebKitWebResource* resource, GError* error, gpointer self);
    static void on_tls_failed(WebKitWebResource* resource, GTlsCertificate* certificate,
                              GTlsCertificateFlags errors, gpointer self);
    static void on_finished(WebKitWebResource* resource, gpointer self);
    static void on_response(GObject* resource, GParamSpec* spec, gpointer self);
    static void on_retry_asked(WebKitUserContentManager* manager, WebKitJavascriptResult* result,
                               gpointer self);
    static void on_network_changed(GNetworkMonitor* monitor, gboolean available, gpointer self);
    static void on_network_property(GObject* monitor, GParamSpec* spec, gpointer self);
    static void on_system_bus(GObject* source, GAsyncResult* result, gpointer self);

    void follow(WebKitWebResource* resource);
    void wait_for_answer();
    void drop_resource();
    void engine_failed(window::FrameFailure failure);
    void fail(window::FrameFailure failure);
    void answered();
    void retry();
    void evaluate(const std::string& script);

    WebKitWebView* view_;
    ObjectPtr<WebKitUserContentManager> content_;
    std::string frame_address_;
    window::FrameRecovery recovery_;
    ObjectPtr<WebKitWebResource> resource_;  // the latest load of the frame's document
    bool failed_ = false;                    // the engine reported its failure
    bool late_ = false;                      // its answer did not begin in time
    gulong started_handler_ = 0;
    gulong retry_handler_ = 0;
    std::array<gulong, 3> network_handlers_;
    GlibId<&g_source_remove> answer_wait_;
    GlibId<&g_source_remove> retry_wait_;
    CancellablePtr system_bus_;
    SignalSubscription wake_;
};

}  // namespace qorvi::gtk
