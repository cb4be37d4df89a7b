// The baselines for start-up, memory and CPU: a bare GTK window with one web view and nothing of
// the program around it, drawing as the program would on this machine.
//   bare_window <built page folder>   the same built page, from a custom scheme
//   bare_window <http address>        a site, loaded directly as a browser would
//   bare_window --rendering           prints the choice ("software (no usable render node)")

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "platform/gtk/web/rendering.hpp"

namespace {

void serve(WebKitURISchemeRequest* request, gpointer folder) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    const std::string file = std::string(static_cast<const char*>(folder)) + path;
    gchar* data = nullptr;
    gsize size = 0;
    if (g_file_get_contents(file.c_str(), &data, &size, nullptr) == FALSE) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    const char* type = g_str_has_suffix(path.c_str(), ".js")    ? "text/javascript"
                       : g_str_has_suffix(path.c_str(), ".css") ? "text/css"
                       : g_str_has_suffix(path.c_str(), ".svg") ? "image/svg+xml"
                                                                : "text/html";
    GInputStream* stream =
        g_memory_input_stream_new_from_data(data, static_cast<gssize>(size), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(size), type);
    g_object_unref(stream);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const std::string target = argv[1];
    const auto rendering = qorvi::gtk::machine_rendering();
    if (target == "--rendering") {
        std::printf("%s (%s)\n",
                    rendering.rendering == qorvi::web::Rendering::Software
                        ? "software, hardware acceleration off"
                        : "the engine's default, hardware acceleration on",
                    rendering.reason.c_str());
        return 0;
    }
    const bool site = target.starts_with("http://") || target.starts_with("https://");
    gtk_init(nullptr, nullptr);
    (void)qorvi::gtk::prepare_engine(rendering.rendering);
    WebKitWebContext* context = webkit_web_context_get_default();
    if (!site) {
        webkit_web_context_register_uri_scheme(context, "bare", &serve, argv[1], nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(
            webkit_web_context_get_security_manager(context), "bare");
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare window");
    gtk_window_set_default_size(GTK_WINDOW(window), 1520, 780);
    // The page reads its window label while starting; that much it needs to run at all.
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    if (!site) {
        WebKitUserScript* script = webkit_user_script_new(
            "window.__VESSA_METADATA__={__windows:[{label:'halvenro'}],__currentWindow:{label:'"
            "halvenro'}};",
            WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
            nullptr, nullptr);
        webkit_user_content_manager_add_script(content, script);
        webkit_user_script_unref(script);
    }
    WebKitSettings* settings = webkit_settings_new();
    qorvi::gtk::apply_rendering(settings, rendering.rendering);
    GtkWidget* view =
        GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                "user-content-manager", content, nullptr));
    g_object_unref(settings);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), site ? argv[1] : "bare://localhost/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
