#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "media/media_message.hpp"
#include "media/media_session.hpp"

namespace qorvi::media {

// What a thumbnail button shows.
enum class ThumbnailGlyph { Previous, Play, Pause, Next };

struct ThumbnailButton {
    PlayerCommand command;
    ThumbnailGlyph glyph;
    std::string_view tip;
    bool enabled;

    bool operator==(const ThumbnailButton&) const = default;
};

inline constexpr std::size_t thumbnail_button_count = 3;
using ThumbnailButtons = std::array<ThumbnailButton, thumbnail_button_count>;

// The buttons under the window's taskbar thumbnail for the site's media session: previous, play
// or pause as the site says it is playing or not, and next, each enabled as the site has a
// handler for that action. None while the site has no session.
std::optional<ThumbnailButtons> thumbnail_buttons(const MediaState& state);

// The command a click on the button at `index` stands for now; none for a position without a
// button, a session gone, or a button disabled since.
std::optional<PlayerCommand> thumbnail_command(const MediaState& state, std::size_t index);

}  // namespace qorvi::media
