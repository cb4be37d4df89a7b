#include "platform/win32/tray/tray_icon.hpp"

#include "platform/win32/window/icon_image.hpp"

namespace qorvi::win32 {
namespace {

tray::IconRect icon_rect_of(HWND owner) {
    NOTIFYICONIDENTIFIER id{};
    id.cbSize = sizeof(id);
    id.hWnd = owner;
    id.uID = 1;
    RECT rect{};
    if (FAILED(Shell_NotifyIconGetRect(&id, &rect))) {
        return {};
    }
    return {static_cast<double>(rect.left), static_cast<double>(rect.top),
            static_cast<double>(rect.right - rect.left),
            static_cast<double>(rect.bottom - rect.top)};
}

}  // namespace

Status TrayIcon::register_class() {
    WNDCLASSEXW type{};
    type.cbSize = sizeof(type);
    type.lpfnWndProc = &TrayIcon::procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = class_name;
    if (RegisterClassExW(&type) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return Failure{"the tray window class cannot be registered"};
    }
    return Done{};
}

Outcome<std::unique_ptr<TrayIcon>> TrayIcon::create(const tray::TrayDescription& description,
                                                    const app::RgbaImage& image, Sink sink,
                                                    TrayHooks hooks) {
    auto menu = NativeTrayMenu::build(description.menu);
    if (!menu) {
        return menu.failure();
    }
    auto icon = icon_from(image);
    if (!icon) {
        return icon.failure();
    }
    if (auto registered = register_class(); !registered) {
        return registered.failure();
    }
    auto tray = std::make_unique<TrayIcon>(std::move(menu).value(), std::move(icon).value(),
                                           std::move(sink), std::move(hooks));
    // A hidden top-level window rather than a message-only one: only top-level windows hear
    // the broadcast that the taskbar was re-created.
    HWND hwnd = CreateWindowExW(0, class_name, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                GetModuleHandleW(nullptr), tray.get());
    if (hwnd == nullptr) {
        return Failure{"the tray window cannot be created"};
    }
    tray->taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    if (!tray->add()) {
        return Failure{"the tray icon cannot be added to the notification area"};
    }
    return tray;
}

TrayIcon::TrayIcon(NativeTrayMenu menu, UniqueIcon icon, Sink sink, TrayHooks hooks)
    : menu_(std::move(menu)),
      icon_(std::move(icon)),
      sink_(std::move(sink)),
      hooks_(std::move(hooks)) {}

TrayIcon::~TrayIcon() {
    if (added_) {
        NOTIFYICONDATAW data{};
        data.cbSize = sizeof(data);
        data.hWnd = window_.get();
        data.uID = 1;
        hooks_.notify(NIM_DELETE, &data);
    }
    if (window_) {
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
    }
}

bool TrayIcon::add() {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window_.get();
    data.uID = 1;
    // No NIF_TIP: the icon has no tooltip.
    data.uFlags = NIF_MESSAGE | NIF_ICON;
    data.uCallbackMessage = callback_message;
    data.hIcon = icon_.get();
    added_ = hooks_.notify(NIM_ADD, &data) != FALSE;
    return added_;
}

void TrayIcon::on_notification(UINT mouse_message) {
    switch (mouse_message) {
        case WM_LBUTTONUP:
            sink_(tray::LeftClick{icon_rect_of(window_.get())});
            break;
        case WM_LBUTTONDBLCLK:
            sink_(tray::DoubleClick{icon_rect_of(window_.get())});
            break;
        case WM_RBUTTONUP:
            sink_(tray::RightClick{icon_rect_of(window_.get())});
            open_menu();
            break;
        default:
            break;
    }
}

void TrayIcon::open_menu() {
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window_.get());
    const UINT command = hooks_.track(
        menu_.handle(), TPM_BOTTOMALIGN | TPM_LEFTALIGN | TPM_RETURNCMD, cursor, window_.get());
    PostMessageW(window_.get(), WM_NULL, 0, 0);
    if (const auto id = menu_.id_for(command)) {
        sink_(tray::ItemChosen{*id});
    }
}

LRESULT CALLBACK TrayIcon::procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<TrayIcon*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_.reset(hwnd);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TrayIcon*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr) {
        if (message == callback_message) {
            self->on_notification(LOWORD(lparam));
            return 0;
        }
        if (message == self->taskbar_created_ && message != 0) {
            static_cast<void>(self->add());  // the new taskbar starts without our icon
            return 0;
        }
        if (message == WM_NCDESTROY) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
            static_cast<void>(self->window_.release());
        }
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace qorvi::win32
