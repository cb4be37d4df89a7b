#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>

#include "media/media_session.hpp"
#include "platform/gtk/glib/glib_handles.hpp"

namespace qorvi::gtk {

// The program's media player on the session bus, as desktops' media controls, lock screens and
// media keys find players: org.mpris.MediaPlayer2 under a name of the program's own, with its
// name and desktop entry, so the desktop shows the program's name and icon. It is there only
// while the site has a media session, as a browser's player is, and leaves with the process.
class MediaPlayer {
public:
    struct Identity {
        std::string name;           // shown by the desktop
        std::string desktop_entry;  // the desktop file's name without ".desktop"
    };
    using Command = std::function<void(media::PlayerCommand)>;
    using Raise = std::function<void()>;

    MediaPlayer(GDBusConnection* connection, Identity identity, const media::MediaSession& session,
                Command command, Raise raise);
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;
    MediaPlayer(MediaPlayer&&) = delete;
    MediaPlayer& operator=(MediaPlayer&&) = delete;
    ~MediaPlayer();

    // The session changed: appear, tell the desktop what changed, or leave.
    void session_changed();

    [[nodiscard]] const std::string& bus_name() const { return bus_name_; }

private:
    static void on_method(GDBusConnection* connection, const gchar* sender, const gchar* path,
                          const gchar* interface, const gchar* method, GVariant* parameters,
                          GDBusMethodInvocation* invocation, gpointer self);
    static GVariant* on_get_property(GDBusConnection* connection, const gchar* sender,
                                     const gchar* path, const gchar* interface,
                                     const gchar* property, GError** error, gpointer self);
    [[nodiscard]] GVariant* root_property(std::string_view name) const;
    [[nodiscard]] GVariant* player_property(std::string_view name) const;
    [[nodiscard]] GVariant* metadata() const;
    void publish();
    void withdraw();

    ObjectPtr<GDBusConnection> connection_;
    Identity identity_;
    const media::MediaSession& session_;
    Command command_;
    Raise raise_;
    std::string bus_name_;
    ObjectRegistration root_;
    ObjectRegistration player_;
    BusNameOwnership ownership_;
};

}  // namespace qorvi::gtk
