#include "app/second_start.hpp"

#include <gtest/gtest.h>

#include "recording_fake.hpp"

namespace qorvi::app {
namespace {

using runtime::testing::RecordingApp;

TEST(SecondStart, ShowsTheMainWindowWhateverItsState) {
    for (const bool visible : {true, false}) {
        RecordingApp app;
        const auto window = app.add_window("halvenro");
        const auto other = app.add_window("other");
        window->visible = visible;
        EXPECT_TRUE(handle_second_start(app).ok());
        EXPECT_EQ(window->calls, std::vector<std::string>{"show"});
        EXPECT_TRUE(window->visible);
        EXPECT_TRUE(other->calls.empty());
    }
}

TEST(SecondStart, AWindowAlreadyGoneIsReportedNeverFatal) {
    RecordingApp app;
    EXPECT_FALSE(handle_second_start(app).ok());  // throws ProcessExit if it ended the process

    const auto window = app.add_window("halvenro");
    window->failing = {"show"};
    EXPECT_FALSE(handle_second_start(app).ok());
}

}  // namespace
}  // namespace qorvi::app
