#pragma once

namespace qorvi::window {

// Physical pixels. A rectangle holds [left, right) × [top, bottom).
struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    [[nodiscard]] int width() const { return right - left; }
    [[nodiscard]] int height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Top-left corner that centres a window of `window` size on `display` (its full rectangle,
// panels and taskbar included). Integer division truncates toward zero, as the native side does.
Point centre_position(const Rect& display, const Size& window);

// Logical to physical pixels at a display scale of dpi / 96.
int to_physical(double logical, double scale);

// Where a window opens on a display (`display` its full rectangle, `work` the part panels and
// the taskbar leave free) for a client area of `wanted`, never below `minimum`; `frame` is what
// the window adds around its client area. A window whose wanted size fits the work area is
// placed by the centre rule, moved only as far as it takes to keep it off the taskbar. One that
// does not is shrunk to the work area (never below
// its minimum) and centred on the work area; when even the minimum does not fit, its top-left
// corner is the work area's, so its title bar stays reachable.
Rect fit_window(const Rect& display, const Rect& work, const Size& wanted, const Size& minimum,
                const Size& frame = {});

// What a window answers to the system's question about its maximised bounds (Windows'
// MINMAXINFO): position relative to its display, size, and a largest size (zero: no limit of
// its own).
struct MaximisedInfo {
    Point position;
    Size size;
    Size largest;
    friend bool operator==(const MaximisedInfo&, const MaximisedInfo&) = default;
};

// The answer that makes a maximised window cover exactly the work area of its own display, given
// the primary display's size, against which the system adjusts it (maximised_rect).
MaximisedInfo maximised_info(const Rect& display, const Rect& work, const Size& primary);

// Where the system then maximises the window, as documented: the position moves with the display;
// a size that covers the primary display grows by the difference between the two displays; the
// largest size limits it.
Rect maximised_rect(const Rect& display, const Size& primary, const MaximisedInfo& info);

}  // namespace qorvi::window
