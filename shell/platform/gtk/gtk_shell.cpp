#include "platform/gtk/gtk_shell.hpp"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "app/second_start.hpp"
#include "bridge/page_script.hpp"
#include "platform/gtk/app/display_backend.hpp"
#include "platform/gtk/app/embedded_image_memory.hpp"
#include "platform/gtk/app/memory_policy.hpp"
#include "platform/gtk/tray/tray_image.hpp"
#include "platform/gtk/web/rendering.hpp"
#include "web/user_languages.hpp"
#include "window/edge_hit_test.hpp"
#include "window/frame_recovery.hpp"

namespace qorvi::gtk {
namespace {

// The locale names of the environment, most wanted first.
std::vector<std::string_view> locale_names() {
    std::vector<std::string_view> names;
    for (const gchar* const* name = g_get_language_names(); *name != nullptr; ++name) {
        names.emplace_back(*name);
    }
    return names;
}

// A list the engine takes: its texts, then the null that ends it.
std::vector<const gchar*> engine_list(const std::vector<std::string>& texts) {
    std::vector<const gchar*> list;
    list.reserve(texts.size() + 1);
    for (const auto& text : texts) {
        list.push_back(text.c_str());
    }
    list.push_back(nullptr);
    return list;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer handler) {
    static_cast<SchemeHandler*>(handler)->handle(request);
}

gboolean run_task(gpointer task) {
    (*static_cast<runtime::Task*>(task))();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer task) {
    delete static_cast<runtime::Task*>(task);
}

// The engine's web processes publish a media player of their own on the session bus whenever
// media plays, one the program cannot name: its name loses every non-ASCII character and its
// desktop entry stays empty, whatever the settings say. The program publishes its own player, so
// the engine's processes, which the shell starts after this, are given no bus to publish on. The
// shell keeps its own connection, made before, for the whole run, and hands the real address to
// the programs it opens.
ObjectPtr<GDBusConnection> keep_session_bus_from_web_processes(std::string& address) {
    GError* raw = nullptr;
    auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    const GErrorPtr error(raw);
    if (!bus) {
        return bus;  // no bus: nothing for them to publish on either
    }
    if (const char* real = g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
        address = real;
    } else {
        GCharPtr found(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        address = found ? found.get() : "";
    }
    // Only the UI thread runs yet besides idle pool workers, none of which reads the environment.
    g_setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", TRUE);
    return bus;
}

}  // namespace

Status start_toolkit(const StartupContext& context) {
    // Names the desktop matches windows and launchers by.
    g_set_prgname(context.identity.identifier.c_str());
    static std::once_flag named;  // GLib allows the name to be set once per process
    std::call_once(named, [&] { g_set_application_name(context.identity.product_name.c_str()); });
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        const char* display = std::getenv("DISPLAY");
        return Failure{std::string("cannot open the display") +
                       (display != nullptr ? std::string(" \"") + display + "\"" : "")};
    }
    // After the toolkit is up, which would otherwise capitalise the name into the class.
    gdk_set_program_class(context.identity.identifier.c_str());
    const auto icon = pixbuf_from_rgba(context.window_icon);
    if (!icon) {
        return Failure{"the window icon image cannot be used"};
    }
    gtk_window_set_default_icon(icon.get());
    release_embedded_image_pages();
    return Done{};
}

GtkShell::GtkShell(ShellBuilder builder, StartupContext context)
    : builder_(std::move(builder)),
      context_(std::move(context)),
      ui_thread_(std::this_thread::get_id()),
      token_(bridge::new_message_token()),
      frame_address_(window::community_frame_address(context_.community_url)),
      popup_rules_{context_.identity.product_name, parse_address(app_origin).value_or(Address{}),
                   &gestures_},
      bridge_(context_.settings.page_access, context_.open_pattern, app_origin) {}

GtkShell::~GtkShell() = default;

Status GtkShell::create_web_context() {
    rendering_ = machine_rendering();
    for (auto set : {prepare_engine(rendering_.rendering), prepare_engine_memory()}) {
        if (set) {
            engine_variables_.push_back(std::move(*set));
        }
    }
    const std::string& id = context_.identity.identifier;
    const GCharPtr data_dir(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
    const GCharPtr cache_dir(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
    bus_ = keep_session_bus_from_web_processes(bus_address_);
    const auto data = adopt(webkit_website_data_manager_new(
        "base-data-directory", data_dir.get(), "base-cache-directory", cache_dir.get(), nullptr));
    // The community site is third-party to our page; its login must still stick.
    webkit_website_data_manager_set_itp_enabled(data.get(), FALSE);
    WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(data.get());
    const GCharPtr cookie_file(g_build_filename(data_dir.get(), "cookies.sqlite", nullptr));
    webkit_cookie_manager_set_persistent_storage(cookies, cookie_file.get(),
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);

    web_context_ = adopt(webkit_web_context_new_with_website_data_manager(data.get()));
    if (!web_context_) {
        return Failure{"the web context cannot be created"};
    }
    const auto names = locale_names();
    if (const auto languages = web::preferred_languages(names); !languages.empty()) {
        webkit_web_context_set_preferred_languages(web_context_.get(),
                                                   engine_list(languages).data());
    }
    // Misspellings underlined in the site's text fields, with suggestions in the context menu, in
    // whichever of the user's languages has a dictionary installed (the engine skips the rest).
    if (const auto spelling = web::spelling_languages(names); !spelling.empty()) {
        webkit_web_context_set_spell_checking_enabled(web_context_.get(), TRUE);
        webkit_web_context_set_spell_checking_languages(web_context_.get(),
                                                        engine_list(spelling).data());
    }

    scheme_handler_ =
        std::make_unique<SchemeHandler>(store::PageStore(context_.assets, app_origin), "localhost",
                                        store::IconFontStore(app_origin));
    webkit_web_context_register_uri_scheme(web_context_.get(), app_scheme, &on_scheme_request,
                                           scheme_handler_.get(), nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, app_scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, app_scheme);
    // Only documents of the scheme itself may load it: web documents can neither frame, navigate
    // to, fetch nor embed the page's origin, which would put them beside the bridge.
    webkit_security_manager_register_uri_scheme_as_display_isolated(security, app_scheme);

    // Downloads from every view of the context, popups included, go through one saver.
    notifications_ = std::make_unique<DesktopNotifications>(
        context_.identity.product_name, id,
        [this](const std::string& folder) { (void)open_with_default_handler(folder); });
    downloads_ = std::make_unique<DownloadSaver>(web_context_.get(), *notifications_, gestures_);
    media_ = std::make_unique<MediaChannel>(
        bus_.get(), MediaPlayer::Identity{context_.identity.product_name, id},
        origin_of(context_.community_url), app_origin,
        [this] { (void)app::handle_second_start(*this); });
    return Done{};
}

Status GtkShell::create_tray() {
    if (!builder_.tray) {
        return Done{};
    }
    auto made = TrayIcon::create(*builder_.tray, std::move(context_.tray_icon), context_.identity,
                                 [this](const tray::TrayEvent& event) {
                                     for (const auto& handler : builder_.tray_handlers) {
                                         handler(*this, event);
                                     }
                                 });
    if (!made) {
        return made.failure();
    }
    tray_ = std::move(made).value();
    return Done{};
}

Status GtkShell::create_windows() {
    std::vector<std::string> labels;
    for (const auto& settings : context_.settings.windows) {
        labels.push_back(settings.label);
    }
    dialog_rules_ = DialogRules{popup_rules_.app_origin, context_.community_url,
                                context_.identity.product_name};
    popup_rules_.dialogs = &dialog_rules_;
    view_parts_ = WebViewParts{
        .context = web_context_.get(),
        .rendering = rendering_.rendering,
        .media = media_.get(),
        .popups = &popup_rules_,
        .gestures = &gestures_,
        .open_pattern = &context_.open_pattern,
        .dialogs = &dialog_rules_,
        .app_origin = popup_rules_.app_origin,
        .frame_address = frame_address_,
    };
    for (const auto& settings : context_.settings.windows) {
        // "index.html" and other paths name addresses on the page's origin.
        const bool absolute = settings.page.find("://") != std::string::npos;
        const std::string start = absolute ? settings.page
                                  : settings.page == "index.html"
                                      ? std::string(app_origin) + "/"
                                      : std::string(app_origin) + "/" + settings.page;
        auto window =
            GtkShellWindow::create(*this, settings, view_parts_,
                                   bridge::page_script(token_, labels, settings.label, app_origin,
                                                       origin_of(context_.community_url)),
                                   start);
        if (!window) {
            return window.failure();
        }
        windows_[settings.label] = std::move(window).value();
    }
    // Every document, frames included, prefers the dark colour scheme. Set once the first loads
    // are under way: the toolkit reloads its whole theme for it, which would otherwise hold up
    // the first load by tens of milliseconds, and the engine's processes are still starting now.
    // The engine hands the preference on to them before it gives them any document.
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    return Done{};
}

int GtkShell::run_loop() {
    if (!windows_.empty()) {
        loop_ = g_main_loop_new(nullptr, FALSE);
        g_main_loop_run(loop_);
        g_main_loop_unref(loop_);
        loop_ = nullptr;
    }
    if (downloads_) {
        downloads_->discard_unfinished();
    }
    return exit_status_;
}

void GtkShell::on_second_start(const std::string& token) {
    use_startup_token(gdk_display_get_default(), token);
    // Nothing to bring back once the window is closing: the process is about to end.
    (void)app::handle_second_start(*this);
}

std::shared_ptr<runtime::WindowHandle> GtkShell::find_window(std::string_view label) {
    const auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

void GtkShell::run_on_ui_thread(runtime::Task task) {
    if (on_ui_thread()) {
        task();
        return;
    }
    g_idle_add_full(G_PRIORITY_DEFAULT, &run_task, new runtime::Task(std::move(task)), &free_task);
}

void GtkShell::spawn(runtime::Task task) {
    pool_.spawn(std::move(task));
}

Status GtkShell::open_with_default_handler(std::string address) {
    // The handler gets the session bus the shell's own web processes are kept from.
    const auto launch = adopt(g_app_launch_context_new());
    if (!bus_address_.empty()) {
        g_app_launch_context_setenv(launch.get(), "DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str());
    }
    for (const auto& name : engine_variables_) {
        g_app_launch_context_unsetenv(launch.get(), name.c_str());
    }
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(address.c_str(), launch.get(), &raw) == FALSE) {
        const GErrorPtr error(raw);
        return Failure{error ? error->message : "no handler for this address"};
    }
    return Done{};
}

void GtkShell::exit_process(int status) {
    if (tray_) {
        tray_->flush();  // the tray menu's "quit" is still owed its reply
    }
    if (downloads_) {
        downloads_->discard_unfinished();
    }
    std::fflush(nullptr);
    _exit(status);
}

void GtkShell::on_page_text(const std::shared_ptr<GtkShellWindow>& window, std::string_view text) {
    const auto body = bridge::strip_token(text, token_);
    if (!body) {
        return;  // not from a top-level document of ours: a frame, or a forged text
    }
    if (*body == window::left_mouse_down_text || *body == window::mouse_move_text) {
        window->on_mouse_text(*body);
        return;
    }
    bridge_.handle_message(*this, window, *body);
}

Status GtkShell::open_outside(const std::string& address) {
    return open_with_default_handler(address);
}

void GtkShell::on_window_destroyed(const std::string& label) {
    windows_.erase(label);
    if (windows_.empty()) {
        // The last window is gone; nothing declines the exit, the tray included.
        exit_status_ = 0;
        if (loop_ != nullptr) {
            g_main_loop_quit(loop_);
        }
    }
}

}  // namespace qorvi::gtk
