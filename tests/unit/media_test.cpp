#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/media_message.hpp"
#include "media/media_scripts.hpp"
#include "media/media_session.hpp"

namespace qorvi::media {
namespace {

std::string state_message(const std::string& state) {
    return R"({"kind":"state","state":)" + state + "}";
}

MediaState parsed_state(const std::string& text) {
    auto message = parse_media_message(text);
    EXPECT_TRUE(message.ok()) << text << ": " << (message ? "" : message.failure().description);
    if (!message) {
        return {};
    }
    const auto* state = std::get_if<StateMessage>(&message.value());
    EXPECT_NE(state, nullptr) << text;
    return state != nullptr ? state->state : MediaState{};
}

TEST(MediaMessage, ReadsWhatTheRelaySends) {
    const auto state = parsed_state(
        state_message(R"({"metadata":{"title":"夜曲","artist":"歌手","album":"专辑",)"
                      R"("artwork":"https://music.example/c.png"},"playbackState":"playing",)"
                      R"("actions":["play","pause","nexttrack"],"duration":215.5})"));
    ASSERT_TRUE(state.metadata);
    EXPECT_EQ(*state.metadata,
              (TrackMetadata{"夜曲", "歌手", "专辑", "https://music.example/c.png"}));
    EXPECT_EQ(state.playback, PlaybackState::Playing);
    EXPECT_TRUE(state.has_action(MediaAction::Play));
    EXPECT_TRUE(state.has_action(MediaAction::NextTrack));
    EXPECT_FALSE(state.has_action(MediaAction::PreviousTrack));
    EXPECT_EQ(state.duration_seconds, 215.5);

    // The fields may be left out or null: a session with nothing set.
    for (const char* empty : {"{}", R"({"metadata":null,"duration":null})",
                              R"({"playbackState":"none","actions":[]})"}) {
        EXPECT_TRUE(parsed_state(state_message(empty)).empty()) << empty;
    }
    const auto next = parse_media_message(R"({"kind":"next"})");
    ASSERT_TRUE(next.ok());
    EXPECT_TRUE(std::holds_alternative<NextCommandMessage>(next.value()));
}

TEST(MediaMessage, RefusesAnythingElseWithTheReason) {
    const std::string long_title(max_text_bytes + 1, 'x');
    const std::string long_art = "https://a/" + std::string(max_art_url_bytes, 'x');
    const std::string padded = state_message(R"({"metadata":{"title":")" +
                                             std::string(max_media_message_bytes, 'x') + "\"}}");
    struct Case {
        std::string text;
        std::string reason;  // a part of the refusal's text
    };
    const std::vector<Case> cases = {
        {"", "not JSON"},
        {"{", "not JSON"},
        {"\"state\"", "not an object"},
        {"[]", "not an object"},
        {"{}", "no \"kind\""},
        {R"({"kind":5})", "no \"kind\""},
        {R"({"kind":"play"})", "unknown kind \"play\""},
        {R"({"kind":"next","action":"play"})", "unknown field \"action\""},
        {R"({"kind":"state"})", "no \"state\""},
        {R"({"kind":"state","state":{},"token":1})", "unknown field \"token\""},
        {state_message("[]"), "\"state\" is not an object"},
        {state_message(R"({"volume":1})"), "unknown field \"volume\""},
        {state_message(R"({"metadata":"夜曲"})"), "neither an object nor null"},
        {state_message(R"({"metadata":{"title":5}})"), "\"title\" is not a string"},
        {state_message(R"({"metadata":{"artist":["a"]}})"), "\"artist\" is not a string"},
        {state_message(R"({"metadata":{"title":"a","lyrics":"b"}})"), "unknown field \"lyrics\""},
        {state_message(R"({"metadata":{"title":")" + long_title + "\"}}"), "longer than 1024"},
        {state_message(R"({"metadata":{"album":"a\u0000b"}})"), "NUL"},
        {state_message(R"({"metadata":{"artwork":"file:///etc/passwd"}})"), "not an http"},
        {state_message(R"({"metadata":{"artwork":"data:image/png;base64,AA"}})"), "not an http"},
        {state_message(R"({"metadata":{"artwork":")" + long_art + "\"}}"), "longer than 2048"},
        {state_message(R"({"playbackState":"stopped"})"), "none of none, paused, playing"},
        {state_message(R"({"playbackState":1})"), "\"playbackState\" is not a string"},
        {state_message(R"({"actions":"play"})"), "not a list"},
        {state_message(R"({"actions":["seekto"]})"), "no known action"},
        {state_message(R"({"actions":[1]})"), "no known action"},
        {state_message(R"({"actions":["play","play","play","play","play","play"]})"),
         "not a list of at most 5"},
        {state_message(R"({"duration":-1})"), "\"duration\""},
        {state_message(R"({"duration":"3"})"), "\"duration\""},
        {state_message(R"({"duration":1e300})"), "\"duration\""},
        {padded, "longer than 16384"},
        {"{\"kind\":\"state\",\"state\":{\"metadata\":{\"title\":\"\xff\"}}}", "not JSON"},
    };
    for (const auto& c : cases) {
        const auto message = parse_media_message(c.text);
        ASSERT_FALSE(message.ok()) << c.text.substr(0, 120);
        EXPECT_NE(message.failure().description.find(c.reason), std::string::npos)
            << c.text.substr(0, 120) << " → " << message.failure().description;
    }
}

TEST(MediaMessage, ActionNamesAreTheWebsOwn) {
    for (const auto& [action, name] :
         {std::pair{MediaAction::Play, "play"}, std::pair{MediaAction::Pause, "pause"},
          std::pair{MediaAction::PreviousTrack, "previoustrack"},
          std::pair{MediaAction::NextTrack, "nexttrack"}, std::pair{MediaAction::Stop, "stop"}}) {
        EXPECT_EQ(action_name(action), name);
        EXPECT_EQ(action_from_name(name), action);
    }
    EXPECT_EQ(action_from_name("Play"), std::nullopt);
    EXPECT_EQ(action_from_name("seekto"), std::nullopt);
}

MediaState with(PlaybackState playback, std::initializer_list<MediaAction> actions) {
    MediaState state;
    state.playback = playback;
    for (const auto action : actions) {
        state.actions |= action_bit(action);
    }
    return state;
}

TEST(MediaSession, CommandsBecomeOnlyTheSitesOwnActions) {
    using enum PlayerCommand;
    struct Case {
        MediaState state;
        PlayerCommand command;
        std::optional<MediaAction> sent;
    };
    const auto all = {MediaAction::Play, MediaAction::Pause, MediaAction::PreviousTrack,
                      MediaAction::NextTrack, MediaAction::Stop};
    const std::vector<Case> cases = {
        {with(PlaybackState::Playing, all), Play, MediaAction::Play},
        {with(PlaybackState::Playing, all), Pause, MediaAction::Pause},
        {with(PlaybackState::Playing, all), PlayPause, MediaAction::Pause},
        {with(PlaybackState::Paused, all), PlayPause, MediaAction::Play},
        {with(PlaybackState::None, all), PlayPause, MediaAction::Play},
        {with(PlaybackState::Playing, all), Next, MediaAction::NextTrack},
        {with(PlaybackState::Playing, all), Previous, MediaAction::PreviousTrack},
        {with(PlaybackState::Playing, all), Stop, MediaAction::Stop},
        // Without the site's handler a command means nothing.
        {with(PlaybackState::Playing, {MediaAction::Play}), PlayPause, std::nullopt},
        {with(PlaybackState::Paused, {MediaAction::Pause}), PlayPause, std::nullopt},
        {with(PlaybackState::Playing, {MediaAction::Play, MediaAction::Pause}), Next, std::nullopt},
        {with(PlaybackState::Playing, {}), Stop, std::nullopt},
    };
    for (const auto& c : cases) {
        MediaSession session;
        session.update(c.state);
        EXPECT_EQ(session.command(c.command), c.sent.has_value());
        EXPECT_EQ(session.can(c.command), c.sent.has_value());
        EXPECT_EQ(session.take_command(), c.sent);
        EXPECT_EQ(session.take_command(), std::nullopt);
    }
}

TEST(MediaSession, KeepsTheNewestCommandsInOrderAndDropsThemWithTheSession) {
    MediaSession session;
    session.update(with(PlaybackState::Playing, {MediaAction::NextTrack, MediaAction::Pause}));
    ASSERT_TRUE(session.command(PlayerCommand::Pause));
    for (std::size_t i = 0; i < MediaSession::max_waiting_commands; ++i) {
        ASSERT_TRUE(session.command(PlayerCommand::Next));
    }
    // The oldest gave way to the newest.
    for (std::size_t i = 0; i < MediaSession::max_waiting_commands; ++i) {
        EXPECT_EQ(session.take_command(), MediaAction::NextTrack);
    }
    EXPECT_EQ(session.take_command(), std::nullopt);

    session.command(PlayerCommand::Next);
    session.reset();
    EXPECT_FALSE(session.active());
    EXPECT_EQ(session.take_command(), std::nullopt);
    EXPECT_FALSE(session.command(PlayerCommand::Next));
}

TEST(MediaSession, TellsWhenTheDesktopMustBeToldAndWhenTheTrackChanged) {
    MediaSession session;
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(session.update(MediaState{}));

    MediaState first;
    first.metadata = TrackMetadata{"一", "", "", ""};
    EXPECT_TRUE(session.update(first));
    EXPECT_TRUE(session.active());
    const auto track = session.track_serial();
    EXPECT_FALSE(session.update(first));

    auto paused = first;
    paused.playback = PlaybackState::Paused;
    EXPECT_TRUE(session.update(paused));
    EXPECT_EQ(session.track_serial(), track);  // the same track

    auto second = paused;
    second.metadata->title = "二";
    EXPECT_TRUE(session.update(second));
    EXPECT_NE(session.track_serial(), track);
}

TEST(MediaScripts, CarryTheOriginsTheyCheck) {
    const auto relay = media_relay_script("https://music.halvenro.com", "qorvi://localhost");
    EXPECT_NE(relay.find(R"("https://music.halvenro.com")"), std::string::npos);
    EXPECT_NE(relay.find(R"("qorvi://localhost")"), std::string::npos);
    EXPECT_NE(relay.find(std::string(media_handler_name)), std::string::npos);
    const auto session = media_session_script("https://music.halvenro.com");
    EXPECT_NE(session.find(R"("https://music.halvenro.com")"), std::string::npos);
    for (const auto& script : {relay, session}) {
        EXPECT_EQ(script.find("__QORVI_"), std::string::npos) << "a placeholder left";
    }
    // The page's world never learns the channel's name.
    EXPECT_EQ(session.find(std::string(media_handler_name)), std::string::npos);
}

// Windows: the community frame's script checks both origins, and the commands the taskbar's
// clicks send are the messages it answers (page/tests/media_frame_script.test.ts).
TEST(MediaScripts, TheWindowsFrameScriptAndItsCommands) {
    const auto frame = media_frame_script("https://music.halvenro.com", "https://qorvi.localhost");
    EXPECT_NE(frame.find(R"("https://music.halvenro.com")"), std::string::npos);
    EXPECT_NE(frame.find(R"("https://qorvi.localhost")"), std::string::npos);
    EXPECT_EQ(frame.find("__QORVI_"), std::string::npos) << "a placeholder left";
    EXPECT_EQ(media_command_message(MediaAction::NextTrack),
              R"({"action":"nexttrack","kind":"command"})");
    EXPECT_EQ(media_command_message(MediaAction::Pause), R"({"action":"pause","kind":"command"})");
}

}  // namespace
}  // namespace qorvi::media
