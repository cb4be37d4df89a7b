#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace qorvi::web {

// What web content may do on the user's behalf: hand a top-level navigation to the desktop, or
// start a download. Only what the user's own gesture started, and one thing per gesture. Anything
// else (a script long after a click, a second address or file after one click) is refused, so one
// click on a link opens one address or saves one file.
//
// The engine says whether a navigation was asked for under a user gesture, but not which
// gesture: a gesture stays "active" for a while and covers every navigation made in it. Real
// input events tell gestures apart, so each one can be spent once. One ledger serves every view
// of the program: a click in the window may open a popup whose navigation is the download.
class GestureLedger {
public:
    using Clock = std::chrono::steady_clock;
    // How long after a real input a download still counts as the user's, when the engine cannot
    // say: a site may fetch a signed address after the click, and only then start the download.
    // Browsers keep a click's activation for as long.
    static constexpr std::chrono::seconds download_bound{5};

    // A pointer press or a touch, or a key.
    enum class Input { Press, Key };

    // A real input reached a view at `now`: the start of a new gesture. A key stands for a
    // download only where the engine says so: while the user types in a site's search field, a
    // frame of someone else's could otherwise start a download at every key.
    void user_input(Input kind, Clock::time_point now);
    // The engine asks about a navigation to `address` (of any frame; they look alike then).
    void navigation_asked(std::string_view address, bool user_gesture);
    // The response of a top-level navigation to `address` that would leave the window: true when
    // a gesture not yet spent started it, which it then spends.
    bool spend(std::string_view address);
    // A download of `address` starts at `now`: true when a gesture not yet spent led to it, which
    // it then spends. Either the engine said the navigation that became the download was made
    // under that gesture, or the gesture is a press that came at most `download_bound` before
    // `now`.
    bool spend_for_download(std::string_view address, Clock::time_point now);

private:
    static constexpr std::size_t remembered = 16;  // navigations under way at once, at most

    std::uint64_t input_ = 0;       // number of the latest gesture; 0 before the first
    std::uint64_t spent_ = 0;       // number of the latest gesture spent
    std::uint64_t last_press_ = 0;  // number of the latest gesture that was a press
    Clock::time_point last_press_at_{};
    std::deque<std::pair<std::string, std::uint64_t>> asked_;  // address, gesture (0: none)
};

}  // namespace qorvi::web
