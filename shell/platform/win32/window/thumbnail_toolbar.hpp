#pragma once

#include <windows.h>
// After windows.h: the taskbar's interfaces.
#include <shobjidl.h>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>

#include "media/thumbnail_buttons.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "store/asset_table.hpp"

namespace qorvi::win32 {

// The buttons under a window's thumbnail in the taskbar (ITaskbarList3): the site's previous,
// play or pause, and next, as media::thumbnail_buttons says. The taskbar takes the buttons only
// once it has made the window's button, which it says with the registered message
// "TaskbarButtonCreated", and again each time it makes it anew (Explorer started again, the window
// hidden and shown): they are added then, or once a session comes. Buttons once added cannot be
// removed, only hidden. A taskbar that refuses any of it leaves the window as it was.
class ThumbnailToolbar {
public:
    // Which button was clicked: its position, left to right.
    using Click = std::function<void(std::size_t)>;

    explicit ThumbnailToolbar(HWND window) : window_(window) {}

    // The taskbar made the window's button: it carries no buttons of ours yet.
    void button_created();
    // The window's taskbar button is gone with the window hidden.
    void button_gone();
    // The buttons to show now; none hides those shown.
    void show(const std::optional<media::ThumbnailButtons>& buttons);
    // A WM_COMMAND of the window: true when it was a thumbnail button's, handed on when one of
    // ours is on the taskbar.
    [[nodiscard]] bool command(WPARAM wparam) const;
    void on_click(Click click) { click_ = std::move(click); }

private:
    void apply();
    bool taskbar();
    HICON icon(media::ThumbnailGlyph glyph);

    HWND window_;
    ComPtr<ITaskbarList3> taskbar_;
    bool button_ = false;  // the window has its taskbar button
    bool added_ = false;   // and our buttons are on it
    std::optional<media::ThumbnailButtons> buttons_;
    std::optional<store::Bytes> pixels_;  // every glyph's images, decoded once asked for
    std::array<UniqueIcon, 4> icons_;     // by glyph, at icon_size_
    int icon_size_ = 0;
    Click click_;
};

}  // namespace qorvi::win32
