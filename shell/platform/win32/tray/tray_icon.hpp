#pragma once

#include <windows.h>
// After windows.h, which it builds on.
#include <shellapi.h>

#include <functional>
#include <memory>

#include "app/embedded_images.hpp"
#include "common/outcome.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/tray/native_tray_menu.hpp"
#include "tray/tray_menu.hpp"

namespace qorvi::win32 {

// The two calls through which the icon reaches the desktop. Tests stand in for them, so the icon's
// behaviour can be seen without a notification area or a menu that waits for the user.
struct TrayHooks {
    std::function<BOOL(DWORD, NOTIFYICONDATAW*)> notify = [](DWORD message, NOTIFYICONDATAW* data) {
        return Shell_NotifyIconW(message, data);
    };
    // Shows the menu and returns the chosen command; 0 when it was dismissed.
    std::function<UINT(HMENU, UINT, POINT, HWND)> track = [](HMENU menu, UINT flags, POINT at,
                                                             HWND owner) {
        return static_cast<UINT>(TrackPopupMenu(menu, flags, at.x, at.y, 0, owner, nullptr));
    };
};

// The program's icon in the notification area, with the hidden window that receives its
// notifications. It stays until the object goes.
class TrayIcon {
public:
    using Sink = std::function<void(const tray::TrayEvent&)>;

    static Outcome<std::unique_ptr<TrayIcon>> create(const tray::TrayDescription& description,
                                                     const app::RgbaImage& image, Sink sink,
                                                     TrayHooks hooks = {});

    TrayIcon(NativeTrayMenu menu, UniqueIcon icon, Sink sink, TrayHooks hooks);
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;
    TrayIcon(TrayIcon&&) = delete;
    TrayIcon& operator=(TrayIcon&&) = delete;
    ~TrayIcon();

    [[nodiscard]] HWND hwnd() const { return window_.get(); }
    [[nodiscard]] const NativeTrayMenu& menu() const { return menu_; }

    // The notification the icon's callback message carries, turned into a tray event; what
    // follows a right click (the menu) included.
    void on_notification(UINT mouse_message);

    static constexpr UINT callback_message = WM_APP + 1;
    static constexpr const wchar_t* class_name = L"QorviTray";
    static Status register_class();

private:
    [[nodiscard]] bool add();
    void open_menu();
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    NativeTrayMenu menu_;
    UniqueIcon icon_;
    Sink sink_;
    TrayHooks hooks_;
    UniqueWindow window_;
    UINT taskbar_created_ = 0;
    bool added_ = false;
};

}  // namespace qorvi::win32
