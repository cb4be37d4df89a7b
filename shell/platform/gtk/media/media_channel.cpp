#include "platform/gtk/media/media_channel.hpp"

#include <array>

#include "media/media_message.hpp"
#include "media/media_scripts.hpp"

namespace qorvi::gtk {
namespace {

// Into every frame of `origin`'s scheme and host, in the page's own world (`world` null) or a
// named one. The engine's patterns have no port: the scripts check the whole origin themselves.
// The session must be in place before the site's scripts run; the relay's world can wait until
// the document is parsed, off the way to the site's first frame (it asks for what it missed).
void add_script(WebKitUserContentManager* content, const std::string& source, const char* world,
                const std::string& origin) {
    const auto host = origin.find("://") + 3;
    const auto end = origin.find(':', origin[host] == '[' ? origin.find(']', host) : host);
    const std::string pattern = origin.substr(0, end) + "/*";
    const std::array<const char*, 2> allow{pattern.c_str(), nullptr};
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow.data(),
                                     nullptr)
            : webkit_user_script_new_for_world(
                  source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, world, allow.data(), nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace

MediaChannel::MediaChannel(GDBusConnection* bus, MediaPlayer::Identity identity,
                           std::string community_origin, std::string app_origin,
                           MediaPlayer::Raise raise)
    : community_origin_(std::move(community_origin)), app_origin_(std::move(app_origin)) {
    if (bus != nullptr) {
        player_ = std::make_unique<MediaPlayer>(
            bus, std::move(identity), session_,
            [this](media::PlayerCommand command) { on_command(command); }, std::move(raise));
    }
}

MediaChannel::~MediaChannel() {
    if (content_ && handler_ != 0) {
        g_signal_handler_disconnect(content_.get(), handler_);
    }
}

void MediaChannel::install(WebKitUserContentManager* content) {
    if (content_ || community_origin_.empty()) {
        return;  // the main window's alone; and without a community origin, nothing to carry
    }
    content_ =
        ObjectPtr<WebKitUserContentManager>(WEBKIT_USER_CONTENT_MANAGER(g_object_ref(content)));
    const std::string handler(media::media_handler_name);
    const std::string world(media::relay_world_name);
    const std::string signal = "script-message-with-reply-received::" + handler;
    // Connected before the channel exists, so no early text is lost.
    handler_ =
        g_signal_connect(content, signal.c_str(), G_CALLBACK(&MediaChannel::on_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(),
                                                                           world.c_str());
    add_script(content, media::media_session_script(community_origin_), nullptr, community_origin_);
    add_script(content, media::media_relay_script(community_origin_, app_origin_), world.c_str(),
               community_origin_);
}

gboolean MediaChannel::on_message(WebKitUserContentManager* /*manager*/, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer self) {
    auto* channel = static_cast<MediaChannel*>(self);
    webkit_script_message_reply_ref(reply);
    ReplyPtr held(reply);
    if (!channel->values_) {
        channel->values_ =
            ObjectPtr<JSCContext>(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))));
    }
    if (jsc_value_is_string(value) == FALSE) {
        webkit_script_message_reply_return_error_message(reply, "media message is not a string");
        return TRUE;
    }
    const GCharPtr text(jsc_value_to_string(value));
    channel->handle(text.get(), std::move(held));
    return TRUE;
}

void MediaChannel::handle(const std::string& text, ReplyPtr reply) {
    auto message = media::parse_media_message(text);
    if (!message) {
        webkit_script_message_reply_return_error_message(
            reply.get(), ("refused: " + message.failure().description).c_str());
        return;
    }
    if (auto* state = std::get_if<media::StateMessage>(&message.value())) {
        if (session_.update(std::move(state->state))) {
            session_changed();
        }
        const auto done = adopt(jsc_value_new_null(values_.get()));
        webkit_script_message_reply_return_value(reply.get(), done.get());
        return;
    }
    // One document asks at a time; a newer ask means the older one's document is gone.
    if (poll_) {
        webkit_script_message_reply_return_error_message(poll_.get(), "superseded");
    }
    poll_ = std::move(reply);
    answer_poll();
}

void MediaChannel::on_command(media::PlayerCommand command) {
    if (session_.command(command)) {
        answer_poll();
    }
}

void MediaChannel::answer_poll() {
    if (!poll_) {
        return;
    }
    const auto action = session_.take_command();
    if (!action) {
        return;
    }
    const std::string name(media::action_name(*action));
    const auto value = adopt(jsc_value_new_string(values_.get(), name.c_str()));
    webkit_script_message_reply_return_value(poll_.get(), value.get());
    poll_.reset();
}

void MediaChannel::forget_session() {
    poll_.reset();
    session_.reset();
    session_changed();
}

void MediaChannel::session_changed() {
    if (player_) {
        player_->session_changed();
    }
}

}  // namespace qorvi::gtk
