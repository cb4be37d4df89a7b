#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>

#include "app/window_settings.hpp"
#include "platform/win32/support/win32_handles.hpp"
#include "platform/win32/window/thumbnail_toolbar.hpp"
#include "runtime/window_handle.hpp"
#include "window/edge_hit_test.hpp"

namespace qorvi::win32 {

class Win32Shell;

// What fills a window's client area: the web view, once it exists.
class EmbeddedView {
public:
    EmbeddedView() = default;
    EmbeddedView(const EmbeddedView&) = delete;
    EmbeddedView& operator=(const EmbeddedView&) = delete;
    EmbeddedView(EmbeddedView&&) = delete;
    EmbeddedView& operator=(EmbeddedView&&) = delete;
    virtual ~EmbeddedView() = default;

    virtual void fit(const RECT& client) = 0;
    // Keyboard input goes to the page.
    virtual void focus() = 0;
    // The window moved on the screen: whatever the page places by screen position follows.
    virtual void moved() = 0;
    // A minimised or hidden window's page stops drawing.
    virtual void set_visible(bool visible) = 0;
    virtual Outcome<std::string> address() = 0;
    virtual Status evaluate(const std::string& script) = 0;
    // The machine woke from sleep: whatever the page lost meanwhile is fetched again.
    virtual void resumed() {}
};

// One top-level window. It owns its native window until the system destroys it; from then on
// every operation reports that the window is gone.
class Win32Window final : public runtime::WindowHandle,
                          public std::enable_shared_from_this<Win32Window> {
public:
    // With `until_painted`, a window the settings show stays hidden until first_show().
    static Outcome<std::shared_ptr<Win32Window>> create(Win32Shell& shell,
                                                        const app::WindowSettings& settings,
                                                        HICON icon, bool until_painted = false);

    // The page shows an element full screen: the window covers its whole monitor, taskbar
    // included; leaving, it comes back to exactly its placement before (normal or maximised,
    // position and size).
    void set_full_screen(bool full);

    // Shows a window whose first show was held back until its page painted; nothing for any
    // other window, or a second time.
    void first_show();

    Win32Window(Win32Shell& shell, app::WindowSettings settings);
    ~Win32Window() override;

    [[nodiscard]] std::string label() const override { return settings_.label; }
    Outcome<bool> is_visible() override;
    Status show() override;
    Status hide() override;
    Outcome<bool> is_maximized() override;
    Outcome<bool> is_resizable() override;
    Status maximize() override;
    Status unmaximize() override;
    Status close() override;
    Status start_dragging() override;
    Outcome<std::string> current_address() override;
    Status evaluate_script(std::string script) override;

    // The edge-resize rule for one of the page's two mouse texts; returns where the cursor was
    // found, or nothing when the rule does not apply to the window now.
    std::optional<window::HitResult> on_mouse_text(std::string_view text);

    // The buttons under the window's taskbar thumbnail; there once the window is.
    ThumbnailToolbar& thumbnail_toolbar() { return *thumbnail_; }

    // Puts the view in the window (nothing: takes the old one out).
    void attach(std::unique_ptr<EmbeddedView> view);
    [[nodiscard]] HWND hwnd() const { return window_.get(); }

    static constexpr const wchar_t* class_name = L"QorviWindow";
    // Once per process, before the first window.
    static Status register_class();

private:
    Status build(HICON icon);
    void show_as_set();
    void centre();
    [[nodiscard]] unsigned dpi() const;
    [[nodiscard]] Status gone() const;
    [[nodiscard]] bool seen() const;
    void composite();
    void maximised_bounds(MINMAXINFO& info) const;
    LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
    static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    Win32Shell& shell_;
    app::WindowSettings settings_;
    UniqueWindow window_;
    std::unique_ptr<EmbeddedView> view_;
    std::optional<ThumbnailToolbar> thumbnail_;
    UINT button_created_message_ = 0;  // "TaskbarButtonCreated"
    bool show_held_ = false;
    std::optional<WINDOWPLACEMENT> before_full_screen_;
};

}  // namespace qorvi::win32
