#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gtk/gtk_shell.hpp"
#include "runtime/window_shell.hpp"

namespace qorvi::runtime {
namespace {

gtk::ObjectPtr<GdkPixbuf> pixbuf_from(const app::RgbaImage& image) {
    // The pixbuf keeps its own copy, so the image may go away.
    const gtk::GBytesPtr bytes(g_bytes_new(image.pixels.data(), image.pixels.size()));
    return gtk::adopt(gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                static_cast<int>(image.width),
                                                static_cast<int>(image.height),
                                                static_cast<int>(image.width * 4)));
}

}  // namespace

Failure run(ShellBuilder builder, StartupContext context) {
    // Names the desktop matches windows and launchers by.
    g_set_prgname(context.identity.identifier.c_str());
    g_set_application_name(context.identity.product_name.c_str());
    gdk_set_program_class(context.identity.identifier.c_str());
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        const char* display = std::getenv("DISPLAY");
        return Failure{std::string("cannot open the display") +
                       (display != nullptr ? std::string(" \"") + display + "\"" : "")};
    }
    // Every document, frames included, then prefers the dark colour scheme.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);

    const auto icon = pixbuf_from(context.window_icon);
    if (!icon) {
        return Failure{"the window icon image cannot be used"};
    }
    gtk_window_set_default_icon(icon.get());

    auto shell = std::make_unique<gtk::GtkShell>(std::move(builder), std::move(context));
    if (auto made = shell->create_web_context(); !made) {
        return made.failure();
    }
    if (auto made = shell->create_windows(); !made) {
        return made.failure();
    }
    const int status = shell->run_loop();
    // The loop has ended with the last window; end here without unwinding the engine's objects.
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace qorvi::runtime
