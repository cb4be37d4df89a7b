#include "live_page.hpp"

#include "compiled_start.hpp"

namespace qorvi::gtk::testing {
namespace {

void use_temporary_profile() {
    static const std::string home = [] {
        const GCharPtr dir(g_dir_make_tmp("qorvi-live-XXXXXX", nullptr));
        return std::string(dir.get());
    }();
    g_setenv("XDG_DATA_HOME", (home + "/data").c_str(), TRUE);
    g_setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), TRUE);
}

}  // namespace

LivePage::LivePage() {
    use_temporary_profile();
    auto caught = test_support::compiled_start();
    if (!caught) {
        failure_ = "start-up stopped before its run operation";
        return;
    }
    auto& [builder, context] = *caught;
    if (auto ready = start_toolkit(context); !ready) {
        failure_ = ready.failure().description;
        return;
    }
    shell_ = std::make_unique<GtkShell>(std::move(builder), std::move(context));
    for (auto step :
         {&GtkShell::create_web_context, &GtkShell::create_tray, &GtkShell::create_windows}) {
        if (auto done = (shell_.get()->*step)(); !done) {
            failure_ = done.failure().description;
            return;
        }
    }
    auto window = std::dynamic_pointer_cast<GtkShellWindow>(shell_->find_window("halvenro"));
    if (!window) {
        failure_ = "no main window";
        return;
    }
    window_ = std::move(window);
    if (!spin_until([&] { return title() == "Qorvi音乐社区"; })) {
        failure_ = "the page did not start; title is \"" + title() + "\"";
        window_.reset();
    }
}

LivePage::~LivePage() {
    if (window_ && window_->gtk_window() != nullptr) {
        (void)window_->close();
    }
    spin_until([] { return false; }, 0.2);
}

std::string LivePage::title() const {
    const char* t = window_ && window_->web_view() != nullptr
                        ? webkit_web_view_get_title(window_->web_view())
                        : nullptr;
    return t != nullptr ? t : "";
}

nlohmann::json LivePage::eval(const std::string& body, double seconds) {
    struct Call {
        bool done = false;
        std::string text;
    };
    // Shared with the callback, which may come after this call has given up waiting.
    auto call = std::make_shared<Call>();
    const std::string wrapped = "return JSON.stringify(await (async () => {" + body + "})());";
    webkit_web_view_call_async_javascript_function(
        window_->web_view(), wrapped.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
        [](GObject* view, GAsyncResult* result, gpointer data) {
            const std::unique_ptr<std::shared_ptr<Call>> held(
                static_cast<std::shared_ptr<Call>*>(data));
            Call* c = held->get();
            GError* raw = nullptr;
            const ObjectPtr<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
                WEBKIT_WEB_VIEW(view), result, &raw));
            const GErrorPtr error(raw);
            if (value && jsc_value_is_string(value.get())) {
                const GCharPtr text(jsc_value_to_string(value.get()));
                c->text = text.get();
            } else {
                c->text = nlohmann::json("script failed: " +
                                         std::string(error ? error->message : "no value"))
                              .dump();
            }
            c->done = true;
        },
        new std::shared_ptr<Call>(call));
    if (!spin_until([&] { return call->done; }, seconds)) {
        return "script failed: no answer in time";
    }
    return nlohmann::json::parse(call->text, nullptr, false);
}

}  // namespace qorvi::gtk::testing
