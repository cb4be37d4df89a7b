#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace qorvi::window {

// The address the page's community frame loads, spelt as the web engines report it: the origin
// of `community_url` (without a default port) and the page's version query. Empty when
// `community_url` is no absolute address.
std::string community_frame_address(std::string_view community_url);

// Why the community frame's document did not come.
enum class FrameFailure {
    Refused,          // nothing listens at the site's address
    NameNotResolved,  // the site's name has no address (offline, captive portal, typo in DNS)
    Unreachable,      // no route to the site: the machine has no usable network
    Tls,              // the secure connection failed (a portal's certificate, a broken chain)
    NoAnswer,         // connected, but no answer began within answer_limit
    Dropped,          // the connection ended before the whole document arrived
    Other,
};

// The short line under the error view's message that says why.
std::string_view failure_reason(FrameFailure failure);

// Keeps the community frame coming back by itself when the network or the site fails. The frame
// is retried after a wait that starts at a second and doubles up to a minute, and at once when the
// user asks, the network comes back or the machine wakes, but only while it has failed: never
// beside a load under way, so two loads never race and a site that answers is loaded once. Any
// answer counts, an HTTP error page too: that is the site's own page, and it is not retried.
class FrameRecovery {
public:
    static constexpr std::chrono::milliseconds first_wait{1000};
    static constexpr std::chrono::milliseconds longest_wait{60000};
    // A document whose answer has not begun by then has failed; a slow answer that comes later
    // still counts.
    static constexpr std::chrono::milliseconds answer_limit{10000};

    enum class State { Loading, Failed, Live };

    // A load of the frame's document began: the page's own, a reload or a retry.
    void load_started();
    // The whole document arrived.
    void answered();
    // The load failed; returns the wait before the retry.
    std::chrono::milliseconds failed();
    // Whether a retry for the user, the network or the machine waking should start now.
    [[nodiscard]] bool retry_now() const { return state_ == State::Failed; }

    [[nodiscard]] State state() const { return state_; }

private:
    State state_ = State::Loading;
    std::chrono::milliseconds wait_{0};  // the last wait; 0 after an answer
};

}  // namespace qorvi::window
