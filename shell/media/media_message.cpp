#include "media/media_message.hpp"

#include <array>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>

namespace qorvi::media {
namespace {

using Json = nlohmann::json;

constexpr std::array<std::string_view, media_action_count> action_names{
    "play", "pause", "previoustrack", "nexttrack", "stop"};

Status only_fields(const Json& object, std::string_view where,
                   std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : object.items()) {
        bool known = false;
        for (const auto name : allowed) {
            known = known || key == name;
        }
        if (!known) {
            return Failure{std::string(where) + " has an unknown field \"" + key + "\""};
        }
    }
    return Done{};
}

Outcome<std::string> text_field(const Json& object, const char* name, std::size_t limit) {
    const auto it = object.find(name);
    if (it == object.end()) {
        return std::string();
    }
    if (!it->is_string()) {
        return Failure{std::string("metadata field \"") + name + "\" is not a string"};
    }
    auto text = it->get<std::string>();
    if (text.size() > limit) {
        return Failure{std::string("metadata field \"") + name + "\" is longer than " +
                       std::to_string(limit) + " bytes"};
    }
    if (text.find('\0') != std::string::npos) {
        return Failure{std::string("metadata field \"") + name + "\" holds a NUL character"};
    }
    return text;
}

Outcome<std::optional<TrackMetadata>> parse_metadata(const Json& state) {
    const auto it = state.find("metadata");
    if (it == state.end() || it->is_null()) {
        return std::optional<TrackMetadata>();
    }
    if (!it->is_object()) {
        return Failure{"\"metadata\" is neither an object nor null"};
    }
    if (auto known = only_fields(*it, "metadata", {"title", "artist", "album", "artwork"});
        !known) {
        return known.failure();
    }
    TrackMetadata out;
    for (auto [name, field] : {std::pair{"title", &out.title}, std::pair{"artist", &out.artist},
                               std::pair{"album", &out.album}}) {
        auto text = text_field(*it, name, max_text_bytes);
        if (!text) {
            return text.failure();
        }
        *field = std::move(text).value();
    }
    auto art = text_field(*it, "artwork", max_art_url_bytes);
    if (!art) {
        return art.failure();
    }
    out.art_url = std::move(art).value();
    // The desktop fetches the picture itself: only web addresses, never its own files.
    if (!out.art_url.empty() && !out.art_url.starts_with("https://") &&
        !out.art_url.starts_with("http://")) {
        return Failure{"\"artwork\" is not an http or https address"};
    }
    return std::optional<TrackMetadata>(std::move(out));
}

Outcome<MediaState> parse_state(const Json& state) {
    if (!state.is_object()) {
        return Failure{"\"state\" is not an object"};
    }
    if (auto known =
            only_fields(state, "state", {"metadata", "playbackState", "actions", "duration"});
        !known) {
        return known.failure();
    }
    MediaState out;
    auto metadata = parse_metadata(state);
    if (!metadata) {
        return metadata.failure();
    }
    out.metadata = std::move(metadata).value();

    const auto playback = state.find("playbackState");
    if (playback != state.end()) {
        if (!playback->is_string()) {
            return Failure{"\"playbackState\" is not a string"};
        }
        const auto& name = playback->get_ref<const std::string&>();
        if (name == "playing") {
            out.playback = PlaybackState::Playing;
        } else if (name == "paused") {
            out.playback = PlaybackState::Paused;
        } else if (name != "none") {
            return Failure{"\"playbackState\" \"" + name + "\" is none of none, paused, playing"};
        }
    }

    const auto actions = state.find("actions");
    if (actions != state.end()) {
        if (!actions->is_array() || actions->size() > media_action_count) {
            return Failure{"\"actions\" is not a list of at most " +
                           std::to_string(media_action_count) + " actions"};
        }
        for (const auto& name : *actions) {
            const auto action = name.is_string()
                                    ? action_from_name(name.get_ref<const std::string&>())
                                    : std::nullopt;
            if (!action) {
                return Failure{"\"actions\" holds " + name.dump() + ", which is no known action"};
            }
            out.actions |= action_bit(*action);
        }
    }

    const auto duration = state.find("duration");
    if (duration != state.end() && !duration->is_null()) {
        if (!duration->is_number() || !std::isfinite(duration->get<double>()) ||
            duration->get<double>() < 0 || duration->get<double>() > max_duration_seconds) {
            return Failure{"\"duration\" is not a number of seconds from 0 to 1e9"};
        }
        out.duration_seconds = duration->get<double>();
    }
    return out;
}

}  // namespace

std::string_view action_name(MediaAction action) {
    return action_names.at(static_cast<std::size_t>(action));
}

std::optional<MediaAction> action_from_name(std::string_view name) {
    for (std::size_t i = 0; i < action_names.size(); ++i) {
        if (action_names.at(i) == name) {
            return static_cast<MediaAction>(i);
        }
    }
    return std::nullopt;
}

unsigned action_bit(MediaAction action) {
    return 1U << static_cast<unsigned>(action);
}

bool MediaState::has_action(MediaAction action) const {
    return (actions & action_bit(action)) != 0;
}

bool MediaState::empty() const {
    return !metadata && playback == PlaybackState::None && actions == 0 && !duration_seconds;
}

Outcome<MediaMessage> parse_media_message(std::string_view text) {
    if (text.size() > max_media_message_bytes) {
        return Failure{"media message longer than " + std::to_string(max_media_message_bytes) +
                       " bytes"};
    }
    const Json message = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (message.is_discarded()) {
        return Failure{"media message is not JSON"};
    }
    if (!message.is_object()) {
        return Failure{"media message is not an object"};
    }
    const auto kind = message.find("kind");
    if (kind == message.end() || !kind->is_string()) {
        return Failure{"media message has no \"kind\""};
    }
    const auto& name = kind->get_ref<const std::string&>();
    if (name == "next") {
        if (auto known = only_fields(message, "media message", {"kind"}); !known) {
            return known.failure();
        }
        return MediaMessage{NextCommandMessage{}};
    }
    if (name == "state") {
        if (auto known = only_fields(message, "media message", {"kind", "state"}); !known) {
            return known.failure();
        }
        const auto state = message.find("state");
        if (state == message.end()) {
            return Failure{"state message has no \"state\""};
        }
        auto parsed = parse_state(*state);
        if (!parsed) {
            return parsed.failure();
        }
        return MediaMessage{StateMessage{std::move(parsed).value()}};
    }
    return Failure{"media message of unknown kind \"" + name + "\""};
}

}  // namespace qorvi::media
