#include "platform/gtk/app/single_instance.hpp"

namespace qorvi::gtk {

namespace {

// The hand-over that carries the second start's startup token. A plain activation cannot: GIO's
// application class passes no launcher data on to its "activate" handlers.
constexpr const char* present_action = "present";

}  // namespace

SingleInstance::SingleInstance(ObjectPtr<GApplication> app, OnSecondStart on_second_start)
    : app_(std::move(app)),
      on_second_start_(std::move(on_second_start)),
      activate_handler_(
          g_signal_connect(app_.get(), "activate", G_CALLBACK(&SingleInstance::on_activate), this)),
      present_(adopt(g_simple_action_new(present_action, G_VARIANT_TYPE_STRING))) {
    g_signal_connect(present_.get(), "activate", G_CALLBACK(&SingleInstance::on_present), this);
    g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(present_.get()));
}

SingleInstance::~SingleInstance() {
    g_action_map_remove_action(G_ACTION_MAP(app_.get()), present_action);
    g_signal_handlers_disconnect_by_data(present_.get(), this);
    g_signal_handler_disconnect(app_.get(), activate_handler_);
}

Outcome<std::unique_ptr<SingleInstance>> SingleInstance::claim(const std::string& identifier,
                                                               OnSecondStart on_second_start) {
    if (g_application_id_is_valid(identifier.c_str()) == FALSE) {
        return Failure{"\"" + identifier + "\" is not a valid application identifier"};
    }
    // No command line is taken, so none is forwarded: a second start only says "activate".
    auto app = adopt(g_application_new(identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS));
    if (!app) {
        return Failure{"the application object cannot be created"};
    }
    std::unique_ptr<SingleInstance> instance(
        new SingleInstance(std::move(app), std::move(on_second_start)));
    GError* raw = nullptr;
    // Without a session bus this succeeds as a process of its own, as a start always did.
    if (g_application_register(instance->app_.get(), nullptr, &raw) == FALSE) {
        const GErrorPtr error(raw);
        return Failure{std::string("cannot register with the session: ") +
                       (error ? error->message : "unknown error")};
    }
    return instance;
}

bool SingleInstance::another_runs() const {
    return g_application_get_is_remote(app_.get()) != FALSE;
}

void SingleInstance::hand_over(const std::string& token) {
    GApplication* app = app_.get();
    g_action_group_activate_action(G_ACTION_GROUP(app), present_action,
                                   g_variant_new_string(token.c_str()));
    if (GDBusConnection* bus = g_application_get_dbus_connection(app)) {
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
}

void SingleInstance::on_activate(GApplication* /*app*/, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->on_second_start_) {
        instance->on_second_start_({});
    }
}

void SingleInstance::on_present(GSimpleAction* /*action*/, GVariant* token, gpointer self) {
    auto* instance = static_cast<SingleInstance*>(self);
    if (instance->on_second_start_) {
        instance->on_second_start_(g_variant_get_string(token, nullptr));
    }
}

}  // namespace qorvi::gtk
