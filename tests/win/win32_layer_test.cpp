// The Windows layer without a web view, under Wine on a private display with a window manager.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/win32/icon_image.hpp"
#include "platform/win32/native_codes.hpp"
#include "platform/win32/tray_menu_native.hpp"
#include "platform/win32/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"
#include "startup.hpp"
#include "window/geometry.hpp"

namespace qorvi::win32 {
namespace {

using window::HitResult;
using window::ResizeCursor;

// The builder and context that start-up hands to the run operation, caught on their way there.
std::pair<runtime::ShellBuilder, runtime::StartupContext> compiled_start() {
    std::optional<std::pair<runtime::ShellBuilder, runtime::StartupContext>> caught;
    std::ostringstream err;
    start(
        [&](runtime::ShellBuilder builder, runtime::StartupContext context) {
            caught.emplace(std::move(builder), std::move(context));
            return Failure{"caught"};
        },
        err);
    return std::move(*caught);
}

TEST(HitCodes, EveryResultStartsTheMatchingResize) {
    const std::vector<std::pair<HitResult, UINT>> cases{
        {HitResult::Left, HTLEFT},
        {HitResult::Right, HTRIGHT},
        {HitResult::Top, HTTOP},
        {HitResult::TopLeft, HTTOPLEFT},
        {HitResult::TopRight, HTTOPRIGHT},
        {HitResult::Bottom, HTBOTTOM},
        {HitResult::BottomLeft, HTBOTTOMLEFT},
        {HitResult::BottomRight, HTBOTTOMRIGHT},
        {HitResult::Client, HTCLIENT},
        {HitResult::Nowhere, HTNOWHERE},
    };
    for (const auto& [result, code] : cases) {
        EXPECT_EQ(hit_code(result), code) << static_cast<int>(result);
    }
}

TEST(HitCodes, EveryResizeCursorIsTheSystemOne) {
    const std::vector<std::pair<ResizeCursor, LPCWSTR>> cases{
        {ResizeCursor::West, IDC_SIZEWE},        {ResizeCursor::East, IDC_SIZEWE},
        {ResizeCursor::North, IDC_SIZENS},       {ResizeCursor::South, IDC_SIZENS},
        {ResizeCursor::NorthWest, IDC_SIZENWSE}, {ResizeCursor::SouthEast, IDC_SIZENWSE},
        {ResizeCursor::NorthEast, IDC_SIZENESW}, {ResizeCursor::SouthWest, IDC_SIZENESW},
    };
    for (const auto& [cursor, resource] : cases) {
        EXPECT_EQ(cursor_resource(cursor), resource) << static_cast<int>(cursor);
    }
}

TEST(WideText, RoundTripsTheProductName) {
    const std::string name = "Qorvi音乐社区";
    EXPECT_EQ(to_wide(name), L"Qorvi\u97f3\u4e50\u793e\u533a");
    EXPECT_EQ(to_utf8(to_wide(name)), name);
}

TEST(TrayMenu, ChosenCommandsComeBackAsTheirIds) {
    auto made = NativeTrayMenu::build(tray::make_tray_description().menu);
    ASSERT_TRUE(made) << made.failure().description;
    const NativeTrayMenu& menu = made.value();
    ASSERT_EQ(GetMenuItemCount(menu.handle()), 3);

    struct Row {
        int position;
        bool separator;
        std::wstring title;
        std::optional<std::string> id;
    };
    const std::vector<Row> rows{
        {0, false, L"\u5173\u95ed\u7a97\u53e3", "quit"},
        {1, true, L"", std::nullopt},
        {2, false, L"\u663e\u793a/\u9690\u85cf", "hide"},
    };
    for (const auto& row : rows) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING | MIIM_STATE;
        wchar_t title[64] = {};
        info.dwTypeData = title;
        info.cch = 64;
        ASSERT_TRUE(GetMenuItemInfoW(menu.handle(), row.position, TRUE, &info));
        EXPECT_EQ((info.fType & MFT_SEPARATOR) != 0, row.separator) << row.position;
        if (!row.separator) {
            EXPECT_EQ(std::wstring(title), row.title);
            EXPECT_EQ(info.fState & (MFS_DISABLED | MFS_CHECKED), 0U);
        }
        EXPECT_EQ(menu.id_for(info.wID), row.id) << row.position;
    }
    // A dismissed menu returns 0, which names no item; neither does a number past the last.
    EXPECT_EQ(menu.id_for(0), std::nullopt);
    EXPECT_EQ(menu.id_for(3), std::nullopt);
}

// The first fully opaque pixel whose red and blue differ, so a swapped channel order shows.
std::optional<std::size_t> telling_pixel(const app::RgbaImage& image) {
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        if (image.pixels[i + 3] == 255 && image.pixels[i] != image.pixels[i + 2]) {
            return i / 4;
        }
    }
    return std::nullopt;
}

TEST(IconImage, KeepsTheImageSizeAndItsColours) {
    for (const auto& image : {app::window_icon_image(), app::tray_icon_image()}) {
        auto icon = icon_from(image);
        ASSERT_TRUE(icon) << icon.failure().description;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon.value().get(), &info));
        const UniqueBitmap colour(info.hbmColor);
        const UniqueBitmap mask(info.hbmMask);
        BITMAP bitmap{};
        ASSERT_NE(GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap), 0);
        EXPECT_EQ(static_cast<std::uint32_t>(bitmap.bmWidth), image.width);
        EXPECT_EQ(static_cast<std::uint32_t>(bitmap.bmHeight), image.height);

        const auto pixel = telling_pixel(image);
        ASSERT_TRUE(pixel);
        BITMAPINFO request{};
        request.bmiHeader.biSize = sizeof(request.bmiHeader);
        request.bmiHeader.biWidth = static_cast<LONG>(image.width);
        request.bmiHeader.biHeight = -static_cast<LONG>(image.height);
        request.bmiHeader.biPlanes = 1;
        request.bmiHeader.biBitCount = 32;
        request.bmiHeader.biCompression = BI_RGB;
        std::vector<std::uint8_t> bgra(image.pixels.size());
        const HDC screen = GetDC(nullptr);
        const int rows = GetDIBits(screen, info.hbmColor, 0, image.height, bgra.data(), &request,
                                   DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        ASSERT_EQ(rows, static_cast<int>(image.height));
        const std::size_t at = *pixel * 4;
        EXPECT_EQ(bgra[at + 0], image.pixels[at + 2]);
        EXPECT_EQ(bgra[at + 1], image.pixels[at + 1]);
        EXPECT_EQ(bgra[at + 2], image.pixels[at + 0]);
    }
}

TEST(IconImage, RefusesPixelsThatDoNotFitTheSize) {
    const app::RgbaImage short_image{4, 4, std::vector<std::uint8_t>(4 * 4 * 4 - 1, 0)};
    EXPECT_FALSE(icon_from(short_image));
    EXPECT_FALSE(icon_from(app::RgbaImage{}));
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(start_process());
        auto [builder, context] = compiled_start();
        shell_ = std::make_unique<Win32Shell>(std::move(builder), std::move(context));
        ASSERT_TRUE(shell_->start());
        ASSERT_TRUE(shell_->create_windows());
        window_ = shell_->window(app::main_window_label);
        ASSERT_NE(window_, nullptr);
    }

    void TearDown() override {
        window_.reset();
        shell_.reset();
    }

    [[nodiscard]] RECT outer() const {
        RECT rect{};
        GetWindowRect(window_->hwnd(), &rect);
        return rect;
    }

    std::unique_ptr<Win32Shell> shell_;
    std::shared_ptr<Win32Window> window_;
};

TEST_F(MainWindow, OpensAtItsSizeCentredOnTheWholeDisplay) {
    ASSERT_EQ(GetDpiForWindow(window_->hwnd()), 96U);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window_->hwnd(), &client));
    EXPECT_EQ(client.right - client.left, 1520);
    EXPECT_EQ(client.bottom - client.top, 780);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(window_->hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& area = monitor.rcMonitor;
    const auto expected =
        window::centre_position({area.left, area.top, area.right, area.bottom}, {1520, 780});
    const RECT rect = outer();
    EXPECT_EQ(rect.left, expected.x);
    EXPECT_EQ(rect.top, expected.y);
    EXPECT_EQ(rect.right - rect.left, 1520) << "the frameless window has no border of its own";
}

TEST_F(MainWindow, TellsTheSystemItsMinimumSize) {
    MINMAXINFO info{};
    SendMessageW(window_->hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, 1102);
    EXPECT_EQ(info.ptMinTrackSize.y, 638);
}

TEST_F(MainWindow, HasTheProductTitleAndAnIcon) {
    wchar_t title[64] = {};
    GetWindowTextW(window_->hwnd(), title, 64);
    EXPECT_EQ(std::wstring(title), L"Qorvi\u97f3\u4e50\u793e\u533a");
    EXPECT_NE(SendMessageW(window_->hwnd(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_EQ(GetWindowLongPtrW(window_->hwnd(), GWL_STYLE) & WS_CAPTION, 0)
        << "the page draws the title bar";
}

TEST_F(MainWindow, HidesShowsMaximizesAndRestores) {
    using Step = std::tuple<const char*, Status (Win32Window::*)(), bool, bool>;
    const std::vector<Step> steps{
        {"hide", &Win32Window::hide, false, false},
        {"show", &Win32Window::show, true, false},
        {"maximize", &Win32Window::maximize, true, true},
        {"unmaximize", &Win32Window::unmaximize, true, false},
    };
    EXPECT_TRUE(window_->is_visible().value());
    for (const auto& [name, step, visible, maximized] : steps) {
        ASSERT_TRUE(((*window_).*step)()) << name;
        EXPECT_EQ(window_->is_visible().value(), visible) << name;
        EXPECT_EQ(window_->is_maximized().value(), maximized) << name;
    }
    EXPECT_TRUE(window_->is_resizable().value());
}

TEST_F(MainWindow, EdgeTextsFindTheEdgeUnderTheCursor) {
    const RECT rect = outer();
    const int mid_x = (rect.left + rect.right) / 2;
    const int mid_y = (rect.top + rect.bottom) / 2;
    const std::vector<std::tuple<POINT, HitResult>> cases{
        {{rect.left + 1, mid_y}, HitResult::Left},
        {{rect.right - 2, mid_y}, HitResult::Right},
        {{mid_x, rect.top}, HitResult::Top},
        {{mid_x, rect.bottom - 1}, HitResult::Bottom},
        {{rect.left + 4, rect.top + 4}, HitResult::TopLeft},
        {{rect.right - 1, rect.bottom - 5}, HitResult::BottomRight},
        {{mid_x, mid_y}, HitResult::Client},
    };
    for (const auto& [at, hit] : cases) {
        ASSERT_TRUE(SetCursorPos(at.x, at.y));
        EXPECT_EQ(window_->on_mouse_text(window::mouse_move_text), hit) << at.x << "," << at.y;
    }
    // A maximised window offers no edges.
    ASSERT_TRUE(window_->maximize());
    EXPECT_EQ(window_->on_mouse_text(window::mouse_move_text), std::nullopt);
}

TEST_F(MainWindow, ClosingTheLastWindowEndsTheLoopWithZero) {
    ASSERT_TRUE(window_->close());
    EXPECT_FALSE(window_->is_visible()) << "a closed window reports that it is gone";
    EXPECT_EQ(shell_->find_window(app::main_window_label), nullptr);
    EXPECT_EQ(shell_->run_loop(), 0);
}

TEST_F(MainWindow, WorkFromThePoolReachesTheUiThread) {
    const auto ui = std::this_thread::get_id();
    std::atomic<bool> pooled_elsewhere{false};
    std::thread::id ran_on;
    shell_->spawn([&] {
        pooled_elsewhere = std::this_thread::get_id() != ui;
        shell_->run_on_ui_thread([&] {
            ran_on = std::this_thread::get_id();
            static_cast<void>(shell_->find_window(app::main_window_label)->close());
        });
    });
    EXPECT_EQ(shell_->run_loop(), 0);
    EXPECT_TRUE(pooled_elsewhere);
    EXPECT_EQ(ran_on, ui);
}

TEST_F(MainWindow, WorkOnTheUiThreadRunsAtOnce) {
    bool ran = false;
    shell_->run_on_ui_thread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace qorvi::win32
