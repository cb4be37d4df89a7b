#include "media/media_scripts.hpp"

#include <nlohmann/json.hpp>

#include "common/text.hpp"

namespace qorvi::media {

extern const std::string_view media_session_script_template;  // from media_session_script.js
extern const std::string_view media_relay_script_template;    // from media_relay_script.js
extern const std::string_view media_frame_script_template;    // from media_frame_script.js

namespace {

// The two worlds meet on DOM events of these names.
void name_events(std::string& script) {
    replace_all(script, "__QORVI_STATE_EVENT__", "qorvi-media-state");
    replace_all(script, "__QORVI_ASK_EVENT__", "qorvi-media-ask");
    replace_all(script, "__QORVI_COMMAND_EVENT__", "qorvi-media-command");
}

}  // namespace

std::string media_session_script(std::string_view community_origin) {
    std::string script(media_session_script_template);
    name_events(script);
    replace_all(script, "__QORVI_COMMUNITY_ORIGIN__", nlohmann::json(community_origin).dump());
    return script;
}

std::string media_relay_script(std::string_view community_origin, std::string_view app_origin) {
    std::string script(media_relay_script_template);
    name_events(script);
    replace_all(script, "__QORVI_MEDIA_HANDLER__", media_handler_name);
    replace_all(script, "__QORVI_COMMUNITY_ORIGIN__", nlohmann::json(community_origin).dump());
    replace_all(script, "__QORVI_APP_ORIGIN__", nlohmann::json(app_origin).dump());
    return script;
}

std::string media_frame_script(std::string_view community_origin, std::string_view app_origin) {
    std::string script(media_frame_script_template);
    replace_all(script, "__QORVI_COMMUNITY_ORIGIN__", nlohmann::json(community_origin).dump());
    replace_all(script, "__QORVI_APP_ORIGIN__", nlohmann::json(app_origin).dump());
    return script;
}

std::string media_command_message(MediaAction action) {
    return nlohmann::json{{"kind", "command"}, {"action", action_name(action)}}.dump();
}

}  // namespace qorvi::media
