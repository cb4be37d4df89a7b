#include "media/thumbnail_buttons.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qorvi::media {
namespace {

MediaState session(PlaybackState playback, std::initializer_list<MediaAction> actions,
                   bool track = true) {
    MediaState state;
    if (track) {
        state.metadata = TrackMetadata{"夜曲", "歌手", "", ""};
    }
    state.playback = playback;
    for (const auto action : actions) {
        state.actions |= action_bit(action);
    }
    return state;
}

using enum MediaAction;
using Glyph = ThumbnailGlyph;

// Each row: the site's session, then for the three buttons what they show and whether they work.
TEST(ThumbnailButtons, FollowTheSitesSessionActionByAction) {
    struct Shown {
        Glyph glyph;
        std::string tip;
        bool enabled;
        bool operator==(const Shown&) const = default;
    };
    const struct {
        const char* name;
        MediaState state;
        std::vector<Shown> buttons;  // empty: none at all
    } cases[] = {
        {"no session", MediaState{}, {}},
        {"playing with every handler",
         session(PlaybackState::Playing, {Play, Pause, PreviousTrack, NextTrack}),
         {{Glyph::Previous, "上一首", true},
          {Glyph::Pause, "暂停", true},
          {Glyph::Next, "下一首", true}}},
        {"paused with every handler",
         session(PlaybackState::Paused, {Play, Pause, PreviousTrack, NextTrack}),
         {{Glyph::Previous, "上一首", true},
          {Glyph::Play, "播放", true},
          {Glyph::Next, "下一首", true}}},
        {"no playback state said: play",
         session(PlaybackState::None, {Play, Pause}),
         {{Glyph::Previous, "上一首", false},
          {Glyph::Play, "播放", true},
          {Glyph::Next, "下一首", false}}},
        {"playing, but the site cannot pause",
         session(PlaybackState::Playing, {Play, NextTrack}),
         {{Glyph::Previous, "上一首", false},
          {Glyph::Pause, "暂停", false},
          {Glyph::Next, "下一首", true}}},
        {"only a track, no handler",
         session(PlaybackState::None, {}),
         {{Glyph::Previous, "上一首", false},
          {Glyph::Play, "播放", false},
          {Glyph::Next, "下一首", false}}},
        {"handlers without a track",
         session(PlaybackState::Paused, {Play, Stop}, false),
         {{Glyph::Previous, "上一首", false},
          {Glyph::Play, "播放", true},
          {Glyph::Next, "下一首", false}}},
    };
    for (const auto& c : cases) {
        const auto buttons = thumbnail_buttons(c.state);
        std::vector<Shown> shown;
        if (buttons) {
            for (const auto& button : *buttons) {
                shown.push_back({button.glyph, std::string(button.tip), button.enabled});
            }
        }
        EXPECT_EQ(shown, c.buttons) << c.name;
    }
}

TEST(ThumbnailButtons, AClickMeansWhatTheButtonShowsNow) {
    const auto playing = session(PlaybackState::Playing, {Play, Pause, PreviousTrack, NextTrack});
    const auto paused = session(PlaybackState::Paused, {Play, Pause, NextTrack});
    const struct {
        const char* name = "";
        MediaState state;
        std::size_t index = 0;
        std::optional<PlayerCommand> command;
    } cases[] = {
        {"previous", playing, 0, PlayerCommand::Previous},
        {"the middle one pauses what plays", playing, 1, PlayerCommand::Pause},
        {"and plays what is paused", paused, 1, PlayerCommand::Play},
        {"next", paused, 2, PlayerCommand::Next},
        {"a button disabled since", paused, 0, std::nullopt},
        {"no such button", playing, 3, std::nullopt},
        {"the session gone", MediaState{}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(thumbnail_command(c.state, c.index), c.command) << c.name;
    }
    // Whatever a button shows, its command reaches the site as one of its own actions.
    MediaSession site;
    site.update(paused);
    ASSERT_TRUE(thumbnail_command(site.state(), 1));
    EXPECT_EQ(site.resolve(*thumbnail_command(site.state(), 1)), MediaAction::Play);
}

}  // namespace
}  // namespace qorvi::media
