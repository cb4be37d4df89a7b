#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>

namespace qorvi::window {

// Which top-level navigations web content may hand to the desktop: only one that the user's own
// gesture started, and at most one per gesture. Anything else (a script long after a click, a
// second address after one click) is dropped, so one click on a link opens one address.
//
// The engine says whether a navigation was asked for under a user gesture, but not which
// gesture: a gesture stays "active" for a while and covers every navigation made in it. Real
// input events tell gestures apart, so each one can be spent once.
class GestureLedger {
public:
    // A real press or key reached the view: the start of a new gesture.
    void user_input();
    // The engine asks about a navigation to `address` (of any frame; they look alike then).
    void navigation_asked(std::string_view address, bool user_gesture);
    // The response of a top-level navigation to `address` that would leave the window: true when
    // a gesture not yet spent started it, which it then spends.
    bool spend(std::string_view address);

private:
    static constexpr std::size_t remembered = 16;  // navigations under way at once, at most

    std::uint64_t input_ = 0;  // number of the latest gesture; 0 before the first
    std::uint64_t spent_ = 0;  // number of the latest gesture spent
    std::deque<std::pair<std::string, std::uint64_t>> asked_;  // address, gesture (0: none)
};

}  // namespace qorvi::window
