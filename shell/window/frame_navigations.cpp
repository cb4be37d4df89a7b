#include "window/frame_navigations.hpp"

namespace qorvi::window {

FrameNavigations::Step FrameNavigations::started(std::uint64_t id) {
    if (followed_ != id) {
        // Also one started before the last ended: that one is replaced, and its end says so.
        followed_ = id;
        late_ = false;
    }
    answer_begun_ = false;
    recovery_.load_started();
    return Step::WaitForAnswer;
}

FrameNavigations::Step FrameNavigations::answer_began(std::uint64_t id, bool error_page) {
    if (followed_ != id || error_page) {
        return Step::None;  // another navigation's, or the engine's page for a failure to come
    }
    answer_begun_ = true;
    shows_site_ = true;
    // An answer later than the wait still counts: its load is under way again, not failed.
    late_ = false;
    recovery_.load_started();
    return Step::StopWaiting;
}

FrameNavigations::Step FrameNavigations::completed(std::uint64_t id, FrameEnding ending) {
    if (followed_ != id) {
        return Step::None;  // a navigation already replaced by the one followed
    }
    followed_.reset();
    switch (ending) {
        case FrameEnding::Answered:
            break;
        case FrameEnding::Replaced:
            if (!answer_begun_ && !shows_site_) {
                // Nothing of the site shows: the one replacing it takes over, or the wait for an
                // answer runs out.
                return Step::None;
            }
            break;  // the site's document stays, the old one or what came of the new one
        case FrameEnding::Failed:
            shows_site_ = false;  // the engine's error page is in the frame now
            if (late_) {
                return Step::None;  // failed when the wait ran out, its retry is set
            }
            return fail();
    }
    late_ = false;
    shows_site_ = true;
    recovery_.answered();
    return Step::Answered;
}

FrameNavigations::Step FrameNavigations::answer_late() {
    if (recovery_.state() != FrameRecovery::State::Loading || shows_site_ || late_) {
        // Over a document of the site the engine's own verdict is waited for: the frame is
        // never reloaded under a user reading it.
        return Step::None;
    }
    late_ = true;
    return fail();
}

void FrameNavigations::retrying() {
    followed_.reset();
    answer_begun_ = false;
    late_ = false;
    recovery_.load_started();
}

void FrameNavigations::frame_gone() {
    *this = FrameNavigations{};
}

FrameNavigations::Step FrameNavigations::fail() {
    failure_wait_ = recovery_.failed();
    return Step::Failed;
}

}  // namespace qorvi::window
