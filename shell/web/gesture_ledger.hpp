#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace qorvi::web {

// What web content may do on the user's behalf: hand a top-level navigation to the desktop, or
// start a download. Only what the user's own gesture started, and one thing per gesture. Anything
// else (a script long after a click, a second address or file after one click) is refused, so one
// click on a link opens one address or saves one file.
//
// The engine says whether a navigation was asked for under a user gesture, but not which
// gesture: a gesture stays "active" for a while and covers every navigation made in it, and the
// engine counts every key as one. Real input events tell gestures apart, so each one can be spent
// once, and say what kind of gesture it was. One ledger serves every view of the program: a click
// in the window may open a popup whose navigation is the download.
class GestureLedger {
public:
    using Clock = std::chrono::steady_clock;
    // How long after a real press a download still counts as the user's, when the engine cannot
    // say: a site may fetch a signed address after the click, and only then start the download.
    // Browsers keep a click's activation for as long.
    static constexpr std::chrono::seconds download_bound{5};

    enum class Input {
        // A pointer press or a touch on the web content (in the main window, on the community
        // frame's area, not on the program's own title bar): counts where the engine names it,
        // and for a download up to `download_bound` later.
        Press,
        // The first press of a key that activates what has the focus (Enter, Space): counts only
        // where the engine names it.
        ActivationKey,
        // Any other key, or a held key repeating: typing. The engine takes it for a gesture all
        // the same; what it names under it is refused, so a site's field whose key handler starts
        // a download starts none.
        OtherKey,
    };

    // A real input reached a view at `now`: the start of a new gesture.
    void user_input(Input kind, Clock::time_point now);
    // The engine asks about a navigation to `address` (of any frame; they look alike then).
    void navigation_asked(std::string_view address, bool user_gesture);
    // The user chose to download `address` from a menu of the shell's own: the next download of
    // that address is theirs, however long the menu was open. It spends no other gesture, and no
    // other download spends it.
    void download_chosen(std::string_view address);
    // The response of a top-level navigation to `address` that would leave the window: true when
    // a gesture not yet spent started it, which it then spends.
    bool spend(std::string_view address);
    // A download of `address` starts at `now`: true when a gesture not yet spent led to it, which
    // it then spends. Either the engine said the navigation that became the download was made
    // under that gesture, or the user chose it from the shell's menu, or the gesture is a press
    // that came at most `download_bound` before `now`. A download the engine names under typing
    // is refused outright.
    bool spend_for_download(std::string_view address, Clock::time_point now);

private:
    static constexpr std::size_t remembered = 16;  // navigations under way at once, at most

    struct Asked {
        std::string address;
        std::uint64_t gesture = 0;  // 0: none
        bool typed = false;         // the engine named a gesture, and it was typing
    };
    // What the latest ask for `address` was made under, taken out of the list and spent when it
    // is a gesture not yet spent.
    enum class Named { Nothing, Typing, Gesture };
    Named take(std::string_view address);

    std::uint64_t input_ = 0;          // number of the latest gesture; 0 before the first
    Input input_kind_ = Input::Press;  // what the latest gesture was
    std::uint64_t spent_ = 0;          // number of the latest gesture spent
    std::uint64_t last_press_ = 0;     // number of the latest gesture that was a press
    Clock::time_point last_press_at_{};
    std::deque<Asked> asked_;
    std::deque<std::string> chosen_;  // addresses the user chose to download, not yet started
};

}  // namespace qorvi::web
