#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "media/media_session.hpp"
#include "platform/gtk/glib/glib_ptr.hpp"
#include "platform/gtk/media/media_player.hpp"

namespace qorvi::gtk {

// The way between the community frame's media session and the desktop's player, apart from the
// page bridge. The frame's own world gets navigator.mediaSession; a relay in the shell's own
// world, which alone can post to the channel, carries its state here and the desktop's commands
// back. Each text is parsed once into a typed message; anything else is refused. Commands reach
// the site only as actions it has handlers for.
class MediaChannel {
public:
    // Without a bus connection the session is still given to the site, with no player to show.
    MediaChannel(GDBusConnection* bus, MediaPlayer::Identity identity, std::string community_origin,
                 std::string app_origin, MediaPlayer::Raise raise);
    MediaChannel(const MediaChannel&) = delete;
    MediaChannel& operator=(const MediaChannel&) = delete;
    MediaChannel(MediaChannel&&) = delete;
    MediaChannel& operator=(MediaChannel&&) = delete;
    ~MediaChannel();

    // Puts the scripts and the channel into the main window's content manager; popups that
    // share it get the relay too, which does nothing in them.
    void install(WebKitUserContentManager* content);
    // The frame's document is gone with its web process.
    void forget_session();

private:
    struct ReplyUnref {
        void operator()(WebKitScriptMessageReply* r) const { webkit_script_message_reply_unref(r); }
    };
    using ReplyPtr = std::unique_ptr<WebKitScriptMessageReply, ReplyUnref>;

    static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                               WebKitScriptMessageReply* reply, gpointer self);
    void handle(const std::string& text, ReplyPtr reply);
    void on_command(media::PlayerCommand command);
    void answer_poll();
    void session_changed();

    std::string community_origin_;
    std::string app_origin_;
    media::MediaSession session_;
    std::unique_ptr<MediaPlayer> player_;
    // Where the answers' values are made: the context the engine delivers messages in, taken from
    // the first one, rather than a script engine of our own.
    ObjectPtr<JSCContext> values_;
    ReplyPtr poll_;  // the frame's outstanding ask for the next command
    ObjectPtr<WebKitUserContentManager> content_;  // the main window's; may outlive its view
    gulong handler_ = 0;
};

}  // namespace qorvi::gtk
