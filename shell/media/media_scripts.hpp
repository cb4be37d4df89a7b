#pragma once

#include <string>
#include <string_view>

#include "media/media_message.hpp"

namespace qorvi::media {

// The shell's own script world, which page scripts cannot enter, and the channel the relay in it
// posts to; the engine registers the channel in that world alone.
inline constexpr std::string_view relay_world_name = "qorvi-media";
inline constexpr std::string_view media_handler_name = "qorviMedia";

// The site's navigator.mediaSession and MediaMetadata, for the own world of documents of
// `community_origin` (scheme://host[:port]).
std::string media_session_script(std::string_view community_origin);

// The relay between that script and the shell, for the shell's world. It acts only in a document
// of `community_origin` whose one ancestor is `app_origin` (both scheme://host[:port]).
std::string media_relay_script(std::string_view community_origin, std::string_view app_origin);

// Windows: for the community frame (a document of `community_origin` whose one ancestor is
// `app_origin`), the watch over the runtime's own media session, reporting to the shell through
// the frame's web messages and calling the site's handlers on its commands.
std::string media_frame_script(std::string_view community_origin, std::string_view app_origin);

// The web message that asks the community frame's document to run the site's handler of `action`.
std::string media_command_message(MediaAction action);

}  // namespace qorvi::media
