#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/outcome.hpp"

namespace qorvi::media {

// The site's media-session actions the desktop's controls can trigger, by their web names.
enum class MediaAction { Play, Pause, PreviousTrack, NextTrack, Stop };
inline constexpr std::size_t media_action_count = 5;

std::string_view action_name(MediaAction action);
std::optional<MediaAction> action_from_name(std::string_view name);

// What the site says it is doing; `None` when it has not said.
enum class PlaybackState { None, Paused, Playing };

struct TrackMetadata {
    std::string title;
    std::string artist;
    std::string album;
    std::string art_url;  // http(s) only, or empty

    bool operator==(const TrackMetadata&) const = default;
};

// The community frame's media session as its page set it.
struct MediaState {
    std::optional<TrackMetadata> metadata;
    PlaybackState playback = PlaybackState::None;
    unsigned actions = 0;  // one bit per MediaAction with a handler of the site's
    std::optional<double> duration_seconds;

    [[nodiscard]] bool has_action(MediaAction action) const;
    // Nothing set at all: no session for the desktop to show.
    [[nodiscard]] bool empty() const;
    bool operator==(const MediaState&) const = default;
};

unsigned action_bit(MediaAction action);

// The frame's session changed; the whole of it comes each time.
struct StateMessage {
    MediaState state;
};
// The frame asks for the next command of the desktop's controls, answered once one comes.
struct NextCommandMessage {};

using MediaMessage = std::variant<StateMessage, NextCommandMessage>;

// Limits a message must keep; longer ones are refused whole.
inline constexpr std::size_t max_media_message_bytes = std::size_t{16} * 1024;
inline constexpr std::size_t max_text_bytes = 1024;
inline constexpr std::size_t max_art_url_bytes = 2048;
inline constexpr double max_duration_seconds = 1e9;

// One text of the media channel, parsed once. Anything but a well-formed message of a known kind
// with known fields of the right types and lengths is refused with the reason.
Outcome<MediaMessage> parse_media_message(std::string_view text);

}  // namespace qorvi::media
