#include "window/frame_navigations.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qorvi::window {
namespace {

using Step = FrameNavigations::Step;
using State = FrameRecovery::State;

// One event of the community frame's own document, as a platform layer hands it on.
struct Event {
    enum Kind { Start, Answer, ErrorPage, End, Late, Retry, Gone } kind;
    std::uint64_t id = 0;
    FrameEnding ending = FrameEnding::Answered;
};

Event start(std::uint64_t id) {
    return {Event::Start, id};
}
Event answer(std::uint64_t id) {
    return {Event::Answer, id};
}
Event error_page(std::uint64_t id) {
    return {Event::ErrorPage, id};
}
Event end(std::uint64_t id, FrameEnding ending) {
    return {Event::End, id, ending};
}
const Event late{Event::Late};
const Event retry{Event::Retry};
const Event gone{Event::Gone};

Step apply(FrameNavigations& frame, const Event& event) {
    switch (event.kind) {
        case Event::Start:
            return frame.started(event.id);
        case Event::Answer:
            return frame.answer_began(event.id, false);
        case Event::ErrorPage:
            return frame.answer_began(event.id, true);
        case Event::End:
            return frame.completed(event.id, event.ending);
        case Event::Late:
            return frame.answer_late();
        case Event::Retry:
            frame.retrying();
            return Step::None;
        case Event::Gone:
            frame.frame_gone();
            return Step::None;
    }
    return Step::None;
}

constexpr auto answered = FrameEnding::Answered;
constexpr auto failed = FrameEnding::Failed;
constexpr auto replaced = FrameEnding::Replaced;

// Ordinary site behaviour and the engine's ways of reporting it, each as the steps the platform
// is told to take and where the frame's recovery ends up.
TEST(FrameNavigations, FollowsTheFramesOwnDocumentThroughWhatSitesDo) {
    const struct {
        const char* name;
        std::vector<Event> events;
        std::vector<Step> steps;
        State state;
    } cases[] = {
        {"a load that answers",
         {start(1), answer(1), end(1, answered)},
         {Step::WaitForAnswer, Step::StopWaiting, Step::Answered},
         State::Live},
        {"a slow document that has begun answering is never given up",
         {start(1), answer(1), late},
         {Step::WaitForAnswer, Step::StopWaiting, Step::None},
         State::Loading},
        {"no answer at all: failed when the wait runs out, once",
         {start(1), late, error_page(1), end(1, failed)},
         {Step::WaitForAnswer, Step::Failed, Step::None, Step::None},
         State::Failed},
        {"a refused connection: the engine's error page, then the failure",
         {start(1), error_page(1), end(1, failed)},
         {Step::WaitForAnswer, Step::None, Step::Failed},
         State::Failed},
        {"an answer later than the wait still counts",
         {start(1), late, answer(1), end(1, answered)},
         {Step::WaitForAnswer, Step::Failed, Step::StopWaiting, Step::Answered},
         State::Live},
        {"a redirect keeps the navigation and waits for the next answer",
         {start(1), start(1), answer(1), end(1, answered)},
         {Step::WaitForAnswer, Step::WaitForAnswer, Step::StopWaiting, Step::Answered},
         State::Live},
        {"signed out before load: the script's navigation replaces the first and is followed",
         {start(1), start(2), end(1, replaced), answer(2), end(2, answered)},
         {Step::WaitForAnswer, Step::WaitForAnswer, Step::None, Step::StopWaiting, Step::Answered},
         State::Live},
        {"the replacing navigation fails: it is the one that counts",
         {start(1), start(2), end(1, replaced), error_page(2), end(2, failed)},
         {Step::WaitForAnswer, Step::WaitForAnswer, Step::None, Step::None, Step::Failed},
         State::Failed},
        {"a first load stopped with nothing after it: the wait decides",
         {start(1), end(1, replaced), late},
         {Step::WaitForAnswer, Step::None, Step::Failed},
         State::Failed},
        {"a navigation of a live frame stopped (a download link): the site still shows",
         {start(1), answer(1), end(1, answered), start(2), end(2, replaced)},
         {Step::WaitForAnswer, Step::StopWaiting, Step::Answered, Step::WaitForAnswer,
          Step::Answered},
         State::Live},
        {"a live frame's link to a server that hangs: no reload over the page still shown",
         {start(1), answer(1), end(1, answered), start(2), late},
         {Step::WaitForAnswer, Step::StopWaiting, Step::Answered, Step::WaitForAnswer, Step::None},
         State::Loading},
        {"a live frame's link that fails: the error page is retried",
         {start(1), answer(1), end(1, answered), start(2), error_page(2), end(2, failed)},
         {Step::WaitForAnswer, Step::StopWaiting, Step::Answered, Step::WaitForAnswer, Step::None,
          Step::Failed},
         State::Failed},
        {"the site's own error page is its answer",
         {start(1), answer(1), end(1, answered)},
         {Step::WaitForAnswer, Step::StopWaiting, Step::Answered},
         State::Live},
        {"the end of a navigation already replaced changes nothing",
         {start(1), start(2), end(1, failed), end(1, answered)},
         {Step::WaitForAnswer, Step::WaitForAnswer, Step::None, Step::None},
         State::Loading},
        {"a retry forgets the failed load's late events",
         {start(1), error_page(1), end(1, failed), retry, answer(1), end(1, failed), start(2),
          answer(2), end(2, answered)},
         {Step::WaitForAnswer, Step::None, Step::Failed, Step::None, Step::None, Step::None,
          Step::WaitForAnswer, Step::StopWaiting, Step::Answered},
         State::Live},
        {"a retry's navigation that never starts: the wait runs out",
         {start(1), end(1, failed), retry, late},
         {Step::WaitForAnswer, Step::Failed, Step::None, Step::Failed},
         State::Failed},
        {"the frame gone with its page: the new frame starts afresh",
         {start(1), answer(1), end(1, answered), gone, start(5), late},
         {Step::WaitForAnswer, Step::StopWaiting, Step::Answered, Step::None, Step::WaitForAnswer,
          Step::Failed},
         State::Failed},
        {"the gone frame's navigation ends later: nothing",
         {start(1), gone, end(1, failed)},
         {Step::WaitForAnswer, Step::None, Step::None},
         State::Loading},
    };
    for (const auto& c : cases) {
        FrameNavigations frame;
        std::vector<Step> steps;
        for (const auto& event : c.events) {
            steps.push_back(apply(frame, event));
        }
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_EQ(frame.state(), c.state) << c.name;
        EXPECT_EQ(frame.retry_now(), c.state == State::Failed) << c.name;
    }
}

TEST(FrameNavigations, EachFailureInARowWaitsLongerAndAnAnswerStartsOver) {
    FrameNavigations frame;
    std::vector<long long> waits;
    for (std::uint64_t id = 1; id <= 8; ++id) {
        frame.started(id);
        ASSERT_EQ(frame.completed(id, FrameEnding::Failed), Step::Failed);
        waits.push_back(frame.failure_wait().count());
        frame.retrying();
    }
    EXPECT_EQ(waits, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}));
    frame.started(9);
    frame.answer_began(9, false);
    frame.completed(9, FrameEnding::Answered);
    frame.started(10);
    frame.completed(10, FrameEnding::Failed);
    EXPECT_EQ(frame.failure_wait().count(), 1000);
}

}  // namespace
}  // namespace qorvi::window
