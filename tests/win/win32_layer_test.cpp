// The Windows layer without a web view, under Wine on a private display with a window manager:
// the window and what it asks of the view it holds, the tray, and the search for the runtime.

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which they build on.
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "compiled_start.hpp"
#include "import_table.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/tray/native_tray_menu.hpp"
#include "platform/win32/tray/tray_icon.hpp"
#include "platform/win32/web/app_origin.hpp"
#include "platform/win32/web/response_headers.hpp"
#include "platform/win32/web/web_runtime.hpp"
#include "platform/win32/win32_shell.hpp"
#include "platform/win32/window/icon_image.hpp"
#include "platform/win32/window/native_codes.hpp"
#include "window/geometry.hpp"

namespace qorvi::win32 {
namespace {

using window::HitResult;
using window::ResizeCursor;

std::pair<ShellBuilder, StartupContext> compiled_start() {
    return std::move(*test_support::compiled_start());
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

// What a start asks of the system, in order: the taskbar's name for the process, and each window.
// Wine takes the name but cannot give it back (GetCurrentProcessExplicitAppUserModelID is a stub
// there), so the calls are recorded on their way through this program's import table.
std::vector<std::string>& start_calls() {
    static std::vector<std::string> calls;
    return calls;
}
using NameProcess = HRESULT(WINAPI*)(PCWSTR);
using MakeWindow = HWND(WINAPI*)(DWORD, LPCWSTR, LPCWSTR, DWORD, int, int, int, int, HWND, HMENU,
                                 HINSTANCE, LPVOID);
// The system's own targets, while the test's recorders stand in for them.
// NOLINTBEGIN(cppcoreguidelines-avoid-non-const-global-variables)
NameProcess real_name_process = nullptr;
MakeWindow real_make_window = nullptr;
// NOLINTEND(cppcoreguidelines-avoid-non-const-global-variables)

HRESULT WINAPI name_process(PCWSTR id) {
    start_calls().emplace_back("name " + (id != nullptr ? to_utf8(id) : std::string()));
    return real_name_process(id);
}
HWND WINAPI make_window(DWORD ex_style, LPCWSTR type, LPCWSTR title, DWORD style, int x, int y,
                        int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                        LPVOID param) {
    start_calls().emplace_back("window");
    return real_make_window(ex_style, type, title, style, x, y, width, height, parent, menu,
                            instance, param);
}

TEST(TaskbarIdentity, TheProcessIsNamedByTheProgramsIdentifierBeforeAnyWindow) {
    real_name_process = reinterpret_cast<NameProcess>(
        test_support::redirect_import("shell32.dll", "SetCurrentProcessExplicitAppUserModelID",
                                      reinterpret_cast<void*>(name_process)));
    real_make_window = reinterpret_cast<MakeWindow>(test_support::redirect_import(
        "user32.dll", "CreateWindowExW", reinterpret_cast<void*>(make_window)));
    ASSERT_NE(real_name_process, nullptr);
    ASSERT_NE(real_make_window, nullptr);
    {
        auto [builder, context] = compiled_start();
        // The run operation's steps up to its windows, as run.cpp takes them.
        ASSERT_TRUE(start_process(context.identity.identifier));
        Win32Shell shell(std::move(builder), std::move(context));
        ASSERT_TRUE(shell.start());
        TrayHooks hooks;
        hooks.notify = [](DWORD /*message*/, NOTIFYICONDATAW* /*data*/) { return TRUE; };
        ASSERT_TRUE(shell.create_tray(std::move(hooks)));
        ASSERT_TRUE(shell.create_windows());
    }
    test_support::redirect_import("shell32.dll", "SetCurrentProcessExplicitAppUserModelID",
                                  reinterpret_cast<void*>(real_name_process));
    test_support::redirect_import("user32.dll", "CreateWindowExW",
                                  reinterpret_cast<void*>(real_make_window));
    const auto& calls = start_calls();
    ASSERT_GE(calls.size(), 4U);  // the task window, the tray's, the main window
    EXPECT_EQ(calls.front(), "name com.halvenro.pc");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "window"),
              static_cast<std::ptrdiff_t>(calls.size() - 1));
}

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto [builder, context] = compiled_start();
        ASSERT_TRUE(start_process(context.identity.identifier));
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

// The display's DPI this run was started with (the prefix's LogPixels), and what the window's
// logical sizes come to there.
struct Scaled {
    unsigned dpi;
    SIZE client;
    SIZE minimum;
};

Scaled expected_scale() {
    const char* set = std::getenv("QORVI_EXPECTED_DPI");
    const unsigned dpi = set != nullptr ? static_cast<unsigned>(std::atoi(set)) : 96U;
    const std::vector<Scaled> table{
        {96, {1520, 780}, {1102, 638}},
        {144, {2280, 1170}, {1653, 957}},
    };
    for (const auto& row : table) {
        if (row.dpi == dpi) {
            return row;
        }
    }
    ADD_FAILURE() << "no sizes known for " << dpi << " DPI";
    return table.front();
}

TEST_F(MainWindow, OpensAtItsSizeCentredOnTheWholeDisplay) {
    const Scaled scaled = expected_scale();
    ASSERT_EQ(GetDpiForWindow(window_->hwnd()), scaled.dpi);
    RECT client{};
    ASSERT_TRUE(GetClientRect(window_->hwnd(), &client));
    EXPECT_EQ(client.right - client.left, scaled.client.cx);
    EXPECT_EQ(client.bottom - client.top, scaled.client.cy);

    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(
        GetMonitorInfoW(MonitorFromWindow(window_->hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& area = monitor.rcMonitor;
    const auto expected = window::centre_position({area.left, area.top, area.right, area.bottom},
                                                  {scaled.client.cx, scaled.client.cy});
    const RECT rect = outer();
    EXPECT_EQ(rect.left, expected.x);
    EXPECT_EQ(rect.top, expected.y);
    EXPECT_EQ(rect.right - rect.left, scaled.client.cx)
        << "the frameless window has no border of its own";
}

TEST_F(MainWindow, TellsTheSystemItsMinimumSize) {
    const Scaled scaled = expected_scale();
    MINMAXINFO info{};
    SendMessageW(window_->hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMinTrackSize.x, scaled.minimum.cx);
    EXPECT_EQ(info.ptMinTrackSize.y, scaled.minimum.cy);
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

// The press posted to start a resize, taken off the window's queue; nothing when none was posted.
std::optional<MSG> posted_press(HWND hwnd) {
    MSG message{};
    if (PeekMessageW(&message, hwnd, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE) == FALSE) {
        return std::nullopt;
    }
    return message;
}

TEST_F(MainWindow, AnEdgePressFromThePageStartsTheMatchingResize) {
    const RECT rect = outer();
    const int mid_x = (rect.left + rect.right) / 2;
    const int mid_y = (rect.top + rect.bottom) / 2;
    const std::string press = shell_->message_token() + std::string(window::left_mouse_down_text);
    const std::vector<std::tuple<POINT, std::optional<WPARAM>>> cases{
        {{rect.left + 1, mid_y}, HTLEFT},
        {{rect.right - 1, mid_y}, HTRIGHT},
        {{mid_x, rect.top}, HTTOP},
        {{mid_x, rect.bottom - 1}, HTBOTTOM},
        {{rect.left, rect.top}, HTTOPLEFT},
        {{rect.right - 1, rect.top + 1}, HTTOPRIGHT},
        {{rect.left + 2, rect.bottom - 2}, HTBOTTOMLEFT},
        {{rect.right - 3, rect.bottom - 1}, HTBOTTOMRIGHT},
        {{mid_x, mid_y}, std::nullopt},
    };
    for (const auto& [at, code] : cases) {
        ASSERT_TRUE(SetCursorPos(at.x, at.y));
        shell_->on_page_text(window_, press);
        const auto message = posted_press(window_->hwnd());
        ASSERT_EQ(message.has_value(), code.has_value()) << at.x << "," << at.y;
        if (message) {
            EXPECT_EQ(message->wParam, *code) << at.x << "," << at.y;
            EXPECT_EQ(static_cast<short>(LOWORD(message->lParam)), at.x);
            EXPECT_EQ(static_cast<short>(HIWORD(message->lParam)), at.y);
        }
    }
}

TEST_F(MainWindow, APressWithoutTheTokenOrAsAMoveStartsNothing) {
    const RECT rect = outer();
    ASSERT_TRUE(SetCursorPos(rect.left + 1, (rect.top + rect.bottom) / 2));
    const std::vector<std::string> texts{
        std::string(window::left_mouse_down_text),
        "0123456789abcdef0123456789abcdef" + std::string(window::left_mouse_down_text),
        shell_->message_token() + std::string(window::mouse_move_text),
    };
    for (const auto& text : texts) {
        shell_->on_page_text(window_, text);
        EXPECT_FALSE(posted_press(window_->hwnd())) << text;
    }
}

// Stands in for the web view inside a real window: records what the window asks of it.
class RecordingView final : public EmbeddedView {
public:
    explicit RecordingView(std::vector<std::string>& calls) : calls_(calls) {}
    void fit(const RECT& /*client*/) override { calls_.emplace_back("fit"); }
    void focus() override { calls_.emplace_back("focus"); }
    void moved() override { calls_.emplace_back("moved"); }
    void set_visible(bool visible) override { calls_.emplace_back(visible ? "visible" : "hidden"); }
    Outcome<std::string> address() override { return std::string("https://qorvi.localhost/"); }
    Status evaluate(const std::string& /*script*/) override { return Done{}; }

private:
    std::vector<std::string>& calls_;
};

// Handles the messages the window manager sends back, until `done` holds or the queue has stayed
// quiet for a good while.
template <class Done>
bool pump_until(const Done& done) {
    for (int quiet = 0; !done() && quiet < 200; ++quiet) {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
            quiet = 0;
        }
        Sleep(25);
    }
    return done();
}

bool contains(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(MainWindow, TheViewFollowsFocusPositionAndVisibility) {
    HWND hwnd = window_->hwnd();
    ASSERT_TRUE(pump_until([&] { return GetActiveWindow() == hwnd; }));
    std::vector<std::string> calls;
    window_->attach(std::make_unique<RecordingView>(calls));
    // Made in the active window: the page shows and takes the keys at once.
    EXPECT_EQ(calls, (std::vector<std::string>{"fit", "visible", "focus"}));

    struct Step {
        const char* name;
        std::function<void()> act;
        const char* expected;  // the call the step must bring, last of its kind
        const char* last_visibility;
    };
    const RECT rect = outer();
    const std::vector<Step> steps{
        {"moved on the screen",
         [&] {
             SetWindowPos(hwnd, nullptr, rect.left + 40, rect.top + 30, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER);
         },
         "moved", nullptr},
        {"minimised", [&] { ShowWindow(hwnd, SW_MINIMIZE); }, "hidden", "hidden"},
        {"restored", [&] { ShowWindow(hwnd, SW_RESTORE); }, "visible", "visible"},
        {"hidden", [&] { ASSERT_TRUE(window_->hide()); }, "hidden", "hidden"},
        {"shown", [&] { ASSERT_TRUE(window_->show()); }, "visible", "visible"},
        {"given the focus",
         [&] {
             SetFocus(nullptr);
             SetFocus(hwnd);
         },
         "focus", nullptr},
    };
    for (const auto& step : steps) {
        calls.clear();
        step.act();
        EXPECT_TRUE(pump_until([&] { return contains(calls, step.expected); }))
            << step.name << ": no " << step.expected;
        if (step.last_visibility != nullptr) {
            const auto last = std::find_if(calls.rbegin(), calls.rend(), [](const auto& call) {
                return call == "visible" || call == "hidden";
            });
            ASSERT_NE(last, calls.rend()) << step.name;
            EXPECT_EQ(*last, step.last_visibility) << step.name;
        }
    }
    // Activated again after another window had the keys (Alt+Tab): they come back to the page.
    HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetForegroundWindow(other);
    ASSERT_TRUE(pump_until([&] { return GetActiveWindow() == other; }));
    calls.clear();
    SetForegroundWindow(hwnd);
    EXPECT_TRUE(pump_until([&] { return contains(calls, "focus"); })) << "activation";
    DestroyWindow(other);
}

TEST_F(MainWindow, MaximisedItKeepsToTheWorkArea) {
    const Scaled scaled = expected_scale();
    HWND hwnd = window_->hwnd();
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT& work = monitor.rcWork;
    MINMAXINFO info{};
    SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(info.ptMaxPosition.x, work.left - monitor.rcMonitor.left);
    EXPECT_EQ(info.ptMaxPosition.y, work.top - monitor.rcMonitor.top);
    EXPECT_EQ(info.ptMaxSize.x, work.right - work.left);
    EXPECT_EQ(info.ptMaxSize.y, work.bottom - work.top);
    EXPECT_EQ(info.ptMinTrackSize.x, scaled.minimum.cx) << "the minimum stays";
    EXPECT_EQ(info.ptMinTrackSize.y, scaled.minimum.cy);

    // Maximised, the page covers the whole window: no part of it is given up as a frame.
    ASSERT_TRUE(window_->maximize());
    ASSERT_TRUE(pump_until([&] { return IsZoomed(hwnd) != FALSE; }));
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT rect = outer();
    EXPECT_EQ(client.right - client.left, rect.right - rect.left);
    EXPECT_EQ(client.bottom - client.top, rect.bottom - rect.top);
}

TEST_F(MainWindow, PaintsNothingUnderThePage) {
    HWND hwnd = window_->hwnd();
    EXPECT_EQ(GetClassLongPtrW(hwnd, GCLP_HBRBACKGROUND), 0) << "no brush fills the window";
    // Whatever lies under the window stays as it was when the system asks for a background.
    HDC screen = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 8, 8);
    HGDIOBJ old = SelectObject(memory, canvas);
    const COLORREF behind = RGB(12, 200, 34);
    HBRUSH fill = CreateSolidBrush(behind);
    const RECT square{0, 0, 8, 8};
    FillRect(memory, &square, fill);
    EXPECT_NE(SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0), 0);
    EXPECT_EQ(GetPixel(memory, 3, 3), behind);
    SelectObject(memory, old);
    DeleteObject(fill);
    DeleteObject(canvas);
    DeleteDC(memory);
    ReleaseDC(hwnd, screen);
}

// Registrations and folders of web view runtimes, made in this test's private prefix and taken
// away again, for the runtime search to find.
class RuntimeSearch : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        root_ = std::wstring(temp) + L"qorvi-runtime-search";
        clean();
    }
    void TearDown() override { clean(); }

    [[nodiscard]] std::wstring root_path(const std::wstring& name) const {
        return root_ + L"\\" + name;
    }

    // A version folder holding the runtime library (or not), as an install lays it down.
    std::wstring folder(const std::wstring& name, const std::wstring& version,
                        bool library = true) {
        const std::wstring path = root_ + L"\\" + name + L"\\" + version;
        const std::wstring x64 = path + L"\\EBWebView\\x64";
        SHCreateDirectoryExW(nullptr, x64.c_str(), nullptr);
        if (library) {
            const UniqueFile made(CreateFileW((x64 + L"\\EmbeddedBrowserWebView.dll").c_str(),
                                              GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                              nullptr));
        }
        return path;
    }
    static void set(HKEY hive, const std::wstring& key, const wchar_t* name,
                    const std::wstring& value) {
        HKEY raw = nullptr;
        ASSERT_EQ(RegCreateKeyExW(hive, key.c_str(), 0, nullptr, 0, KEY_WRITE | KEY_WOW64_32KEY,
                                  nullptr, &raw, nullptr),
                  ERROR_SUCCESS);
        const UniqueKey opened(raw);
        ASSERT_EQ(RegSetValueExW(raw, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }
    static void registered(HKEY hive, int channel, const std::wstring& folder) {
        set(hive, std::wstring(client_state_key) + runtime_channels.at(channel), L"EBWebView",
            folder);
    }

private:
    struct FileRelease {
        void operator()(HANDLE file) const {
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
            }
        }
    };
    using UniqueFile = std::unique_ptr<void, FileRelease>;

    void clean() {
        for (HKEY hive : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            for (const wchar_t* key : {client_state_key, clients_key}) {
                HKEY raw = nullptr;
                const std::wstring path(key);
                if (RegOpenKeyExW(hive, path.substr(0, path.size() - 1).c_str(), 0,
                                  KEY_ALL_ACCESS | KEY_WOW64_32KEY, &raw) == ERROR_SUCCESS) {
                    const UniqueKey opened(raw);
                    for (const wchar_t* channel : runtime_channels) {
                        RegDeleteTreeW(raw, channel);
                    }
                }
            }
        }
        SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
        SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", nullptr);
        std::wstring from = root_ + L'\0';
        SHFILEOPSTRUCTW remove{};
        remove.wFunc = FO_DELETE;
        remove.pFrom = from.c_str();
        remove.fFlags = FOF_NO_UI;
        SHFileOperationW(&remove);
    }

    std::wstring root_;
};

constexpr int stable = 0;
constexpr int beta = 1;
constexpr const char* no_runtime_text =
    "no WebView2 runtime is installed, and the window's web view needs one: install the "
    "Microsoft Edge WebView2 Runtime (Evergreen) from "
    "https://developer.microsoft.com/microsoft-edge/webview2/";

TEST_F(RuntimeSearch, TakesTheFirstUsableRegistrationInTheLoadersOrder) {
    struct Case {
        const char* name;
        std::function<std::wstring()> lay_out;  // returns the folder that must be found
    };
    const std::vector<Case> cases{
        {"per user, stable",
         [&] {
             const auto found = folder(L"user", L"120.0.2210.91");
             registered(HKEY_CURRENT_USER, stable, found);
             return found;
         }},
        {"per machine before per user",
         [&] {
             const auto found = folder(L"machine", L"119.0.2151.44");
             registered(HKEY_LOCAL_MACHINE, stable, found);
             registered(HKEY_CURRENT_USER, stable, folder(L"user", L"120.0.2210.91"));
             return found;
         }},
        {"only a preview channel",
         [&] {
             const auto found = folder(L"beta", L"121.0.2277.4");
             registered(HKEY_CURRENT_USER, beta, found);
             return found;
         }},
        {"the most stable channel first",
         [&] {
             const auto found = folder(L"stable", L"120.0.2210.91");
             registered(HKEY_CURRENT_USER, beta, folder(L"beta", L"121.0.2277.4"));
             registered(HKEY_CURRENT_USER, stable, found);
             return found;
         }},
        {"the least stable first when the preference says so",
         [&] {
             const auto found = folder(L"beta", L"121.0.2277.4");
             registered(HKEY_CURRENT_USER, beta, found);
             registered(HKEY_CURRENT_USER, stable, folder(L"stable", L"120.0.2210.91"));
             SetEnvironmentVariableW(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", L"1");
             return found;
         }},
        {"an uninstalled runtime's 0.0.0.0 passed over",
         [&] {
             const auto found = folder(L"beta", L"121.0.2277.4");
             registered(HKEY_CURRENT_USER, stable, folder(L"gone", L"0.0.0.0"));
             registered(HKEY_CURRENT_USER, beta, found);
             return found;
         }},
        {"a folder without the library passed over",
         [&] {
             const auto found = folder(L"beta", L"121.0.2277.4");
             registered(HKEY_CURRENT_USER, stable, folder(L"empty", L"120.0.2210.91", false));
             registered(HKEY_CURRENT_USER, beta, found);
             return found;
         }},
        {"a runtime too old passed over for a newer one",
         [&] {
             const auto found = folder(L"beta", L"121.0.2277.4");
             registered(HKEY_CURRENT_USER, stable, folder(L"old", L"80.0.361.111"));
             registered(HKEY_CURRENT_USER, beta, found);
             return found;
         }},
        {"the version and location of an older registration",
         [&] {
             const auto found = folder(L"clients", L"118.0.2088.46");
             const std::wstring key = std::wstring(clients_key) + runtime_channels.at(stable);
             set(HKEY_CURRENT_USER, key, L"pv", L"118.0.2088.46");
             set(HKEY_CURRENT_USER, key, L"location", found.substr(0, found.rfind(L'\\')));
             return found;
         }},
    };
    for (const auto& each : cases) {
        TearDown();
        const std::wstring expected = each.lay_out();
        const auto found = find_web_runtime();
        ASSERT_TRUE(found) << each.name << ": " << found.failure().description;
        EXPECT_EQ(found.value().folder, expected) << each.name;
        EXPECT_EQ(found.value().version, expected.substr(expected.rfind(L'\\') + 1)) << each.name;
        EXPECT_EQ(found.value().kind, RuntimeKind::Installed) << each.name;
    }
}

TEST_F(RuntimeSearch, SaysWhatIsWrongWhenNothingUsableIsFound) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    struct Case {
        const char* name;
        std::function<void()> lay_out;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"nothing registered", [] {}, no_runtime_text},
        {"only an uninstalled runtime",
         [&] { registered(HKEY_CURRENT_USER, stable, folder(L"gone", L"0.0.0.0")); },
         no_runtime_text},
        {"only a runtime too old",
         [&] { registered(HKEY_CURRENT_USER, stable, folder(L"old", L"80.0.361.111")); },
         "the WebView2 runtime 80.0.361.111 is older than 86.0.616.0, the oldest this program "
         "works with: install the Microsoft Edge WebView2 Runtime (Evergreen) from "
         "https://developer.microsoft.com/microsoft-edge/webview2/"},
        {"an override naming a folder without the library",
         [&] {
             registered(HKEY_CURRENT_USER, stable, folder(L"user", L"120.0.2210.91"));
             const auto empty = folder(L"fixed", L"empty", false);
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", empty.c_str());
         },
         "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER names \"" + to_utf8(root_path(L"fixed\\empty")) +
             "\", which holds no WebView2 runtime"},
        {"an override whose library is too old",
         [&] {
             // Any library with a version resource below the oldest supported one will do.
             const auto fixed = folder(L"fixed", L"old", false);
             CopyFileW((std::wstring(system) + L"\\user32.dll").c_str(),
                       (fixed + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll").c_str(), FALSE);
             SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", fixed.c_str());
         },
         "is older than 86.0.616.0, the oldest this program works with: install the Microsoft "
         "Edge WebView2 Runtime (Evergreen) from "
         "https://developer.microsoft.com/microsoft-edge/webview2/"},
    };
    for (const auto& each : cases) {
        TearDown();
        each.lay_out();
        const auto found = find_web_runtime();
        ASSERT_FALSE(found) << each.name;
        const std::string& text = found.failure().description;
        EXPECT_NE(text.find(each.expected), std::string::npos) << each.name << ": " << text;
        EXPECT_EQ(text.size() - text.find(each.expected), each.expected.size())
            << each.name << ": " << text;
    }
}

TEST(RuntimeVersion, ReadsFourNumbersAndNothingElse) {
    const std::vector<std::pair<std::wstring, std::optional<RuntimeVersion>>> cases{
        {L"120.0.2210.91", RuntimeVersion{120, 0, 2210, 91}},
        {L"86.0.616.0", RuntimeVersion{86, 0, 616, 0}},
        {L"0.0.0.0", RuntimeVersion{0, 0, 0, 0}},
        {L"120.0.2210", std::nullopt},
        {L"120.0.2210.91.1", std::nullopt},
        {L"120..2210.91", std::nullopt},
        {L"120.0.2210.91 ", std::nullopt},
        {L"v120.0.2210.91", std::nullopt},
        {L"", std::nullopt},
        {L"99999999999.0.0.0", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(parse_runtime_version(text), expected) << to_utf8(text);
    }
}

TEST(WebView, OnlyDocumentsOfThePageOriginMayPost) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"https://qorvi.localhost/", true},
        {"https://qorvi.localhost/index.html?x=1#top", true},
        {"https://QORVI.localhost:443/", true},
        {"http://qorvi.localhost/", false},
        {"https://qorvi.localhost:8443/", false},
        {"https://qorvi.localhost.example/", false},
        {"https://music.halvenro.com/", false},
        {"about:blank", false},
        {"", false},
    };
    for (const auto& [address, allowed] : cases) {
        EXPECT_EQ(is_app_document(address), allowed) << address;
    }
}

TEST(WebView, ResponsesCarryTheStoreHeadersAsLines) {
    auto [builder, context] = compiled_start();
    const store::PageStore store(context.assets, app_origin);
    const std::vector<std::pair<std::string, std::wstring>> cases{
        {"https://qorvi.localhost/",
         L"Access-Control-Allow-Origin: https://qorvi.localhost\r\nContent-Type: text/html"},
        {"https://qorvi.localhost/kelo.svg",
         L"Access-Control-Allow-Origin: https://qorvi.localhost\r\nContent-Type: image/svg+xml"},
    };
    for (const auto& [address, lines] : cases) {
        const auto answer = store.handle(address);
        ASSERT_TRUE(answer) << address;
        EXPECT_EQ(header_lines(answer.value()), lines) << address;
    }
}

// What the tray icon asked of the notification area and delivered to its handler.
struct TrayRecord {
    std::vector<DWORD> notices;
    std::vector<NOTIFYICONDATAW> data;
    std::vector<std::size_t> events;  // the TrayEvent alternative of each delivered event
    std::vector<std::string> chosen;
    std::vector<std::tuple<UINT, POINT, HWND>> menus;
    UINT command = 0;  // what the stand-in menu returns
};

std::unique_ptr<TrayIcon> recorded_tray(TrayRecord& record) {
    TrayHooks hooks;
    hooks.notify = [&record](DWORD message, NOTIFYICONDATAW* data) {
        record.notices.push_back(message);
        record.data.push_back(*data);
        return TRUE;
    };
    hooks.track = [&record](HMENU /*menu*/, UINT flags, POINT at, HWND owner) {
        record.menus.emplace_back(flags, at, owner);
        return record.command;
    };
    auto made = TrayIcon::create(
        tray::make_tray_description(), app::tray_icon_image(),
        [&record](const tray::TrayEvent& event) {
            record.events.push_back(event.index());
            if (const auto* item = std::get_if<tray::ItemChosen>(&event)) {
                record.chosen.push_back(item->id);
            }
        },
        std::move(hooks));
    EXPECT_TRUE(made) << made.failure().description;
    return made ? std::move(made).value() : nullptr;
}

constexpr std::size_t item_chosen = 0;
constexpr std::size_t left_click = 1;
constexpr std::size_t right_click = 2;
constexpr std::size_t double_click = 3;

TEST(Tray, AddsItsIconWithTheCallbackAndNoTooltip) {
    TrayRecord record;
    {
        const auto icon = recorded_tray(record);
        ASSERT_NE(icon, nullptr);
        ASSERT_EQ(record.notices, std::vector<DWORD>{NIM_ADD});
        const NOTIFYICONDATAW& added = record.data.front();
        EXPECT_EQ(added.hWnd, icon->hwnd());
        EXPECT_EQ(added.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON));
        EXPECT_EQ(added.uCallbackMessage, TrayIcon::callback_message);
        EXPECT_NE(added.hIcon, nullptr);
    }
    EXPECT_EQ(record.notices.back(), static_cast<DWORD>(NIM_DELETE)) << "gone with its owner";
}

TEST(Tray, MouseNotificationsBecomeTheirEvents) {
    const std::vector<std::tuple<UINT, std::vector<std::size_t>, std::size_t>> cases{
        {WM_LBUTTONUP, {left_click}, 0},
        {WM_LBUTTONDBLCLK, {double_click}, 0},
        {WM_RBUTTONUP, {right_click}, 1},
        {WM_LBUTTONDOWN, {}, 0},
        {WM_RBUTTONDOWN, {}, 0},
        {WM_MOUSEMOVE, {}, 0},
        {WM_MBUTTONUP, {}, 0},
        {WM_CONTEXTMENU, {}, 0},
    };
    for (const auto& [notification, events, menus] : cases) {
        TrayRecord record;
        const auto icon = recorded_tray(record);
        ASSERT_NE(icon, nullptr);
        SendMessageW(icon->hwnd(), TrayIcon::callback_message, 1, notification);
        EXPECT_EQ(record.events, events) << notification;
        EXPECT_EQ(record.menus.size(), menus) << notification;
    }
}

TEST(Tray, TheMenuOpensAtTheCursorAndReportsTheChosenItem) {
    const std::vector<std::tuple<UINT, std::vector<std::size_t>, std::vector<std::string>>> cases{
        {1, {right_click, item_chosen}, {"quit"}},
        {2, {right_click, item_chosen}, {"hide"}},
        {0, {right_click}, {}},
        {3, {right_click}, {}},
    };
    ASSERT_TRUE(SetCursorPos(300, 200));
    for (const auto& [command, events, chosen] : cases) {
        TrayRecord record;
        record.command = command;
        const auto icon = recorded_tray(record);
        ASSERT_NE(icon, nullptr);
        SendMessageW(icon->hwnd(), TrayIcon::callback_message, 1, WM_RBUTTONUP);
        EXPECT_EQ(record.events, events) << command;
        EXPECT_EQ(record.chosen, chosen) << command;
        ASSERT_EQ(record.menus.size(), 1U);
        const auto& [flags, at, owner] = record.menus.front();
        EXPECT_EQ(flags & (TPM_BOTTOMALIGN | TPM_LEFTALIGN | TPM_RIGHTALIGN | TPM_CENTERALIGN |
                           TPM_VCENTERALIGN),
                  static_cast<UINT>(TPM_BOTTOMALIGN | TPM_LEFTALIGN));
        EXPECT_EQ(at.x, 300);
        EXPECT_EQ(at.y, 200);
        EXPECT_EQ(owner, icon->hwnd());
    }
}

TEST(Tray, ARecreatedTaskbarGetsTheIconAgain) {
    TrayRecord record;
    const auto icon = recorded_tray(record);
    ASSERT_NE(icon, nullptr);
    // Broadcast, as the shell does: only top-level windows hear it.
    ASSERT_TRUE(PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0));
    MSG message{};
    for (int round = 0; round < 100 && record.notices.size() < 2; ++round) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            DispatchMessageW(&message);
        }
    }
    ASSERT_EQ(record.notices, (std::vector<DWORD>{NIM_ADD, NIM_ADD}));
    EXPECT_EQ(record.data.back().hIcon, record.data.front().hIcon);
    EXPECT_EQ(record.data.back().uCallbackMessage, TrayIcon::callback_message);
}

}  // namespace
}  // namespace qorvi::win32
