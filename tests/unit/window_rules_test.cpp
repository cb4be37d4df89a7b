#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/page_access_settings.hpp"
#include "window/edge_hit_test.hpp"
#include "window/frame_document.hpp"
#include "window/frame_error_view.hpp"
#include "window/frame_loads.hpp"
#include "window/frame_recovery.hpp"
#include "window/geometry.hpp"
#include "window/page_areas.hpp"
#include "window/popup_size.hpp"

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

// Every name of the form __QORVI_..._ in a script, in order.
std::vector<std::string> placeholders_in(const std::string& script) {
    std::vector<std::string> found;
    for (auto at = script.find("__QORVI_"); at != std::string::npos;
         at = script.find("__QORVI_", at + 1)) {
        const auto end = script.find("__", at + 8);
        found.push_back(script.substr(at, end == std::string::npos ? end : end + 2 - at));
    }
    return found;
}

TEST(FrameErrorView, ScriptsCarryTheirTextsAsStringsWhateverTheyHold) {
    const auto view = frame_error_view_script("qorvi://localhost");
    // The view's global, which the shell's calls name, and no placeholder left anywhere.
    EXPECT_EQ(placeholders_in(view), std::vector<std::string>{"__QORVI_FRAME_VIEW__"});
    EXPECT_NE(view.find("\"qorvi://localhost\""), std::string::npos);
    // A reason or address with quotes, backslashes or a line break stays one string literal.
    EXPECT_EQ(show_frame_error_script("a\"b\\c\n"),
              "globalThis.__QORVI_FRAME_VIEW__ && "
              "__QORVI_FRAME_VIEW__.show(\"a\\\"b\\\\c\\n\");");
    EXPECT_NE(
        reload_frame_script("https://x/?a=\"b").find("const address = \"https://x/?a=\\\"b\";"),
        std::string::npos);
}

TEST(FrameDocument, TheScriptNamesThePagesOriginAndItsChannel) {
    const auto script = frame_document_script("qorvi://local\"host");
    EXPECT_EQ(placeholders_in(script), std::vector<std::string>{});
    EXPECT_NE(script.find("ancestors[0] !== \"qorvi://local\\\"host\""), std::string::npos)
        << script;
    EXPECT_NE(script.find("handlers." + std::string(frame_document_handler_name)),
              std::string::npos);
}

// Each row: what the engine and the frame's script report, in order, and what the loads answer:
// for a document requested, whether it is followed and fills the frame; for its end, what that
// means; for an interruption, whether the wait for an answer ends with it. Load 1 is the
// community frame's first; "live" stands for the steps of its first load answering.
TEST(FrameLoads, OnlyTheCommunityFramesOwnLoadsCount) {
    enum class Step { Page, Retry, Decide, Request, Shown, Started, Finish, Fail, Interrupt };
    using enum Step;
    using Steps = std::vector<std::pair<Step, FrameLoads::Load>>;
    const Steps live = {{Page, 0},  {Decide, 0},  {Request, 1},
                        {Shown, 0}, {Started, 1}, {Finish, 1}};
    const auto after_live = [&](Steps more) {
        Steps all = live;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const struct {
        const char* name;
        Steps steps;
        std::vector<std::string> answers;
    } cases[] = {
        {"the page's first load answers", live, {"fills", "answered"}},
        {"the site fetches its own address: no navigation, not followed",
         after_live({{Request, 2}, {Fail, 2}}),
         {"fills", "answered", "ignored", "nothing"}},
        {"refused at once: the failure shows",
         {{Page, 0}, {Decide, 0}, {Request, 1}, {Fail, 1}, {Finish, 1}},
         {"fills", "failed", "nothing"}},
        {"a nested frame sent to the address and removed",
         after_live({{Decide, 0}, {Request, 2}, {Interrupt, 2}}),
         {"fills", "answered", "follows", "wait stays"}},
        {"a nested frame, or the site reloading itself, refused: the document stays",
         after_live({{Decide, 0}, {Request, 2}, {Fail, 2}}),
         {"fills", "answered", "follows", "nothing"}},
        {"a nested frame that answers answers nothing of the frame's",
         after_live({{Decide, 0}, {Request, 2}, {Finish, 2}}),
         {"fills", "answered", "follows", "nothing"}},
        {"the site reloading itself, dropped once its new document started",
         after_live({{Decide, 0}, {Request, 2}, {Shown, 0}, {Started, 2}, {Fail, 2}}),
         {"fills", "answered", "follows", "failed"}},
        {"dropped part-way while the document sends a nested frame to the address",
         {{Page, 0},
          {Decide, 0},
          {Request, 1},
          {Shown, 0},
          {Started, 1},
          {Decide, 0},
          {Request, 2},
          {Interrupt, 2},
          {Fail, 1}},
         {"fills", "follows", "wait stays", "failed"}},
        {"a retry over a broken document fills the frame",
         {{Page, 0},
          {Decide, 0},
          {Request, 1},
          {Shown, 0},
          {Started, 1},
          {Fail, 1},
          {Retry, 0},
          {Decide, 0},
          {Request, 3},
          {Fail, 3}},
         {"fills", "failed", "fills", "failed"}},
        {"a filling load given up with nothing after it: its wait ends",
         {{Page, 0}, {Decide, 0}, {Request, 1}, {Interrupt, 1}},
         {"fills", "wait ends"}},
        {"one replaced by a navigation decided already: the wait stays for that one",
         {{Page, 0}, {Decide, 0}, {Request, 1}, {Decide, 0}, {Interrupt, 1}, {Request, 2}},
         {"fills", "wait stays", "fills"}},
        {"the page reloaded: its new frame fills again",
         after_live({{Page, 0}, {Decide, 0}, {Request, 3}}),
         {"fills", "answered", "fills"}},
        {"the page reloaded mid-load: the old frame's load counts no more",
         {{Page, 0}, {Decide, 0}, {Request, 1}, {Page, 0}, {Fail, 1}, {Interrupt, 1}},
         {"fills", "nothing", "wait stays"}},
        {"many nested loads at once: the frame's own stays followed",
         {{Page, 0},   {Decide, 0},  {Request, 1}, {Shown, 0},    {Decide, 0}, {Request, 2},
          {Decide, 0}, {Request, 3}, {Decide, 0},  {Request, 4},  {Decide, 0}, {Request, 5},
          {Decide, 0}, {Request, 6}, {Decide, 0},  {Request, 7},  {Decide, 0}, {Request, 8},
          {Decide, 0}, {Request, 9}, {Decide, 0},  {Request, 10}, {Fail, 1}},
         {"fills", "follows", "follows", "follows", "follows", "follows", "follows", "follows",
          "follows", "follows", "failed"}},
    };
    for (const auto& c : cases) {
        FrameLoads loads;
        std::vector<std::string> answers;
        const auto meaning = [](FrameLoads::Meaning m) {
            return m == FrameLoads::Meaning::Answered ? "answered"
                   : m == FrameLoads::Meaning::Failed ? "failed"
                                                      : "nothing";
        };
        for (const auto& [step, load] : c.steps) {
            switch (step) {
                case Page:
                    loads.page_changed();
                    break;
                case Retry:
                    loads.retry_asked();
                    break;
                case Decide:
                    loads.navigation_decided();
                    break;
                case Request:
                    answers.emplace_back(!loads.document_requested(load) ? "ignored"
                                         : loads.fills_frame(load)       ? "fills"
                                                                         : "follows");
                    break;
                case Shown:
                    loads.frame_document_started();
                    break;
                case Started:
                    loads.started(load);
                    break;
                case Finish:
                    answers.emplace_back(meaning(loads.finished(load)));
                    break;
                case Fail:
                    answers.emplace_back(meaning(loads.failed(load)));
                    break;
                case Interrupt:
                    answers.emplace_back(loads.interrupted(load) ? "wait ends" : "wait stays");
                    break;
            }
        }
        EXPECT_EQ(answers, c.answers) << c.name;
    }
}

// The page as its style sheet lays it out, 1520 × 780 CSS pixels: the left drag area a quarter of
// the width, the right group 150 px, both 56 px high, the buttons (108 px, 10 px short of the
// right edge) 60 px high, the 2 px rim.
TEST(PageAreas, TheTitleBarAndRimAreTheProgramsTheRestIsTheFrames) {
    const struct {
        double x, y;
        PageArea area;
    } cases[] = {
        {0, 0, PageArea::TitleBar},
        {379.9, 55.9, PageArea::TitleBar},  // the left drag area's far corner
        {380, 30, PageArea::Frame},         // between the two areas: the site's
        {379, 56, PageArea::Frame},
        {760, 30, PageArea::Frame},
        {1369.9, 30, PageArea::Frame},
        {1370, 30, PageArea::TitleBar},  // the right group's free part, left of the buttons
        {1515, 55, PageArea::TitleBar},  // and right of them
        {1402, 59, PageArea::TitleBar},  // a button's lower 4 px, below the group
        {1509.9, 59.9, PageArea::TitleBar},
        {1401.9, 58, PageArea::Frame},
        {1510, 57, PageArea::Frame},
        {1450, 60, PageArea::Frame},
        {1, 400, PageArea::Rim},
        {760, 1, PageArea::Rim},
        {1518, 400, PageArea::Rim},
        {760, 778, PageArea::Rim},
        {2, 400, PageArea::Frame},
        {1517.9, 777.9, PageArea::Frame},
        {-5, 400, PageArea::Rim},  // outside the page
        {760, 900, PageArea::Rim},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(page_area_at(c.x, c.y, 1520, 780), c.area) << c.x << ", " << c.y;
    }
    // The drag area is a quarter of whatever width the window has.
    EXPECT_EQ(page_area_at(300, 30, 1102, 638), PageArea::Frame);
    EXPECT_EQ(page_area_at(275, 30, 1102, 638), PageArea::TitleBar);
}

}  // namespace
}  // namespace qorvi::window
