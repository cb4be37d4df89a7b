#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "media/media_message.hpp"

namespace qorvi::media {

// What the desktop's media controls ask of the player.
enum class PlayerCommand { Play, Pause, PlayPause, Next, Previous, Stop };

// The community frame's media session as the desktop's player shows it, and the commands on
// their way to the site. A command reaches the site only as one of its own actions that it has
// a handler for; the rest are dropped here.
class MediaSession {
public:
    // At most this many commands wait for the frame to ask; older ones give way.
    static constexpr std::size_t max_waiting_commands = 8;

    // Takes the frame's new state. True when anything the player shows changed.
    bool update(MediaState state);
    [[nodiscard]] const MediaState& state() const { return state_; }
    // Whether there is a session for the desktop to show.
    [[nodiscard]] bool active() const { return !state_.empty(); }
    // Changes whenever the track's metadata does, so the desktop can tell tracks apart.
    [[nodiscard]] std::uint64_t track_serial() const { return track_serial_; }

    [[nodiscard]] bool can(PlayerCommand command) const { return resolve(command).has_value(); }
    // The site's action a command means now, if the site handles it.
    [[nodiscard]] std::optional<MediaAction> resolve(PlayerCommand command) const;

    // Queues what `command` means for the site; false when it means nothing there.
    bool command(PlayerCommand command);
    // The oldest waiting action, if any.
    std::optional<MediaAction> take_command();

    // The frame's document is gone: no session and nothing waiting.
    void reset();

private:
    MediaState state_;
    std::uint64_t track_serial_ = 0;
    std::deque<MediaAction> waiting_;
};

}  // namespace qorvi::media
