#include "media/media_session.hpp"

namespace qorvi::media {

bool MediaSession::update(MediaState state) {
    if (state == state_) {
        return false;
    }
    if (state.metadata != state_.metadata) {
        ++track_serial_;
    }
    state_ = std::move(state);
    if (state_.empty()) {
        waiting_.clear();  // nothing left to act on them
    }
    return true;
}

std::optional<MediaAction> MediaSession::resolve(PlayerCommand command) const {
    const auto handled = [this](MediaAction action) -> std::optional<MediaAction> {
        if (state_.has_action(action)) {
            return action;
        }
        return std::nullopt;
    };
    switch (command) {
        case PlayerCommand::Play:
            return handled(MediaAction::Play);
        case PlayerCommand::Pause:
            return handled(MediaAction::Pause);
        case PlayerCommand::PlayPause:
            return handled(state_.playback == PlaybackState::Playing ? MediaAction::Pause
                                                                     : MediaAction::Play);
        case PlayerCommand::Next:
            return handled(MediaAction::NextTrack);
        case PlayerCommand::Previous:
            return handled(MediaAction::PreviousTrack);
        case PlayerCommand::Stop:
            return handled(MediaAction::Stop);
    }
    return std::nullopt;
}

bool MediaSession::command(PlayerCommand command) {
    const auto action = resolve(command);
    if (!action) {
        return false;
    }
    if (waiting_.size() == max_waiting_commands) {
        waiting_.pop_front();
    }
    waiting_.push_back(*action);
    return true;
}

std::optional<MediaAction> MediaSession::take_command() {
    if (waiting_.empty()) {
        return std::nullopt;
    }
    const MediaAction action = waiting_.front();
    waiting_.pop_front();
    return action;
}

void MediaSession::reset() {
    (void)update(MediaState{});
    waiting_.clear();
}

}  // namespace qorvi::media
