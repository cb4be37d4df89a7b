#pragma once

#include <gio/gio.h>

#include <functional>
#include <string>
#include <string_view>

#include "media/media_session.hpp"
#include "platform/gtk/glib/dbus_object.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"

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

private:
    void call(const DbusObject::Call& call);
    [[nodiscard]] GVariant* property(std::string_view interface, std::string_view name) const;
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
    DbusObject object_;
    OwnedBusName name_;  // after the object: the name goes first, so no one finds it half gone
};

}  // namespace qorvi::gtk
