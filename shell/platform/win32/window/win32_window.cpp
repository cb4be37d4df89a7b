#include "platform/win32/window/win32_window.hpp"

#include <dwmapi.h>

#include <algorithm>
#include <utility>

#include "platform/win32/app/single_instance.hpp"
#include "platform/win32/support/wide_text.hpp"
#include "platform/win32/win32_shell.hpp"
#include "platform/win32/window/native_codes.hpp"
#include "window/geometry.hpp"

namespace qorvi::win32 {
namespace {

// Older headers lack the name; the value is the one the system reads.
constexpr DWORD immersive_dark_mode_attribute = 20;

double scale_of(unsigned dpi) {
    return static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
}

DWORD style_for(const app::WindowSettings& settings) {
    DWORD style = settings.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_SYSMENU;
    // The thick frame is what lets the system resize and maximise a window without a caption.
    if (settings.resizable) {
        style |= WS_THICKFRAME;
    } else {
        style &= ~static_cast<DWORD>(WS_THICKFRAME);
    }
    style =
        settings.maximizable ? style | WS_MAXIMIZEBOX : style & ~static_cast<DWORD>(WS_MAXIMIZEBOX);
    style =
        settings.minimizable ? style | WS_MINIMIZEBOX : style & ~static_cast<DWORD>(WS_MINIMIZEBOX);
    return style;
}

DWORD ex_style_for(const app::WindowSettings& settings) {
    DWORD ex = settings.skip_taskbar ? WS_EX_TOOLWINDOW : WS_EX_APPWINDOW;
    if (settings.always_on_top) {
        ex |= WS_EX_TOPMOST;
    }
    return ex;
}

// The outer size that gives the window a client area of `client`.
SIZE outer_size(const app::WindowSettings& settings, SIZE client, unsigned dpi) {
    if (!settings.decorations) {
        return client;  // the client area covers the whole window
    }
    RECT rect{0, 0, client.cx, client.cy};
    AdjustWindowRectExForDpi(&rect, style_for(settings), FALSE, ex_style_for(settings), dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

window::Rect rect_of(const RECT& rect) {
    return {rect.left, rect.top, rect.right, rect.bottom};
}

SIZE physical(const app::LogicalSize& size, unsigned dpi) {
    return {window::to_physical(size.width, scale_of(dpi)),
            window::to_physical(size.height, scale_of(dpi))};
}

}  // namespace

Win32Window::Win32Window(Win32Shell& shell, app::WindowSettings settings)
    : shell_(shell), settings_(std::move(settings)) {}

Win32Window::~Win32Window() {
    if (window_) {
        // Gone with its owner: the window must not call back into a shell being torn down.
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    }
}

Outcome<std::shared_ptr<Win32Window>> Win32Window::create(Win32Shell& shell,
                                                          const app::WindowSettings& settings,
                                                          HICON icon, bool until_painted) {
    auto window = std::make_shared<Win32Window>(shell, settings);
    window->show_held_ = until_painted && settings.visible;
    if (auto built = window->build(icon); !built) {
        return built.failure();
    }
    return window;
}

Status Win32Window::build(HICON icon) {
    const unsigned system_dpi = GetDpiForSystem();
    const SIZE outer =
        outer_size(settings_, physical(settings_.initial_size, system_dpi), system_dpi);
    const std::wstring title = to_wide(settings_.title);
    HWND hwnd = CreateWindowExW(ex_style_for(settings_), class_name, title.c_str(),
                                style_for(settings_), CW_USEDEFAULT, CW_USEDEFAULT, outer.cx,
                                outer.cy, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (hwnd == nullptr) {
        return Failure{"the window \"" + settings_.label + "\" cannot be created"};
    }
    // The window procedure took ownership when the window was first created.
    thumbnail_.emplace(hwnd);
    button_created_message_ = RegisterWindowMessageW(L"TaskbarButtonCreated");
    // Also when the program runs with more rights than the taskbar: its word and the buttons'
    // clicks still come through.
    ChangeWindowMessageFilterEx(hwnd, button_created_message_, MSGFLT_ALLOW, nullptr);
    ChangeWindowMessageFilterEx(hwnd, WM_COMMAND, MSGFLT_ALLOW, nullptr);
    // The display it landed on may scale differently from the system's default.
    if (const unsigned own = dpi(); own != system_dpi) {
        const SIZE resized = outer_size(settings_, physical(settings_.initial_size, own), own);
        SetWindowPos(hwnd, nullptr, 0, 0, resized.cx, resized.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (settings_.theme == app::Theme::Dark) {
        const BOOL dark = TRUE;
        // Systems without the attribute keep their light frame; nothing else depends on it.
        DwmSetWindowAttribute(hwnd, immersive_dark_mode_attribute, &dark, sizeof(dark));
    }
    composite();
    if (icon != nullptr) {
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    if (settings_.center) {
        centre();
    }
    if (settings_.visible && !show_held_) {
        show_as_set();
    } else if (settings_.maximized) {
        ShowWindow(hwnd, SW_MAXIMIZE);
        ShowWindow(hwnd, SW_HIDE);
    }
    return Done{};
}

void Win32Window::set_full_screen(bool full) {
    HWND hwnd = window_.get();
    if (hwnd == nullptr || full == before_full_screen_.has_value()) {
        return;
    }
    if (!full) {
        const WINDOWPLACEMENT placement = *std::exchange(before_full_screen_, std::nullopt);
        SetWindowPlacement(hwnd, &placement);
        return;
    }
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetWindowPlacement(hwnd, &placement) == FALSE ||
        GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor) == FALSE) {
        return;
    }
    before_full_screen_ = placement;
    const RECT& area = monitor.rcMonitor;
    SetWindowPos(hwnd, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

void Win32Window::show_as_set() {
    HWND hwnd = window_.get();
    ShowWindow(hwnd, settings_.maximized ? SW_SHOWMAXIMIZED
                     : settings_.focused ? SW_SHOW
                                         : SW_SHOWNOACTIVATE);
    if (settings_.focused) {
        SetForegroundWindow(hwnd);
    }
}

void Win32Window::first_show() {
    if (show_held_ && window_) {
        show_held_ = false;
        show_as_set();
    }
}

void Win32Window::centre() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromWindow(window_.get(), MONITOR_DEFAULTTONEAREST), &monitor) ==
        FALSE) {
        return;
    }
    // The client area asked for may not fit a small or highly scaled display: fitted to its work
    // area, the whole window stays on screen, its edges and title bar within reach.
    const unsigned own = dpi();
    const SIZE wanted = physical(settings_.initial_size, own);
    const auto min = settings_.min_size.effective();
    const SIZE minimum = min ? physical(*min, own) : SIZE{0, 0};
    const SIZE outer = outer_size(settings_, wanted, own);
    const auto at = window::fit_window(rect_of(monitor.rcMonitor), rect_of(monitor.rcWork),
                                       {wanted.cx, wanted.cy}, {minimum.cx, minimum.cy},
                                       {outer.cx - wanted.cx, outer.cy - wanted.cy});
    SetWindowPos(window_.get(), nullptr, at.left, at.top, at.width(), at.height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

unsigned Win32Window::dpi() const {
    const UINT value = window_ ? GetDpiForWindow(window_.get()) : 0;
    return value != 0 ? value : USER_DEFAULT_SCREEN_DPI;
}

Status Win32Window::gone() const {
    return Failure{"window \"" + settings_.label + "\" no longer exists"};
}

Outcome<bool> Win32Window::is_visible() {
    if (!window_) {
        return gone().failure();
    }
    return IsWindowVisible(window_.get()) != FALSE;
}

Status Win32Window::show() {
    if (!window_) {
        return gone();
    }
    ShowWindow(window_.get(), SW_SHOW);
    if (IsIconic(window_.get()) != FALSE) {
        ShowWindow(window_.get(), SW_RESTORE);  // shown means seen: a minimised one comes back
    }
    SetForegroundWindow(window_.get());
    return Done{};
}

Status Win32Window::hide() {
    if (!window_) {
        return gone();
    }
    ShowWindow(window_.get(), SW_HIDE);
    return Done{};
}

Outcome<bool> Win32Window::is_maximized() {
    if (!window_) {
        return gone().failure();
    }
    return IsZoomed(window_.get()) != FALSE;
}

Outcome<bool> Win32Window::is_resizable() {
    if (!window_) {
        return gone().failure();
    }
    return (GetWindowLongPtrW(window_.get(), GWL_STYLE) & WS_THICKFRAME) != 0;
}

Status Win32Window::maximize() {
    if (!window_) {
        return gone();
    }
    ShowWindow(window_.get(), SW_MAXIMIZE);
    return Done{};
}

Status Win32Window::unmaximize() {
    if (!window_) {
        return gone();
    }
    ShowWindow(window_.get(), SW_RESTORE);
    return Done{};
}

Status Win32Window::close() {
    if (!window_) {
        return gone();
    }
    // Nothing declines a close: the window goes at once.
    DestroyWindow(window_.get());
    return Done{};
}

Status Win32Window::start_dragging() {
    if (!window_) {
        return gone();
    }
    // The request comes a round trip after the press. A quick tap has been released by then, and
    // a move begun now would carry the window along until the next click.
    const int primary = GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
    if ((GetAsyncKeyState(primary) & 0x8000) == 0) {
        return Done{};
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    ReleaseCapture();
    PostMessageW(window_.get(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
    return Done{};
}

Outcome<std::string> Win32Window::current_address() {
    if (!window_) {
        return gone().failure();
    }
    if (!view_) {
        return Failure{"window \"" + settings_.label + "\" shows no page"};
    }
    return view_->address();
}

Status Win32Window::evaluate_script(std::string script) {
    if (!window_) {
        return gone();
    }
    if (!view_) {
        return Failure{"window \"" + settings_.label + "\" shows no page"};
    }
    return view_->evaluate(script);
}

void Win32Window::attach(std::unique_ptr<EmbeddedView> view) {
    view_ = std::move(view);
    if (view_ && window_) {
        RECT client{};
        GetClientRect(window_.get(), &client);
        view_->fit(client);
        view_->set_visible(seen());
        // Only the window the user is working in hands its keys on; another would be activated.
        if (GetActiveWindow() == window_.get()) {
            view_->focus();
        }
    }
}

void Win32Window::composite() {
    if (!settings_.transparent || !window_) {
        return;
    }
    // The frame, extended over the whole client area, is composited with what lies behind: every
    // pixel the page leaves clear shows the desktop, not a fill.
    const MARGINS whole{-1, -1, -1, -1};
    DwmExtendFrameIntoClientArea(window_.get(), &whole);
}

bool Win32Window::seen() const {
    return window_ && IsWindowVisible(window_.get()) != FALSE && IsIconic(window_.get()) == FALSE;
}

// A window without a caption, maximised, would otherwise cover its whole monitor, the taskbar
// included; it gets the work area, as a captioned one does.
void Win32Window::maximised_bounds(MINMAXINFO& info) const {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!window_ || GetMonitorInfoW(MonitorFromWindow(window_.get(), MONITOR_DEFAULTTONEAREST),
                                    &monitor) == FALSE) {
        return;
    }
    // The system reads the answer against the primary monitor and adjusts it for this one.
    const auto bounds =
        window::maximised_info(rect_of(monitor.rcMonitor), rect_of(monitor.rcWork),
                               {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)});
    info.ptMaxPosition = {bounds.position.x, bounds.position.y};
    info.ptMaxSize = {bounds.size.width, bounds.size.height};
    if (bounds.largest.width > 0) {
        info.ptMaxTrackSize = {bounds.largest.width, bounds.largest.height};
    }
}

std::optional<window::HitResult> Win32Window::on_mouse_text(std::string_view text) {
    if (!window_ || settings_.decorations || before_full_screen_ ||
        (GetWindowLongPtrW(window_.get(), GWL_STYLE) & WS_THICKFRAME) == 0 ||
        IsZoomed(window_.get()) != FALSE) {
        return std::nullopt;
    }
    // The page's own coordinates are not used: the cursor is read where it is now.
    POINT cursor{};
    if (GetCursorPos(&cursor) == FALSE) {
        return std::nullopt;
    }
    RECT rect{};
    std::optional<window::Rect> outer;
    if (GetWindowRect(window_.get(), &rect) != FALSE) {
        outer = window::Rect{rect.left, rect.top, rect.right, rect.bottom};
    }
    const auto hit = window::edge_hit_test({cursor.x, cursor.y}, outer, dpi());
    if (const auto shape = window::cursor_for(hit)) {
        SetCursor(LoadCursorW(nullptr, cursor_resource(*shape)));
    }
    if (text == window::left_mouse_down_text && hit != window::HitResult::Client) {
        ReleaseCapture();
        PostMessageW(window_.get(), WM_NCLBUTTONDOWN, hit_code(hit),
                     MAKELPARAM(cursor.x, cursor.y));
    }
    return hit;
}

LRESULT Win32Window::handle(UINT message, WPARAM wparam, LPARAM lparam) {
    HWND hwnd = window_.get();
    if (message == shell_.second_start_message() && message != 0) {
        shell_.on_second_start();
        return second_start_answer;  // tells the second start that it reached this program
    }
    if (message == button_created_message_ && message != 0 && thumbnail_) {
        thumbnail_->button_created();
        return 0;
    }
    switch (message) {
        case WM_NCCALCSIZE:
            if (!settings_.decorations) {
                // No frame: the client area is the whole window, maximised too, since then the
                // window is placed on the work area exactly (WM_GETMINMAXINFO).
                return 0;
            }
            break;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            if (!settings_.decorations) {
                maximised_bounds(*info);
            }
            const unsigned own = dpi();
            if (const auto min = settings_.min_size.effective()) {
                const SIZE outer = outer_size(settings_, physical(*min, own), own);
                info->ptMinTrackSize = {outer.cx, outer.cy};
            }
            if (const auto max = settings_.max_size.effective()) {
                const SIZE outer = outer_size(settings_, physical(*max, own), own);
                info->ptMaxTrackSize = {std::min(outer.cx, info->ptMaxTrackSize.x),
                                        std::min(outer.cy, info->ptMaxTrackSize.y)};
            }
            return 0;
        }
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (view_) {
                if (wparam == SIZE_MINIMIZED) {
                    view_->set_visible(false);
                } else {
                    RECT client{};
                    GetClientRect(hwnd, &client);
                    view_->fit(client);
                    view_->set_visible(seen());
                }
            }
            break;
        case WM_SHOWWINDOW:
            if (view_) {
                // Sent before the change: the new state is the message's, not the window's yet.
                view_->set_visible(wparam != FALSE && IsIconic(hwnd) == FALSE);
            }
            if (wparam == FALSE && thumbnail_) {
                thumbnail_->button_gone();  // shown again, the taskbar makes a new one
            }
            break;
        case WM_COMMAND:
            if (thumbnail_ && thumbnail_->command(wparam)) {
                return 0;
            }
            break;
        case WM_MOVE:
        case WM_MOVING:
            if (view_) {
                view_->moved();
            }
            break;
        case WM_SETFOCUS:
            if (view_) {
                view_->focus();
            }
            return 0;
        case WM_ACTIVATE:
            // Keys typed after Alt+Tab reach the page without a click first.
            if (view_ && LOWORD(wparam) != WA_INACTIVE && IsIconic(hwnd) == FALSE) {
                view_->focus();
                return 0;
            }
            break;
        case WM_DWMCOMPOSITIONCHANGED:
            // An extension of the frame ends when composition is turned off and on again.
            composite();
            break;
        case WM_POWERBROADCAST:
            if (view_ && wparam == PBT_APMRESUMEAUTOMATIC) {
                view_->resumed();
            }
            break;
        case WM_ERASEBKGND:
            return 1;  // nothing is painted under the page
        case WM_DESTROY: {
            // Kept alive through its own destruction; lock() rather than shared_from_this(),
            // whose exception type alone would bring in the library's guarded statics.
            const auto keep = weak_from_this().lock();
            view_.reset();
            shell_.on_window_destroyed(settings_.label);
            return 0;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            static_cast<void>(window_.release());  // the system has destroyed it
            return DefWindowProcW(hwnd, message, wparam, lparam);
        default:
            break;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

Status Win32Window::register_class() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &Win32Window::procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // No brush: the window shows what lies behind it until its page draws.
    type.hbrBackground = nullptr;
    type.lpszClassName = class_name;
    if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return Failure{"the window class cannot be registered"};
    }
    return Done{};
}

LRESULT CALLBACK Win32Window::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_.reset(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    return self != nullptr ? self->handle(message, wparam, lparam)
                           : DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace qorvi::win32
