#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/page_access_settings.hpp"
#include "window/edge_hit_test.hpp"
#include "window/frame_error_view.hpp"
#include "window/frame_recovery.hpp"
#include "window/geometry.hpp"
#include "window/gesture_ledger.hpp"
#include "window/navigation_rule.hpp"
#include "window/popup_size.hpp"
#include "window/reload_backoff.hpp"
#include "window/zoom_steps.hpp"

namespace qorvi::window {
namespace {

TEST(CentreRule, CentresOnTheFullDisplayRectangle) {
    const struct {
        Rect display;
        Size window;
        Point expected;
    } cases[] = {
        {{0, 0, 1920, 1080}, {1520, 780}, {200, 150}},
        {{0, 0, 3840, 2160}, {2280, 1170}, {780, 495}},      // 150 %: physical sizes
        {{1920, 0, 3840, 1080}, {1520, 780}, {2120, 150}},   // second display to the right
        {{-1280, -200, 0, 824}, {1520, 780}, {-1400, -78}},  // left of the primary, wider than it
        {{0, 0, 1921, 1081}, {1520, 780}, {200, 150}},       // odd remainders truncate
        {{0, 0, 1000, 600}, {1521, 781}, {-260, -90}},       // toward zero, not down
    };
    for (const auto& c : cases) {
        EXPECT_EQ(centre_position(c.display, c.window), c.expected)
            << c.display.left << "," << c.display.top << " " << c.window.width;
    }
}

TEST(CentreRule, LogicalToPhysical) {
    EXPECT_EQ(to_physical(1520, 1.0), 1520);
    EXPECT_EQ(to_physical(1520, 1.5), 2280);
    EXPECT_EQ(to_physical(780, 1.5), 1170);
    EXPECT_EQ(to_physical(1102, 1.25), 1378);
}

// The window of 1520 × 780 (at least 1102 × 638) logical pixels on a display: where it opens,
// and where it lies maximised after the system's own adjustment against the primary display.
TEST(WindowFit, OpensWithinTheWorkAreaAndMaximisesOntoItsOwnDisplay) {
    const struct {
        const char* name;
        Rect display;
        Rect work;
        Size primary;
        double scale;
        Rect window;
        Rect maximised;
    } cases[] = {
        {"fits: the centre rule exactly",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1040},
         {1920, 1080},
         1.0,
         {200, 150, 1720, 930},
         {0, 0, 1920, 1040}},
        {"fits at 150 % on a large display",
         {0, 0, 3840, 2160},
         {0, 0, 3840, 2100},
         {3840, 2160},
         1.5,
         {780, 495, 3060, 1665},
         {0, 0, 3840, 2100}},
        {"1366 × 768: shrunk to the work area",
         {0, 0, 1366, 768},
         {0, 0, 1366, 728},
         {1366, 768},
         1.0,
         {0, 0, 1366, 728},
         {0, 0, 1366, 728}},
        {"1920 × 1080 at 150 %: shrunk",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1040},
         {1920, 1080},
         1.5,
         {0, 0, 1920, 1040},
         {0, 0, 1920, 1040}},
        {"too wide only, at 110 %: shrunk across",
         {0, 0, 1600, 900},
         {0, 0, 1600, 860},
         {1600, 900},
         1.1,
         {0, 1, 1600, 859},
         {0, 0, 1600, 860}},
        {"fits, but centred it would reach under the taskbar",
         {0, 0, 1600, 820},
         {0, 0, 1600, 780},
         {1600, 820},
         1.0,
         {40, 0, 1560, 780},
         {0, 0, 1600, 780}},
        {"not even the minimum: the top-left stays reachable",
         {0, 0, 1024, 600},
         {0, 40, 1024, 600},
         {1024, 600},
         1.0,
         {0, 40, 1102, 678},
         {0, 40, 1024, 600}},
        {"taskbar on the left of a second display",
         {1920, 0, 3840, 1080},
         {1980, 0, 3840, 1080},
         {1920, 1080},
         1.0,
         {2120, 150, 3640, 930},
         {1980, 0, 3840, 1080}},
        {"second display larger than the primary",
         {1920, 0, 4480, 1440},
         {1920, 0, 4480, 1400},
         {1920, 1080},
         1.0,
         {2440, 330, 3960, 1110},
         {1920, 0, 4480, 1400}},
        {"second display smaller, left of the primary",
         {-1280, 0, 0, 1024},
         {-1280, 0, 0, 984},
         {1920, 1080},
         1.0,
         {-1280, 102, 0, 882},
         {-1280, 0, 0, 984}},
        {"no taskbar: the work area is the display",
         {0, 0, 1920, 1080},
         {0, 0, 1920, 1080},
         {1920, 1080},
         1.0,
         {200, 150, 1720, 930},
         {0, 0, 1920, 1080}},
    };
    for (const auto& c : cases) {
        const Size wanted{to_physical(1520, c.scale), to_physical(780, c.scale)};
        const Size minimum{to_physical(1102, c.scale), to_physical(638, c.scale)};
        EXPECT_EQ(fit_window(c.display, c.work, wanted, minimum), c.window) << c.name;
        EXPECT_EQ(
            maximised_rect(c.display, c.primary, maximised_info(c.display, c.work, c.primary)),
            c.maximised)
            << c.name;
    }
}

TEST(WindowFit, AFrameCountsAgainstTheWorkArea) {
    // A frame of 16 × 39 around the client area: the outer window is what must fit.
    EXPECT_EQ(fit_window({0, 0, 1600, 900}, {0, 0, 1600, 860}, {1520, 780}, {1102, 638}, {16, 39}),
              (Rect{40, 41, 1576, 860}));
    EXPECT_EQ(fit_window({0, 0, 1536, 840}, {0, 0, 1536, 800}, {1520, 780}, {1102, 638}, {16, 39}),
              (Rect{0, 0, 1536, 800}));
}

TEST(EdgeHitTest, ClassifiesTheResizeBand) {
    const Rect r{100, 100, 1620, 880};  // 1520 × 780 at 100, 100
    const struct {
        Point cursor;
        unsigned dpi;
        HitResult expected;
    } cases[] = {
        {{800, 500}, 96, HitResult::Client},
        {{100, 500}, 96, HitResult::Left},
        {{104, 500}, 96, HitResult::Left},
        {{105, 500}, 96, HitResult::Client},
        {{1615, 500}, 96, HitResult::Right},
        {{1614, 500}, 96, HitResult::Client},
        {{800, 104}, 96, HitResult::Top},
        {{800, 875}, 96, HitResult::Bottom},
        {{100, 100}, 96, HitResult::TopLeft},
        {{1619, 100}, 96, HitResult::TopRight},
        {{100, 879}, 96, HitResult::BottomLeft},
        {{1619, 879}, 96, HitResult::BottomRight},
        {{106, 500}, 144, HitResult::Left},  // 150 %: 7 pixels
        {{107, 500}, 144, HitResult::Client},
        {{109, 500}, 192, HitResult::Left},  // 200 %: 10 pixels
        {{105, 500}, 120, HitResult::Left},  // 125 %: 6.25 truncates to 6
        {{106, 500}, 120, HitResult::Client},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(edge_hit_test(c.cursor, r, c.dpi), c.expected)
            << c.cursor.x << "," << c.cursor.y << " @" << c.dpi;
    }
}

// Every edge and corner, one device pixel inside the band and one outside, at 1× and 2×: the
// band the page's drag script leaves to this rule (the top edge and corners lie on drag areas).
TEST(EdgeHitTest, EveryEdgeAndCornerAtOneAndTwoTimesScale) {
    using enum HitResult;
    const struct {
        unsigned dpi = 0;
        int d = 0;  // the band's width in device pixels
    } scales[] = {{96, 5}, {192, 10}};
    for (const auto& s : scales) {
        const Rect r{-40, 30, -40 + 1520 * s.d / 5, 30 + 780 * s.d / 5};
        const int mid_x = (r.left + r.right) / 2;
        const int mid_y = (r.top + r.bottom) / 2;
        const struct {
            Point cursor;
            HitResult expected = Client;
        } cases[] = {
            {{mid_x, r.top}, Top},
            {{mid_x, r.top + s.d - 1}, Top},
            {{mid_x, r.top + s.d}, Client},
            {{r.left, r.top}, TopLeft},
            {{r.left + s.d - 1, r.top + s.d - 1}, TopLeft},
            {{r.left + s.d, r.top + s.d - 1}, Top},
            {{r.left + s.d - 1, r.top + s.d}, Left},
            {{r.right - 1, r.top}, TopRight},
            {{r.right - s.d, r.top + s.d - 1}, TopRight},
            {{r.right - s.d - 1, r.top + s.d - 1}, Top},
            {{r.right - s.d, r.top + s.d}, Right},
            {{r.left + s.d - 1, mid_y}, Left},
            {{r.left + s.d, mid_y}, Client},
            {{r.right - s.d, mid_y}, Right},
            {{r.right - s.d - 1, mid_y}, Client},
            {{mid_x, r.bottom - s.d}, Bottom},
            {{mid_x, r.bottom - s.d - 1}, Client},
            {{r.left + s.d - 1, r.bottom - s.d}, BottomLeft},
            {{r.left + s.d, r.bottom - s.d}, Bottom},
            {{r.right - s.d, r.bottom - 1}, BottomRight},
            {{r.right - s.d - 1, r.bottom - 1}, Bottom},
        };
        EXPECT_EQ(resize_inset(s.dpi), s.d);
        for (const auto& c : cases) {
            EXPECT_EQ(edge_hit_test(c.cursor, r, s.dpi), c.expected)
                << c.cursor.x - r.left << "," << c.cursor.y - r.top << " @" << s.dpi;
        }
    }
}

TEST(EdgeHitTest, NowhereWhenTooSmallOrUnreadable) {
    // Narrower than two insets: both the left and the right test hold (sum 3).
    EXPECT_EQ(edge_hit_test({4, 50}, Rect{0, 0, 8, 100}, 96), HitResult::Nowhere);
    // Shorter than two insets, at the left edge: 1 + 4 + 8 = 13.
    EXPECT_EQ(edge_hit_test({1, 4}, Rect{0, 0, 100, 8}, 96), HitResult::Nowhere);
    EXPECT_EQ(edge_hit_test({1, 1}, std::nullopt, 96), HitResult::Nowhere);
}

TEST(EdgeHitTest, CursorTable) {
    const struct {
        HitResult hit;
        std::optional<ResizeCursor> cursor;
    } cases[] = {
        {HitResult::Client, std::nullopt},
        {HitResult::Nowhere, std::nullopt},
        {HitResult::Left, ResizeCursor::West},
        {HitResult::Right, ResizeCursor::East},
        {HitResult::Top, ResizeCursor::North},
        {HitResult::TopLeft, ResizeCursor::NorthWest},
        {HitResult::TopRight, ResizeCursor::NorthEast},
        {HitResult::Bottom, ResizeCursor::South},
        {HitResult::BottomLeft, ResizeCursor::SouthWest},
        {HitResult::BottomRight, ResizeCursor::SouthEast},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cursor_for(c.hit), c.cursor);
        EXPECT_EQ(is_edge(c.hit), c.cursor.has_value());
    }
}

TEST(PopupSize, AsAskedWithinTheLeastSideAndTheWorkArea) {
    const Size screen{1920, 1050};
    const struct {
        Size asked;
        Size work_area;
        Size expected;
    } cases[] = {
        {{520, 600}, screen, {520, 600}},
        {{0, 0}, screen, {960, 720}},  // nothing asked: the default
        {{-5, 600}, screen, {960, 600}},
        {{1, 199}, screen, {200, 200}},  // tiny: the least side
        {{200, 201}, screen, {200, 201}},
        {{5000, 3000}, screen, {1920, 1050}},  // larger than the work area
        {{1921, 1050}, screen, {1920, 1050}},
        {{0, 0}, {800, 600}, {800, 600}},      // the default does not fit either
        {{300, 300}, {150, 100}, {200, 200}},  // a work area below the least side
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popup_size(c.asked, c.work_area), c.expected)
            << c.asked.width << "x" << c.asked.height << " in " << c.work_area.width << "x"
            << c.work_area.height;
    }
}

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
    ledger.user_input(GestureLedger::Input::Key, GestureLedger::Clock::time_point{});
    ledger.navigation_asked("first", true);
    for (int i = 0; i < 100; ++i) {
        ledger.navigation_asked("frame-" + std::to_string(i), false);
    }
    EXPECT_FALSE(ledger.spend("first"));
    ledger.navigation_asked("late", true);
    EXPECT_TRUE(ledger.spend("late"));
}

TEST(FrameRecovery, RetriesOnlyAFailedFrameWaitingLongerEachTimeUntilItAnswers) {
    using std::chrono::milliseconds;
    using State = FrameRecovery::State;
    FrameRecovery recovery;
    EXPECT_FALSE(recovery.retry_now()) << "the page's own load is under way";
    // Each failure of a retried load waits twice as long, up to a minute.
    const milliseconds waits[] = {milliseconds(1000),  milliseconds(2000),  milliseconds(4000),
                                  milliseconds(8000),  milliseconds(16000), milliseconds(32000),
                                  milliseconds(60000), milliseconds(60000)};
    for (const auto wait : waits) {
        EXPECT_EQ(recovery.failed(), wait);
        EXPECT_TRUE(recovery.retry_now()) << "the user, the network or a wake-up may retry";
        recovery.load_started();
        EXPECT_FALSE(recovery.retry_now()) << "never a second load beside one under way";
    }
    recovery.answered();
    EXPECT_EQ(recovery.state(), State::Live);
    EXPECT_FALSE(recovery.retry_now()) << "a live frame, an HTTP error page too, is not retried";
    // A later failure (a reload while offline) starts from a second again.
    recovery.load_started();
    EXPECT_EQ(recovery.failed(), milliseconds(1000));
}

TEST(FrameRecovery, EveryFailureKindHasItsOwnShortReason) {
    std::set<std::string_view> reasons;
    for (const auto failure :
         {FrameFailure::Refused, FrameFailure::NameNotResolved, FrameFailure::Unreachable,
          FrameFailure::Tls, FrameFailure::NoAnswer, FrameFailure::Dropped, FrameFailure::Other}) {
        const auto reason = failure_reason(failure);
        EXPECT_FALSE(reason.empty());
        EXPECT_LT(reason.size(), 40U) << "one small line";
        reasons.insert(reason);
    }
    EXPECT_EQ(reasons.size(), 7U);
}

TEST(FrameRecovery, CommunityFrameAddressIsTheSitesOriginWithThePagesQuery) {
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"https://music.example.com", "https://music.example.com/?appver=1.0.1"},
        {"https://Music.Example.com:443/any/path?q=1#f", "https://music.example.com/?appver=1.0.1"},
        {"http://127.0.0.1:80", "http://127.0.0.1/?appver=1.0.1"},
        {"http://127.0.0.1:47832/", "http://127.0.0.1:47832/?appver=1.0.1"},
        {"http://[::1]:8080", "http://[::1]:8080/?appver=1.0.1"},
        {"not an address", ""},
        {"", ""},
    };
    for (const auto& [url, expected] : cases) {
        EXPECT_EQ(community_frame_address(url), expected) << url;
    }
}

TEST(FrameErrorView, ScriptsCarryTheirTextsAsStringsWhateverTheyHold) {
    const auto view = frame_error_view_script("qorvi://localhost");
    EXPECT_EQ(view.find("__QORVI_"), view.find("__QORVI_FRAME_VIEW__")) << "a placeholder left";
    EXPECT_NE(view.find("\"qorvi://localhost\""), std::string::npos);
    // A reason or address with quotes, backslashes or a line break stays one string literal.
    EXPECT_EQ(show_frame_error_script("a\"b\\c\n"),
              "globalThis.__QORVI_FRAME_VIEW__ && "
              "__QORVI_FRAME_VIEW__.show(\"a\\\"b\\\\c\\n\");");
    EXPECT_NE(
        reload_frame_script("https://x/?a=\"b").find("const address = \"https://x/?a=\\\"b\";"),
        std::string::npos);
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
// (a download the engine starts without a navigation of its own).
TEST(GestureLedger, OneDownloadPerGestureFromTheEngineOrAShortWhileAfterInput) {
    enum class Step { Input, Key, AskGesture, AskScripted, Download, OpenOutside };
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
                    ledger.user_input(GestureLedger::Input::Key, now);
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

}  // namespace
}  // namespace qorvi::window
