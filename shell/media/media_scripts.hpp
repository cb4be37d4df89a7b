#pragma once

#include <string>
#include <string_view>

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

}  // namespace qorvi::media
