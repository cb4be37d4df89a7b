#include "platform/gtk/media/media_player.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace qorvi::gtk {
namespace {

constexpr const char* object_path = "/org/mpris/MediaPlayer2";
constexpr const char* root_interface = "org.mpris.MediaPlayer2";
constexpr const char* player_interface = "org.mpris.MediaPlayer2.Player";
constexpr const char* no_track = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

constexpr const char* player_xml = R"xml(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg name="Offset" type="x" direction="in"/></method>
    <method name="SetPosition">
      <arg name="TrackId" type="o" direction="in"/><arg name="Position" type="x" direction="in"/>
    </method>
    <method name="OpenUri"><arg name="Uri" type="s" direction="in"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="read"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="read"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)xml";

// Properties the desktop is told of whenever the session changes.
constexpr std::string_view changing_properties[] = {"PlaybackStatus", "Metadata", "CanGoNext",
                                                    "CanGoPrevious",  "CanPlay",  "CanPause"};

std::optional<media::PlayerCommand> command_of(std::string_view method) {
    using media::PlayerCommand;
    for (const auto& [name, command] :
         {std::pair{"Play", PlayerCommand::Play}, std::pair{"Pause", PlayerCommand::Pause},
          std::pair{"PlayPause", PlayerCommand::PlayPause}, std::pair{"Next", PlayerCommand::Next},
          std::pair{"Previous", PlayerCommand::Previous}, std::pair{"Stop", PlayerCommand::Stop}}) {
        if (method == name) {
            return command;
        }
    }
    return std::nullopt;
}

// "org.mpris.MediaPlayer2.com.halvenro.pc": each element of the identifier is already a valid
// bus name element; anything else becomes "_".
std::string player_bus_name(const std::string& desktop_entry) {
    std::string name = "org.mpris.MediaPlayer2.";
    for (const char c : desktop_entry) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
        name.push_back(ok ? c : '_');
    }
    return name;
}

}  // namespace

MediaPlayer::MediaPlayer(GDBusConnection* connection, Identity identity,
                         const media::MediaSession& session, Command command, Raise raise)
    : connection_(G_DBUS_CONNECTION(g_object_ref(connection))),
      identity_(std::move(identity)),
      session_(session),
      command_(std::move(command)),
      raise_(std::move(raise)),
      bus_name_(player_bus_name(identity_.desktop_entry)) {}

MediaPlayer::~MediaPlayer() = default;

void MediaPlayer::session_changed() {
    if (!session_.active()) {
        withdraw();
        return;
    }
    if (!object_.exported()) {
        publish();
        return;
    }
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    for (const auto name : changing_properties) {
        g_variant_builder_add(&changed, "{sv}", std::string(name).c_str(), player_property(name));
    }
    g_dbus_connection_emit_signal(connection_.get(), nullptr, object_path,
                                  "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}as)", player_interface, &changed, nullptr),
                                  nullptr);
}

void MediaPlayer::publish() {
    auto exported = DbusObject::export_on(
        connection_.get(), object_path, player_xml, "the media player",
        {.method = [this](const DbusObject::Call& c) { call(c); },
         .property = [this](std::string_view interface,
                            std::string_view name) { return property(interface, name); }});
    if (!exported) {
        g_warning("%s", exported.failure().description.c_str());
        return;
    }
    object_ = std::move(exported).value();
    // The object is there before the name, so whoever sees the name finds the player.
    name_ = OwnedBusName(connection_.get(), bus_name_);
}

void MediaPlayer::withdraw() {
    name_.reset();
    object_.reset();
}

void MediaPlayer::call(const DbusObject::Call& call) {
    if (const auto command = command_of(call.method)) {
        g_dbus_method_invocation_return_value(call.invocation, nullptr);
        command_(*command);
        return;
    }
    if (call.method == "Raise") {
        g_dbus_method_invocation_return_value(call.invocation, nullptr);
        raise_();
        return;
    }
    if (call.method == "Seek" || call.method == "SetPosition") {
        // CanSeek is false: the desktop should not ask, and asking does nothing.
        g_dbus_method_invocation_return_value(call.invocation, nullptr);
        return;
    }
    // Quit (CanQuit is false) and OpenUri (no schemes supported).
    g_dbus_method_invocation_return_error(call.invocation, G_DBUS_ERROR, G_DBUS_ERROR_NOT_SUPPORTED,
                                          "%s is not supported by this player",
                                          std::string(call.method).c_str());
}

GVariant* MediaPlayer::property(std::string_view interface, std::string_view name) const {
    return interface == root_interface ? root_property(name) : player_property(name);
}

GVariant* MediaPlayer::root_property(std::string_view name) const {
    if (name == "CanQuit" || name == "HasTrackList") {
        return g_variant_new_boolean(FALSE);
    }
    if (name == "CanRaise") {
        return g_variant_new_boolean(TRUE);
    }
    if (name == "Identity") {
        return g_variant_new_string(identity_.name.c_str());
    }
    if (name == "DesktopEntry") {
        return g_variant_new_string(identity_.desktop_entry.c_str());
    }
    if (name == "SupportedUriSchemes" || name == "SupportedMimeTypes") {
        return g_variant_new_strv(nullptr, 0);
    }
    return nullptr;
}

GVariant* MediaPlayer::player_property(std::string_view name) const {
    using media::PlayerCommand;
    const auto& state = session_.state();
    if (name == "PlaybackStatus") {
        switch (state.playback) {
            case media::PlaybackState::Playing:
                return g_variant_new_string("Playing");
            case media::PlaybackState::Paused:
                return g_variant_new_string("Paused");
            case media::PlaybackState::None:
                break;
        }
        return g_variant_new_string("Stopped");
    }
    if (name == "Rate" || name == "Volume" || name == "MinimumRate" || name == "MaximumRate") {
        return g_variant_new_double(1.0);
    }
    if (name == "Metadata") {
        return metadata();
    }
    if (name == "Position") {
        return g_variant_new_int64(0);
    }
    if (name == "CanGoNext") {
        return g_variant_new_boolean(session_.can(PlayerCommand::Next) ? TRUE : FALSE);
    }
    if (name == "CanGoPrevious") {
        return g_variant_new_boolean(session_.can(PlayerCommand::Previous) ? TRUE : FALSE);
    }
    if (name == "CanPlay") {
        return g_variant_new_boolean(session_.can(PlayerCommand::Play) ? TRUE : FALSE);
    }
    if (name == "CanPause") {
        return g_variant_new_boolean(session_.can(PlayerCommand::Pause) ? TRUE : FALSE);
    }
    if (name == "CanSeek") {
        return g_variant_new_boolean(FALSE);
    }
    if (name == "CanControl") {
        return g_variant_new_boolean(TRUE);
    }
    return nullptr;
}

GVariant* MediaPlayer::metadata() const {
    GVariantBuilder out;
    g_variant_builder_init(&out, G_VARIANT_TYPE("a{sv}"));
    const auto& state = session_.state();
    if (!state.metadata) {
        g_variant_builder_add(&out, "{sv}", "mpris:trackid", g_variant_new_object_path(no_track));
        return g_variant_builder_end(&out);
    }
    const std::string track = "/com/halvenro/pc/track/" + std::to_string(session_.track_serial());
    g_variant_builder_add(&out, "{sv}", "mpris:trackid", g_variant_new_object_path(track.c_str()));
    const auto& m = *state.metadata;
    g_variant_builder_add(&out, "{sv}", "xesam:title", g_variant_new_string(m.title.c_str()));
    if (!m.artist.empty()) {
        const std::array<const char*, 1> artists{m.artist.c_str()};
        g_variant_builder_add(&out, "{sv}", "xesam:artist",
                              g_variant_new_strv(artists.data(), artists.size()));
    }
    if (!m.album.empty()) {
        g_variant_builder_add(&out, "{sv}", "xesam:album", g_variant_new_string(m.album.c_str()));
    }
    if (!m.art_url.empty()) {
        g_variant_builder_add(&out, "{sv}", "mpris:artUrl",
                              g_variant_new_string(m.art_url.c_str()));
    }
    if (state.duration_seconds) {
        g_variant_builder_add(
            &out, "{sv}", "mpris:length",
            g_variant_new_int64(static_cast<gint64>(std::llround(*state.duration_seconds * 1e6))));
    }
    return g_variant_builder_end(&out);
}

}  // namespace qorvi::gtk
