#include "media/thumbnail_buttons.hpp"

namespace qorvi::media {

std::optional<ThumbnailButtons> thumbnail_buttons(const MediaState& state) {
    if (state.empty()) {
        return std::nullopt;
    }
    const bool playing = state.playback == PlaybackState::Playing;
    return ThumbnailButtons{{
        {PlayerCommand::Previous, ThumbnailGlyph::Previous, "上一首",
         state.has_action(MediaAction::PreviousTrack)},
        playing ? ThumbnailButton{PlayerCommand::Pause, ThumbnailGlyph::Pause, "暂停",
                                  state.has_action(MediaAction::Pause)}
                : ThumbnailButton{PlayerCommand::Play, ThumbnailGlyph::Play, "播放",
                                  state.has_action(MediaAction::Play)},
        {PlayerCommand::Next, ThumbnailGlyph::Next, "下一首",
         state.has_action(MediaAction::NextTrack)},
    }};
}

std::optional<PlayerCommand> thumbnail_command(const MediaState& state, std::size_t index) {
    const auto buttons = thumbnail_buttons(state);
    if (!buttons || index >= buttons->size() || !(*buttons)[index].enabled) {
        return std::nullopt;
    }
    return (*buttons)[index].command;
}

}  // namespace qorvi::media
