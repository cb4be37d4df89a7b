#include <gtest/gtest.h>

#include "recording_fake.hpp"
#include "tray/tray_handler.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::tray {
namespace {

using runtime::testing::ProcessExit;
using runtime::testing::RecordingApp;

TEST(TrayMenu, ThreeEntriesWithExactTitles) {
    const TrayDescription d = make_tray_description();
    ASSERT_EQ(d.menu.entries.size(), 3U);
    const auto& quit = std::get<MenuItem>(d.menu.entries[0]);
    EXPECT_TRUE(std::holds_alternative<Separator>(d.menu.entries[1]));
    const auto& hide = std::get<MenuItem>(d.menu.entries[2]);

    EXPECT_EQ(quit.id, "quit");
    EXPECT_EQ(quit.title, "\xe5\x85\xb3\xe9\x97\xad\xe7\xaa\x97\xe5\x8f\xa3");
    EXPECT_EQ(hide.id, "hide");
    EXPECT_EQ(hide.title, "\xe6\x98\xbe\xe7\xa4\xba\x2f\xe9\x9a\x90\xe8\x97\x8f");
    for (const MenuItem* item : {&quit, &hide}) {
        EXPECT_TRUE(item->enabled);
        EXPECT_FALSE(item->checked);
        EXPECT_FALSE(item->accelerator);
    }
}

class TrayHandler : public ::testing::Test {
protected:
    RecordingApp app;
    std::shared_ptr<runtime::testing::RecordingWindow> window = app.add_window("halvenro");

    // The status the handler ended the process with, or nothing when it returned.
    std::optional<int> deliver(const TrayEvent& event) {
        try {
            handle_tray_event(app, event);
        } catch (const ProcessExit& exit) {
            return exit.status;
        }
        return std::nullopt;
    }
};

TEST_F(TrayHandler, QuitEndsAtOnceWithStatusZeroWhateverTheVisibility) {
    for (const bool visible : {true, false}) {
        window->visible = visible;
        window->calls.clear();
        EXPECT_EQ(deliver(ItemChosen{"quit"}), 0);
        EXPECT_TRUE(window->calls.empty()) << "the window is not closed first";
    }
}

TEST_F(TrayHandler, HideTogglesAndTwiceRestoresTheFirstVisibility) {
    EXPECT_EQ(deliver(ItemChosen{"hide"}), std::nullopt);
    EXPECT_FALSE(window->visible);
    EXPECT_EQ(deliver(ItemChosen{"hide"}), std::nullopt);
    EXPECT_TRUE(window->visible);
    EXPECT_EQ(window->calls,
              (std::vector<std::string>{"is_visible", "hide", "is_visible", "show"}));
}

TEST_F(TrayHandler, ClicksShowWithoutAskingAndRightClickDoesNothing) {
    const struct {
        TrayEvent event;
        std::vector<std::string> calls;
    } cases[] = {
        {LeftClick{}, {"show"}},
        {DoubleClick{}, {"show"}},
        {RightClick{}, {}},
        {ItemChosen{"Quit"}, {}},
        {ItemChosen{"quit "}, {}},
        {ItemChosen{"hid"}, {}},
        {ItemChosen{std::string("hide\0", 5)}, {}},
        {ItemChosen{""}, {}},
    };
    for (const auto& c : cases) {
        window->visible = false;
        window->calls.clear();
        EXPECT_EQ(deliver(c.event), std::nullopt);
        EXPECT_EQ(window->calls, c.calls) << c.event.index();
    }
    window->visible = true;  // showing a visible window is simply asked again
    EXPECT_EQ(deliver(LeftClick{}), std::nullopt);
    EXPECT_TRUE(window->visible);
}

TEST_F(TrayHandler, FailuresToReachTheWindowAreFatal) {
    const struct {
        TrayEvent event;
        const char* failing;
    } cases[] = {
        {ItemChosen{"hide"}, "is_visible"},
        {ItemChosen{"hide"}, "hide"},
        {LeftClick{}, "show"},
        {DoubleClick{}, "show"},
    };
    for (const auto& c : cases) {
        window->failing = {c.failing};
        EXPECT_EQ(deliver(c.event), fatal_internal_error_status) << c.failing;
    }
    app.windows.clear();
    for (const TrayEvent& event : {TrayEvent{LeftClick{}}, TrayEvent{ItemChosen{"hide"}}}) {
        EXPECT_EQ(deliver(event), fatal_internal_error_status);
    }
    EXPECT_EQ(deliver(RightClick{}), std::nullopt);
    EXPECT_EQ(deliver(ItemChosen{"quit"}), 0);
}

}  // namespace
}  // namespace qorvi::tray
