#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/page_access_settings.hpp"
#include "web/gesture_ledger.hpp"
#include "web/held_keys.hpp"
#include "web/navigation_rule.hpp"
#include "web/reload_backoff.hpp"
#include "web/zoom_steps.hpp"

namespace qorvi::web {
namespace {
TEST(ReloadBackoff, DoublesFromASecondToAMinuteWhileThePageKeepsDying) {
    using std::chrono::milliseconds;
    const ReloadBackoff::Clock::time_point start{};
    const struct {
        milliseconds death;  // since start
        milliseconds wait;
    } deaths[] = {
        {milliseconds(0), milliseconds(1000)},        // reloaded at 1 s
        {milliseconds(1000), milliseconds(2000)},     // at once: reloaded at 3 s
        {milliseconds(3500), milliseconds(4000)},     // 7.5 s
        {milliseconds(7500), milliseconds(8000)},     // 15.5 s
        {milliseconds(15500), milliseconds(16000)},   // 31.5 s
        {milliseconds(31500), milliseconds(32000)},   // 63.5 s
        {milliseconds(63500), milliseconds(60000)},   // capped: 123.5 s
        {milliseconds(123500), milliseconds(60000)},  // 183.5 s
        {milliseconds(243499), milliseconds(60000)},  // up for just under a minute: 303.499 s
        {milliseconds(363499), milliseconds(1000)},   // up for a minute: a fresh start
        {milliseconds(364600), milliseconds(2000)},
    };
    ReloadBackoff backoff;
    for (const auto& d : deaths) {
        EXPECT_EQ(backoff.on_death(start + d.death), d.wait) << d.death.count();
    }
}

TEST(TopLevelNavigation, OnlyTheApplicationOriginLoads) {
    const auto pattern = app::OpenPattern::compile(app::open_pattern_text);
    ASSERT_TRUE(pattern);
    const auto origin = parse_address("qorvi://localhost");
    ASSERT_TRUE(origin);
    using enum TopLevelNavigation;
    const struct {
        const char* address;
        TopLevelNavigation expected;
    } cases[] = {
        {"qorvi://localhost/", Load},
        {"qorvi://localhost/index.html?x=1#top", Load},
        {"QORVI://LocalHost/", Load},
        {"qorvi://localhost:8080/", Drop},  // another port is another origin
        {"qorvi://other/", Drop},
        {"https://localhost/", OpenOutside},  // same host, other scheme
        {"https://music.example.com/login", OpenOutside},
        {"http://127.0.0.1:47831/", OpenOutside},
        {"mailto:ab", OpenOutside},
        {"about:blank", Drop},
        {"data:text/html,<p>x", Drop},
        {"javascript:alert(1)", Drop},
        {"file:///etc/passwd", Drop},
        {"", Drop},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(top_level_navigation(c.address, *origin, pattern.value()), c.expected)
            << c.address;
    }
}

TEST(FrameNavigation, NothingOfTheApplicationSchemeOutsideTheMainDocument) {
    const auto origin = parse_address("qorvi://localhost");
    ASSERT_TRUE(origin);
    const struct {
        const char* address;
        bool shown;
    } cases[] = {
        {"qorvi://localhost/", false},
        {"qorvi://localhost/kelo.svg", false},
        {"QoRvI://localhost/", false},
        {"qorvi://iconfont.example.com/t/c/font.woff2", false},  // the icon-font path
        {"qorvi:localhost", false},
        {"qorvi://", false},
        {"http://127.0.0.1:47831/?appver=1.0.1", true},
        {"https://music.example.com/", true},
        {"https://qorvi.localhost/", true},  // another scheme, whatever the name
        {"about:blank", true},
        {"about:srcdoc", true},
        {"data:text/html,x", true},
        {"", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(may_show_in_frame_or_popup(c.address, *origin), c.shown) << c.address;
    }
}

// Each row: the events in order, and what spend() answered for each "spend" step.
TEST(GestureLedger, OneAddressPerGestureAndOnlyFromAGesture) {
    enum class Step { Input, AskGesture, AskScripted, Spend };
    using enum Step;
    const struct {
        const char* name;
        std::vector<std::pair<Step, const char*>> steps;
        std::vector<bool> spent;
    } cases[] = {
        {"a click on a link", {{Input, ""}, {AskGesture, "a"}, {Spend, "a"}}, {true}},
        {"no click at all", {{AskGesture, "a"}, {Spend, "a"}}, {false}},
        {"script long after a click", {{Input, ""}, {AskScripted, "a"}, {Spend, "a"}}, {false}},
        {"a second address after one click",
         {{Input, ""}, {AskGesture, "a"}, {Spend, "a"}, {AskGesture, "b"}, {Spend, "b"}},
         {true, false}},
        {"two asked under one click before either answers",
         {{Input, ""}, {AskGesture, "a"}, {AskGesture, "b"}, {Spend, "a"}, {Spend, "b"}},
         {true, false}},
        {"the same address twice after one click",
         {{Input, ""}, {AskGesture, "a"}, {Spend, "a"}, {AskGesture, "a"}, {Spend, "a"}},
         {true, false}},
        {"two clicks, two addresses",
         {{Input, ""},
          {AskGesture, "a"},
          {Spend, "a"},
          {Input, ""},
          {AskGesture, "b"},
          {Spend, "b"}},
         {true, true}},
        {"an answer never asked about", {{Input, ""}, {Spend, "a"}}, {false}},
        {"a scripted ask replaces the gesture's",
         {{Input, ""}, {AskGesture, "a"}, {AskScripted, "a"}, {Spend, "a"}},
         {false}},
        {"a frame's own navigation does not spend the click",
         {{Input, ""}, {AskGesture, "frame"}, {AskGesture, "a"}, {Spend, "a"}},
         {true}},
        {"a spent ask cannot be spent again",
         {{Input, ""}, {AskGesture, "a"}, {Spend, "a"}, {Input, ""}, {Spend, "a"}},
         {true, false}},
    };
    for (const auto& c : cases) {
        GestureLedger ledger;
        std::vector<bool> spent;
        for (const auto& [step, address] : c.steps) {
            switch (step) {
                case Input:
                    ledger.user_input(GestureLedger::Input::Press,
                                      GestureLedger::Clock::time_point{});
                    break;
                case AskGesture:
                case AskScripted:
                    ledger.navigation_asked(address, step == AskGesture);
                    break;
                case Spend:
                    spent.push_back(ledger.spend(address));
                    break;
            }
        }
        EXPECT_EQ(spent, c.spent) << c.name;
    }
}

TEST(GestureLedger, ForgetsTheOldestOfManyAsks) {
    GestureLedger ledger;
    ledger.user_input(GestureLedger::Input::ActivationKey, GestureLedger::Clock::time_point{});
    ledger.navigation_asked("first", true);
    for (int i = 0; i < 100; ++i) {
        ledger.navigation_asked("frame-" + std::to_string(i), false);
    }
    EXPECT_FALSE(ledger.spend("first"));
    ledger.navigation_asked("late", true);
    EXPECT_TRUE(ledger.spend("late"));
}

TEST(ZoomSteps, MoveThroughTheRuntimesStepsAndStopAtTheEnds) {
    const struct {
        double level, in, out;
    } cases[] = {
        {1.0, 1.1, 0.9},
        {1.1, 1.25, 1.0},
        {1.25, 1.5, 1.1},
        {0.25, 0.33, 0.25},
        {5.0, 5.0, 4.0},
        {0.5, 0.67, 0.33},
        {1.2, 1.25, 1.1},        // between two steps: the next
                                 // one either way
        {1.0999999, 1.25, 1.0},  // read back in floating point: still the step it was set to
        {9.0, 5.0, 5.0},
        {0.1, 0.25, 0.25},  // outside the range: back inside
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(zoom_in(c.level), c.in) << c.level;
        EXPECT_DOUBLE_EQ(zoom_out(c.level), c.out) << c.level;
    }
}

// Each row: the events in order (times in milliseconds after the start), and what each download
// was answered. "a" and "b" are addresses; a download may also be of an address never asked about
// (a download the engine starts without a navigation of its own). Input is a press on the web
// content, Key an activation key's first press, Typed any other key or a repeat, Choose the
// user's choice of a download from the shell's menu.
TEST(GestureLedger, OneDownloadPerGestureFromTheEngineOrAShortWhileAfterInput) {
    enum class Step { Input, Key, Typed, Choose, AskGesture, AskScripted, Download, OpenOutside };
    using enum Step;
    struct At {
        Step step;
        const char* address;
        int ms;
    };
    constexpr int bound = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(GestureLedger::download_bound)
            .count());
    const struct {
        const char* name;
        std::vector<At> steps;
        std::vector<bool> answers;
    } cases[] = {
        {"a click on a link", {{Input, "", 0}, {AskGesture, "a", 10}, {Download, "a", 20}}, {true}},
        {"the engine's word outlasts the bound: a slow server",
         {{Input, "", 0}, {AskGesture, "a", 10}, {Download, "a", bound + 5000}},
         {true}},
        {"a signed address fetched after the click, the engine's gesture lost on the way",
         {{Input, "", 0}, {AskScripted, "a", 800}, {Download, "a", 900}},
         {true}},
        {"no navigation the engine asked about, just after a click",
         {{Input, "", 0}, {Download, "a", 300}},
         {true}},
        {"at the bound", {{Input, "", 0}, {Download, "a", bound}}, {true}},
        {"past the bound",
         {{Input, "", 0}, {AskScripted, "a", 10}, {Download, "a", bound + 1}},
         {false}},
        {"no input at all", {{AskScripted, "a", 0}, {Download, "a", 10}}, {false}},
        {"the engine says gesture but there was no input",
         {{AskGesture, "a", 0}, {Download, "a", 1}},
         {false}},
        {"one click, four downloads: the first goes on",
         {{Input, "", 0},
          {AskGesture, "a", 1},
          {AskGesture, "b", 2},
          {Download, "a", 3},
          {Download, "b", 4},
          {Download, "c", 5},
          {Download, "d", 6}},
         {true, false, false, false}},
        {"another click lets the next one go on",
         {{Input, "", 0},
          {Download, "a", 1},
          {Download, "b", 2},
          {Input, "", 3000},
          {Download, "c", 3001}},
         {true, false, true}},
        {"a gesture spent opening an address starts no download",
         {{Input, "", 0}, {AskGesture, "x", 1}, {OpenOutside, "x", 2}, {Download, "a", 3}},
         {true, false}},
        {"a download spends the gesture an address would have opened",
         {{Input, "", 0}, {AskGesture, "x", 1}, {Download, "a", 2}, {OpenOutside, "x", 3}},
         {true, false}},
        {"a key the engine names",
         {{Key, "", 0}, {AskGesture, "a", 1}, {Download, "a", 2}},
         {true}},
        {"keys alone, while the user types: nothing the engine does not name",
         {{Key, "", 0},
          {Download, "a", 1},
          {Key, "", 2},
          {AskScripted, "b", 3},
          {Download, "b", 4}},
         {false, false}},
        {"a key after a click leaves the click",
         {{Input, "", 0}, {Key, "", 1}, {Download, "a", 2}, {Download, "b", 3}},
         {true, false}},
        {"a click after keys", {{Key, "", 0}, {Input, "", 1}, {Download, "a", 2}}, {true}},
        {"an older gesture the engine names, after a newer click was spent",
         {{Input, "", 0},
          {AskGesture, "a", 1},
          {Input, "", 2},
          {Download, "b", 3},
          {Download, "a", 4}},
         {true, false}},
        {"a typed key whose handler clicks a download link, which the engine names",
         {{Typed, "", 0}, {AskGesture, "a", 1}, {Download, "a", 2}},
         {false}},
        {"a click into a field, then keys whose handler downloads: none, and the click is left",
         {{Input, "", 0},
          {Typed, "", 500},
          {AskGesture, "a", 501},
          {Download, "a", 502},
          {Typed, "", 600},
          {AskGesture, "b", 601},
          {Download, "b", 602},
          {AskScripted, "c", 700},
          {Download, "c", 701}},
         {false, false, true}},
        {"a typed key opens no address either",
         {{Typed, "", 0}, {AskGesture, "x", 1}, {OpenOutside, "x", 2}},
         {false}},
        {"an activation key held down: its first press only",
         {{Key, "", 0},
          {AskGesture, "a", 1},
          {Download, "a", 2},
          {Typed, "", 500},
          {AskGesture, "b", 501},
          {Download, "b", 502}},
         {true, false}},
        {"a download chosen from the menu long after the right press",
         {{Input, "", 0}, {Choose, "a", bound + 2000}, {Download, "a", bound + 2001}},
         {true}},
        {"a choice is for its own address alone, once",
         {{Input, "", 0},
          {Choose, "a", bound + 2000},
          {Download, "b", bound + 2001},
          {Download, "a", bound + 2002},
          {Download, "a", bound + 2003}},
         {false, true, false}},
        {"a choice spends no click, and no click spends the choice",
         {{Input, "", 0}, {Choose, "a", 10}, {Download, "b", 20}, {Download, "a", 30}},
         {true, true}},
    };
    for (const auto& c : cases) {
        GestureLedger ledger;
        const GestureLedger::Clock::time_point start{std::chrono::hours(1)};
        std::vector<bool> answers;
        for (const auto& [step, address, ms] : c.steps) {
            const auto now = start + std::chrono::milliseconds(ms);
            switch (step) {
                case Input:
                    ledger.user_input(GestureLedger::Input::Press, now);
                    break;
                case Key:
                    ledger.user_input(GestureLedger::Input::ActivationKey, now);
                    break;
                case Typed:
                    ledger.user_input(GestureLedger::Input::OtherKey, now);
                    break;
                case Choose:
                    ledger.download_chosen(address);
                    break;
                case AskGesture:
                case AskScripted:
                    ledger.navigation_asked(address, step == AskGesture);
                    break;
                case Download:
                    answers.push_back(ledger.spend_for_download(address, now));
                    break;
                case OpenOutside:
                    answers.push_back(ledger.spend(address));
                    break;
            }
        }
        EXPECT_EQ(answers, c.answers) << c.name;
    }
}

// Each row: presses (+key), releases (-key) and the keyboard leaving the view (0), and which
// presses were first ones.
TEST(HeldKeys, APressOfAKeyStillDownIsARepeat) {
    const struct {
        const char* name;
        std::vector<int> steps;
        std::vector<bool> first;
    } cases[] = {
        {"typed", {+1, -1, +2, -2, +1, -1}, {true, true, true}},
        {"held, repeating, released, pressed again",
         {+1, +1, +1, -1, +1},
         {true, false, false, true}},
        {"two held at once", {+1, +2, +1, +2, -1, +1, +2}, {true, true, false, false, true, false}},
        {"the release went elsewhere with the focus", {+1, 0, +1}, {true, true}},
        {"a release never pressed", {-3, +3, +3}, {true, false}},
    };
    for (const auto& c : cases) {
        HeldKeys keys;
        std::vector<bool> first;
        for (const int step : c.steps) {
            if (step > 0) {
                first.push_back(keys.pressed(static_cast<std::uint32_t>(step)));
            } else if (step < 0) {
                keys.released(static_cast<std::uint32_t>(-step));
            } else {
                keys.clear();
            }
        }
        EXPECT_EQ(first, c.first) << c.name;
    }
    // More keys down than it keeps: a press beyond them counts as a first one.
    HeldKeys keys;
    for (std::uint32_t key = 1; key <= HeldKeys::most; ++key) {
        EXPECT_TRUE(keys.pressed(key));
    }
    EXPECT_TRUE(keys.pressed(1000));
    EXPECT_TRUE(keys.pressed(1000));
    EXPECT_FALSE(keys.pressed(1));
}

}  // namespace
}  // namespace qorvi::web
