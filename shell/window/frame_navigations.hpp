#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "window/frame_recovery.hpp"

namespace qorvi::window {

// How one navigation of the community frame's document ended, as the engine reports it.
enum class FrameEnding {
    Answered,  // the site's document came: its own error page counts too
    Failed,    // no answer, or one cut off before the whole document came
    Replaced,  // cancelled: another navigation took its place, or the load was stopped
};

// Which of the community frame's navigations is followed, and what each of its events means for
// the frame's recovery. It is handed the events of that frame's own document alone (never a
// nested frame's, nor a fetch of the same address): the latest navigation started is the one
// followed, through its redirects; a navigation replaced hands over to the one replacing it; the
// wait for an answer ends when the answer begins, not when every picture of the document has
// loaded; and while a document of the site shows, nothing reloads the frame over it.
class FrameNavigations {
public:
    // What the platform does after an event.
    enum class Step {
        None,           // nothing changes
        WaitForAnswer,  // a load is under way: the no-answer wait starts again, a retry is off
        StopWaiting,    // the answer has begun: the no-answer wait and any retry are off
        Answered,       // the frame shows the site: every wait is off
        Failed,         // the frame is to be loaded again after failure_wait()
    };

    // A navigation of the frame's document began, or was redirected (the same `id` again).
    Step started(std::uint64_t id);
    // The answer of navigation `id` began to load; `error_page` when it is the engine's own page
    // for a navigation that failed.
    Step answer_began(std::uint64_t id, bool error_page);
    Step completed(std::uint64_t id, FrameEnding ending);
    // The wait for an answer ran out.
    Step answer_late();
    // A retry loads the frame again: whatever of the last load is still to come is replaced.
    void retrying();
    // The frame's element is gone, with the page that held it: a new one starts afresh.
    void frame_gone();

    // Whether a retry for the user, the network or the machine waking should start now.
    [[nodiscard]] bool retry_now() const { return recovery_.retry_now(); }
    // The wait before the retry a Failed step asks for.
    [[nodiscard]] std::chrono::milliseconds failure_wait() const { return failure_wait_; }
    [[nodiscard]] FrameRecovery::State state() const { return recovery_.state(); }

private:
    Step fail();

    FrameRecovery recovery_;
    std::optional<std::uint64_t> followed_;  // the frame's latest navigation, not yet ended
    bool answer_begun_ = false;              // the followed navigation's answer has begun
    bool late_ = false;                      // the wait ran out: its retry is set already
    bool shows_site_ = false;                // a document of the site is in the frame
    std::chrono::milliseconds failure_wait_{0};
};

}  // namespace qorvi::window
